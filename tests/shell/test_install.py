"""`cmake --install` puts the program, its desktop entry and its icon where desktops look."""
import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("ZELVO_BUILD_DIR", "build")


class Install(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="zelvo-install-")

    def tearDown(self):
        shutil.rmtree(self.prefix, ignore_errors=True)

    def test_program_desktop_entry_and_icon(self):
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        program = os.path.join(self.prefix, "bin", "zelvo")
        self.assertTrue(os.access(program, os.X_OK))
        for icon in ("share/icons/hicolor/scalable/apps/zelvo.svg",
                     "share/icons/hicolor/128x128/apps/zelvo.png"):
            self.assertGreater(os.path.getsize(os.path.join(self.prefix, icon)), 0, icon)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        with open(os.path.join(self.prefix, "share/applications/zelvo.desktop"), encoding="utf-8") as f:
            entry.read_file(f)
        desktop = entry["Desktop Entry"]
        self.assertEqual(desktop["Type"], "Application")
        self.assertEqual(desktop["Name"], "Zelvo")
        self.assertEqual(desktop["Icon"], "zelvo")
        self.assertEqual(desktop["Exec"].split()[0], "zelvo")
        self.assertEqual(desktop["StartupWMClass"], "zelvo")
        self.assertIn("Education", desktop["Categories"].split(";"))


if __name__ == "__main__":
    unittest.main()
