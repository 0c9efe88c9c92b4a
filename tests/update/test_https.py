"""The updater's whole path against a local HTTPS server: check, download, verify, install."""
import glob
import json
import os
import stat
import subprocess
import tempfile
import time
import unittest

from tests.update import fixture

PROBE = os.environ.get("UPDATE_PROBE", "")
GOOD = b"#!/bin/sh\necho the old program\n"


class Https(fixture.ReleaseServer, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.other_ca, _, _ = fixture.make_ca(cls.dir, "other")
        cls.stranger = fixture.Keys(cls.dir, "stranger")

    def setUp(self):
        self.server.routes.clear()
        self.app = tempfile.mkdtemp(prefix="app-", dir=self.dir)
        self.target = os.path.join(self.app, "zelvo")
        with open(self.target, "wb") as f:
            f.write(GOOD)
        os.chmod(self.target, 0o750)
        self.marker = os.path.join(self.app, "started")

    def probe(self, *args, **env):
        full = dict(os.environ, UPDATE_ENDPOINT=self.server.url("/update.json"), UPDATE_CA=self.ca,
                    UPDATE_PUBKEY=self.keys.setting(), UPDATE_VERSION="0.1.6")
        full.update(env)
        out = subprocess.run([PROBE, *args], env=full, capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        return [json.loads(line) for line in out.stdout.splitlines()]

    def offer(self, data, signature, version="0.1.7", platform="linux-x86_64", **manifest):
        self.server.routes["/update.json"] = fixture.body(json.dumps(dict({
            "version": version, "notes": "Διορθώσεις", "pub_date": "2026-12-31T10:00:00Z",
            "platforms": {platform: {"url": self.server.url("/zelvo-0.1.7"),
                                     "signature": fixture.b64(signature)}}}, **manifest)).encode(),
            "application/json")
        self.server.routes["/zelvo-0.1.7"] = fixture.body(data)

    def assert_untouched(self):
        with open(self.target, "rb") as f:
            self.assertEqual(f.read(), GOOD)
        self.assertEqual(stat.S_IMODE(os.stat(self.target).st_mode), 0o750)
        self.assertEqual(sorted(os.listdir(self.app)), ["zelvo"])  # no scratch folder, no marker

    def wait_for_marker(self):
        deadline = time.monotonic() + 20
        while not os.path.exists(self.marker):
            self.assertLess(time.monotonic(), deadline, "the new program did not start")
            time.sleep(0.05)
        with open(self.marker) as f:
            return f.read().splitlines()

    def test_a_newer_version_is_found_with_its_notes(self):
        self.offer(b"new", self.keys.sign(b"new", "zelvo 0.1.7"))
        [got] = self.probe("check")
        self.assertEqual(got["update"]["version"], "0.1.7")
        self.assertEqual(got["update"]["notes"], "Διορθώσεις")
        self.assertEqual(got["update"]["date"], "2026-12-31T10:00:00Z")
        self.assertEqual(self.server.requests[-1], ("/update.json", "application/json"))

    def test_a_signed_update_replaces_the_program_and_starts_it(self):
        for legacy in (False, True):
            with self.subTest(legacy=legacy):
                self.setUp()
                data = fixture.payload_script(self.marker, padding=300_000)
                self.offer(data, self.keys.sign(data, "zelvo 0.1.7", legacy=legacy))
                lines = self.probe("install", self.target, "--first", "δεύτερο όρισμα")
                self.assertEqual(lines[-1], {"installed": True})
                self.assertEqual(self.wait_for_marker(), ["--first", "δεύτερο όρισμα"])
                with open(self.target, "rb") as f:
                    self.assertEqual(f.read(), data)
                self.assertEqual(stat.S_IMODE(os.stat(self.target).st_mode), 0o750)
                self.assertEqual(sorted(os.listdir(self.app)), ["started", "zelvo"])
                self.assertEqual(self.server.requests[-1], ("/zelvo-0.1.7", "application/octet-stream"))
                progress = [p["progress"] for p in lines[:-1]]
                self.assertEqual(progress[-1], [len(data), len(data)])
                percents = [got * 100 // total for got, total in progress]
                self.assertEqual(percents, sorted(set(percents)))  # each report a new percent

    def test_without_a_length_progress_counts_megabytes(self):
        data = fixture.payload_script(self.marker, padding=3 * 1048576)
        self.offer(data, self.keys.sign(data, "zelvo 0.1.7"))
        self.server.routes["/zelvo-0.1.7"] = fixture.body(data, length=False)
        lines = self.probe("install", self.target)
        self.assertEqual(lines[-1], {"installed": True})
        progress = [p["progress"] for p in lines[:-1]]
        self.assertEqual([got // 1048576 for got, _ in progress], [0, 1, 2, 3])
        self.assertTrue(all(total is None for _, total in progress))
        self.wait_for_marker()

    def test_no_update_when_not_newer_or_not_for_this_platform(self):
        sig = self.keys.sign(b"x", "zelvo 0.1.7")
        for version, platform in (("0.1.6", "linux-x86_64"), ("0.1.5", "linux-x86_64"),
                                  ("0.1.6-rc.1", "linux-x86_64"), ("0.1.7", "windows-x86_64"),
                                  ("0.1.7", "windows-x86_64-nsis")):
            with self.subTest(version=version, platform=platform):
                self.offer(b"x", sig, version=version, platform=platform)
                self.assertEqual(self.probe("check"), [{"none": True}])
                self.assertEqual(self.probe("install", self.target), [{"none": True}])
                self.assert_untouched()

    def test_the_manifest_errors_are_the_replies(self):
        sig = fixture.b64(self.keys.sign(b"x", "zelvo 0.1.7"))
        cases = [
            ("missing manifest", None,
             "the update manifest could not be fetched: status 404 Not Found"),
            ("malformed date", {"version": "0.1.7", "pub_date": "31/12/2026", "url": "https://x/", "signature": sig},
             'invalid value for `pub_date`: "31/12/2026" is not an RFC 3339 date'),
            ("bad version", {"version": "latest", "url": "https://x/", "signature": sig},
             'invalid value for `version`: "latest"'),
            ("too large", {"version": "0.1.7", "notes": "x" * 1048576, "url": "https://x/", "signature": sig},
             "the update manifest is larger than the limit of 1048576 bytes"),
            ("plain download", {"version": "0.1.7", "url": "http://127.0.0.1/zelvo", "signature": sig},
             "the update's download address is not HTTPS"),
        ]
        for name, manifest, error in cases:
            with self.subTest(name):
                self.server.routes.clear()
                if manifest is not None:
                    self.server.routes["/update.json"] = fixture.body(json.dumps(manifest).encode())
                self.assertEqual(self.probe("check"), [{"error": error}])

    def test_only_https_with_a_trusted_certificate(self):
        self.offer(b"x", self.keys.sign(b"x", "zelvo 0.1.7"))
        [got] = self.probe("check", UPDATE_CA=self.other_ca)
        self.assertIn("the update manifest could not be fetched: ", got["error"])
        self.assertIn("certificate", got["error"].lower())
        plain = self.server.url("/update.json").replace("https:", "http:")
        [got] = self.probe("check", UPDATE_ENDPOINT=plain)
        self.assertEqual(got["error"], "the update manifest could not be fetched: the address is not HTTPS: " + plain)

    def test_a_wrong_update_is_refused_and_nothing_changes(self):
        data = fixture.payload_script(self.marker, padding=1000)
        good = self.keys.sign(data, "zelvo 0.1.7")
        lines = good.splitlines()
        tampered_comment = "\n".join(lines[:2] + ["trusted comment: zelvo 0.1.7 (tampered)"] + lines[3:]) + "\n"
        cases = [
            ("tampered bytes", data[:-2] + b"x\n", good, {}, "the signature does not match the downloaded file"),
            ("tampered trusted comment", data, tampered_comment, {},
             "the signature's trusted comment does not match its signature"),
            ("another key", data, self.stranger.sign(data, "zelvo 0.1.7"), {}, "the update is signed with another key"),
            ("another version", data, self.keys.sign(data, "zelvo 0.1.70"), {},
             "the signature was made for another version than 0.1.7"),
            ("legacy, another version", data, self.keys.sign(data, "zelvo 0.1.6", legacy=True), {},
             "the signature was made for another version than 0.1.7"),
            ("no key built in", data, good, {"UPDATE_PUBKEY": ""},
             "no update key is built into this program: updates cannot be installed"),
            ("not a signature", data, "untrusted comment: x\nnonsense\n", {}, "the signature is not a minisign signature"),
        ]
        for name, served, signature, env, error in cases:
            with self.subTest(name):
                self.offer(served, signature)
                lines = self.probe("install", self.target, **env)
                self.assertEqual(lines[-1], {"error": error})
                if env:  # without a key nothing is even downloaded
                    self.assertEqual(len(lines), 1)
                self.assert_untouched()

    def test_a_download_that_fails_or_is_too_large_is_refused(self):
        data = fixture.payload_script(self.marker, padding=3 * 1048576)
        sig = self.keys.sign(data, "zelvo 0.1.7")
        limit = 200 * 1048576
        cases = [
            ("missing file", None, {}, "Download request failed with status: 404 Not Found"),
            ("announced too large", fixture.body(data, declared=limit + 1), {},
             f"the download is larger than the limit of {limit} bytes"),
            ("streamed too large", fixture.body(data, length=False), {"UPDATE_MAX": "2097152"},
             "the download is larger than the limit of 2097152 bytes"),
            ("redirect to http", fixture.redirect(self.server.url("/zelvo-0.1.7").replace("https:", "http:")), {},
             "a redirect to an address that is not HTTPS was refused"),
        ]
        for name, route, env, error in cases:
            with self.subTest(name):
                self.offer(data, sig)
                if route is None:
                    del self.server.routes["/zelvo-0.1.7"]
                else:
                    self.server.routes["/zelvo-0.1.7"] = route
                lines = self.probe("install", self.target, **env)
                self.assertEqual(lines[-1], {"error": error})
                self.assert_untouched()

    def test_a_redirect_to_https_is_followed(self):
        data = fixture.payload_script(self.marker)
        self.offer(data, self.keys.sign(data, "zelvo 0.1.7"))
        self.server.routes["/moved"] = self.server.routes.pop("/zelvo-0.1.7")
        self.server.routes["/zelvo-0.1.7"] = fixture.redirect(self.server.url("/moved"))
        self.assertEqual(self.probe("install", self.target)[-1], {"installed": True})
        self.wait_for_marker()

    def test_a_program_file_that_is_not_a_file_is_left_alone(self):
        data = fixture.payload_script(self.marker)
        self.offer(data, self.keys.sign(data, "zelvo 0.1.7"))
        folder = os.path.join(self.app, "folder")
        os.mkdir(folder)
        [got] = self.probe("install", folder)[-1:]
        self.assertEqual(got, {"error": "the program file is not a regular file: " + folder})
        self.assertEqual(os.listdir(folder), [])
        os.rmdir(folder)
        self.assert_untouched()

if __name__ == "__main__":
    unittest.main()
