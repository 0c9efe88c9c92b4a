"""The C and C++ sources of src/, tests/ and bench/ are as the committed .clang-format writes them."""
import os
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FOLDERS = ("src", "tests", "bench")
SUFFIXES = (".cpp", ".hpp", ".cc", ".c", ".h")


def sources():
    for top in FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = [d for d in dirs if d not in ("node_modules", "__pycache__")]
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(folder, name)


def unformatted(paths):
    """The paths clang-format would change (its --dry-run -Werror fails on them)."""
    out = []
    for path in paths:
        r = subprocess.run(["clang-format", "--style=file", "--dry-run", "-Werror", path],
                           cwd=ROOT, capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            out.append(os.path.relpath(path, ROOT))
    return out


class Style(unittest.TestCase):
    def test_every_source_is_formatted(self):
        files = list(sources())
        self.assertGreater(len(files), 50)
        self.assertEqual(unformatted(files), [], "run clang-format -i on these files")

    def test_the_check_notices_a_badly_formatted_file(self):
        with tempfile.TemporaryDirectory(dir=os.path.join(ROOT, "tests", "shell")) as d:
            path = os.path.join(d, "bad.cpp")
            with open(path, "w") as f:
                f.write("int  main( ){return 0 ;}\n")
            self.assertEqual(unformatted([path]), [os.path.relpath(path, ROOT)])


if __name__ == "__main__":
    unittest.main()
