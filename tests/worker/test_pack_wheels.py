"""Packing the installed SymPy and mpmath into wheels: which files, and clear refusals."""

import sys
import tempfile
import unittest
import zipfile
from pathlib import Path
from unittest import mock

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import pack_wheels  # noqa: E402


class KeptFiles(unittest.TestCase):
    def test_table(self):
        cases = [
            ("sympy/core/basic.py", True),
            ("sympy/testing/pytest.py", True),
            ("sympy-1.14.0.dist-info/METADATA", True),
            ("sympy-1.14.0.dist-info/licenses/LICENSE", True),
            ("sympy/core/tests/test_basic.py", False),
            ("mpmath/tests/__init__.py", False),
            ("sympy/core/__pycache__/basic.cpython-311.pyc", False),
            ("sympy/core/basic.pyc", False),
            ("../../../bin/isympy", False),
            ("/usr/lib/x.py", False),
            ("sympy-1.14.0.dist-info/RECORD", False),
            ("sympy-1.14.0.dist-info/INSTALLER", False),
            ("sympy-1.14.0.dist-info/direct_url.json", False),
        ]
        for rel, kept in cases:
            with self.subTest(rel):
                self.assertIs(pack_wheels.kept(rel), kept)


class Refusals(unittest.TestCase):
    def test_missing_package_names_it_and_the_pip_command(self):
        with mock.patch.dict(pack_wheels.WANTED, {"zelvo-no-such-dist": "1.0"}, clear=True):
            with self.assertRaises(pack_wheels.PackError) as ctx:
                pack_wheels.distribution("zelvo-no-such-dist")
        self.assertIn("zelvo-no-such-dist 1.0 is not installed", str(ctx.exception))
        self.assertIn("python3 -m pip install zelvo-no-such-dist==1.0", str(ctx.exception))

    def test_other_version_is_refused(self):
        with mock.patch.dict(pack_wheels.WANTED, {"sympy": "0.1"}):
            with self.assertRaises(pack_wheels.PackError) as ctx:
                pack_wheels.distribution("sympy")
        self.assertIn("sympy 0.1 is needed but 1.14.0 is installed", str(ctx.exception))
        self.assertIn("pip install sympy==0.1 mpmath==1.3.0", str(ctx.exception))

    def test_command_line_reports_and_fails(self):
        with mock.patch.dict(pack_wheels.WANTED, {"mpmath": "0.0"}), \
                tempfile.TemporaryDirectory() as out, \
                mock.patch("sys.stderr") as err:
            self.assertEqual(pack_wheels.main(["pack_wheels.py", out]), 1)
            self.assertEqual(list(Path(out).iterdir()), [])
        self.assertIn("mpmath 0.0 is needed", "".join(c.args[0] for c in err.write.call_args_list))


class Packing(unittest.TestCase):
    def test_mpmath_wheel_is_deterministic_and_complete(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            first = pack_wheels.pack("mpmath", Path(a))
            second = pack_wheels.pack("mpmath", Path(b))
            self.assertEqual(first.name, "mpmath-1.3.0-py3-none-any.whl")
            self.assertEqual(first.read_bytes(), second.read_bytes())
            with zipfile.ZipFile(first) as zf:
                names = zf.namelist()
                self.assertEqual(names, sorted(names))
                self.assertIn("mpmath/__init__.py", names)
                self.assertIn("mpmath-1.3.0.dist-info/RECORD", names)
                self.assertFalse([n for n in names if "/tests/" in n or n.endswith(".pyc")])
                self.assertEqual({i.date_time for i in zf.infolist()}, {pack_wheels.DATE})


if __name__ == "__main__":
    unittest.main()
