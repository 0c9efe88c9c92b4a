"""The exercise file type: *.zelvo is application/x-zelvo, and the desktop entry opens it."""
import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


@unittest.skipUnless(shutil.which("update-mime-database"), "shared-mime-info is not installed")
class FileType(unittest.TestCase):
    def test_the_mime_database_knows_zelvo_files_in_any_case(self):
        with tempfile.TemporaryDirectory() as tmp:
            packages = os.path.join(tmp, "mime", "packages")
            os.makedirs(packages)
            shutil.copy(os.path.join(ROOT, "data", "zelvo-mime.xml"), os.path.join(packages, "zelvo.xml"))
            subprocess.run(["update-mime-database", os.path.join(tmp, "mime")], check=True,
                           capture_output=True)
            with open(os.path.join(tmp, "mime", "globs2"), encoding="utf-8") as f:
                globs = [line.strip().split(":") for line in f if not line.startswith("#")]
            ours = [g for g in globs if g[1] == "application/x-zelvo"]
            self.assertEqual([g[2] for g in ours], ["*.zelvo"])
            self.assertNotIn("cs", ours[0][3:], "the glob must ignore letter case")
            with open(os.path.join(tmp, "mime", "subclasses"), encoding="utf-8") as f:
                self.assertIn("application/x-zelvo application/json", f.read())

    def test_the_desktop_entry_opens_exercise_files(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(ROOT, "data", "zelvo.desktop"), encoding="utf-8")
        app = entry["Desktop Entry"]
        self.assertIn("application/x-zelvo", app["MimeType"].split(";"))
        self.assertRegex(app["Exec"], r"%[fF]")


if __name__ == "__main__":
    unittest.main()
