"""The build refuses a version that is not a semantic version."""
import os
import subprocess
import unittest

CASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "semver_case.cmake")


def accepted(version):
    return subprocess.run(["cmake", f"-DZELVO_VERSION={version}", "-P", CASE],
                          capture_output=True).returncode == 0


class Semver(unittest.TestCase):
    def test_good_versions_pass(self):
        for version in ("0.1.6", "1.0.0", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1",
                        "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0+20130313144700",
                        "1.0.0-beta+exp.sha.5114f85", "1.0.0-rc.1+build.1"):
            with self.subTest(version):
                self.assertTrue(accepted(version))

    def test_bad_versions_fail_the_build(self):
        for version in ("", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3",
                        "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-alpha..1", "1.2.3 x", "1.2.3-αλφα"):
            with self.subTest(version):
                self.assertFalse(accepted(version))


if __name__ == "__main__":
    unittest.main()
