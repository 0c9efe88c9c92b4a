"""The static server of the built page: content types, policy, 404s and escapes."""

import http.client
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SERVE = ROOT / "scripts" / "serve.py"
sys.path.insert(0, str(ROOT / "scripts"))
import serve  # noqa: E402


def built_policy(folder):
    return serve.read_policy(serve.policy_file(folder))


class Server:
    def __init__(self, folder, *args):
        self.proc = subprocess.Popen([sys.executable, str(SERVE), str(folder), *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.url = self.proc.stdout.readline().strip()
        if not self.url:
            raise AssertionError(f"serve.py did not start: {self.proc.stderr.read()}")
        parts = urllib.parse.urlsplit(self.url)
        self.host, self.port = parts.hostname, parts.port

    def request(self, path, method="GET"):
        conn = http.client.HTTPConnection(self.host, self.port, timeout=10)
        try:
            conn.putrequest(method, path, skip_host=False, skip_accept_encoding=True)
            conn.endheaders()
            resp = conn.getresponse()
            return resp.status, dict(resp.getheaders()), resp.read()
        finally:
            conn.close()

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()
        self.proc.stderr.close()


class ServeFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="zelvo-serve-"))
        cls.root = cls.tmp / "site"
        files = {
            "index.html": b"<!doctype html><title>i</title>",
            "help.html": b"<p>help</p>",
            "w.js": b"self.onmessage = () => {};",
            "themes.css": b"body{}",
            "favicon.svg": b"<svg xmlns='http://www.w3.org/2000/svg'/>",
            "version.json": b'{"v":"0.1.6"}',
            "katex/fonts/KaTeX_Main-Regular.woff2": b"wOF2",
            "py/314.0.8-00000000/pyodide.mjs": b"export {};",
            "py/314.0.8-00000000/pyodide.asm.wasm": b"\0asm\1\0\0\0",
            "py/314.0.8-00000000/python_stdlib.zip": b"PK\5\6" + bytes(18),
            "py/314.0.8-00000000/sympy-1.14.0-py3-none-any.whl": b"PK\5\6" + bytes(18),
            "odd.bin": b"\1\2",
        }
        for name, data in files.items():
            (cls.root / name).parent.mkdir(parents=True, exist_ok=True)
            (cls.root / name).write_bytes(data)
        cls.files = files
        (cls.tmp / "secret.txt").write_text("outside")
        os.symlink(cls.tmp / "secret.txt", cls.root / "link.txt")
        cls.server = Server(cls.root)
        cls.policy = built_policy(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.tmp)

    def test_listens_on_loopback_only(self):
        self.assertRegex(self.server.url, r"^http://127\.0\.0\.1:\d+/$")

    def test_content_types_and_policy(self):
        table = [
            ("/index.html", "text/html; charset=utf-8", True),
            ("/help.html", "text/html; charset=utf-8", True),
            ("/w.js", "text/javascript; charset=utf-8", True),
            ("/py/314.0.8-00000000/pyodide.mjs", "text/javascript; charset=utf-8", True),
            ("/py/314.0.8-00000000/pyodide.asm.wasm", "application/wasm", False),
            ("/py/314.0.8-00000000/python_stdlib.zip", "application/zip", False),
            ("/py/314.0.8-00000000/sympy-1.14.0-py3-none-any.whl", "application/zip", False),
            ("/themes.css", "text/css; charset=utf-8", False),
            ("/favicon.svg", "image/svg+xml", False),
            ("/version.json", "application/json", False),
            ("/katex/fonts/KaTeX_Main-Regular.woff2", "font/woff2", False),
            ("/odd.bin", "application/octet-stream", False),
        ]
        for path, ctype, with_policy in table:
            with self.subTest(path):
                status, headers, body = self.server.request(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], ctype)
                self.assertEqual(body, self.files[path[1:]])
                self.assertEqual(headers["Content-Length"], str(len(body)))
                self.assertEqual(headers.get("Content-Security-Policy"),
                                 self.policy if with_policy else None)

    def test_policy_is_the_programs_own(self):
        self.assertIn("'wasm-unsafe-eval'", self.policy)
        self.assertTrue(self.policy.startswith("default-src 'self'; script-src 'self'"))
        directives = dict(d.strip().split(" ", 1) for d in self.policy.split(";"))
        self.assertNotIn("'unsafe-inline'", directives["script-src"])
        self.assertIn("'unsafe-inline'", directives["style-src"])

    def test_no_policy_is_an_error(self):
        env = dict(os.environ, ZELVO_CSP_FILE=str(self.tmp / "missing.txt"))
        done = subprocess.run([sys.executable, str(SERVE), str(self.root)], env=env,
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no built policy", done.stderr)
        self.assertEqual(done.stdout, "")

    def test_root_is_the_page(self):
        status, headers, body = self.server.request("/")
        self.assertEqual((status, body), (200, self.files["index.html"]))
        self.assertEqual(headers["Content-Security-Policy"], self.policy)

    def test_head_has_headers_without_body(self):
        status, headers, body = self.server.request("/w.js", "HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers["Content-Length"], str(len(self.files["w.js"])))

    def test_unknown_paths_folders_and_escapes_are_404(self):
        for path in ["/missing.js", "/katex", "/katex/", "/katex/fonts/", "/py/",
                     "/../secret.txt", "/%2e%2e/secret.txt", "/katex/..%2f..%2fsecret.txt",
                     "/katex/%2e%2e/%2e%2e/secret.txt", "//secret.txt", "/link.txt",
                     "/index.html%00", "/%5c..%5csecret.txt", "/%ff.html", "nohost"]:
            with self.subTest(path):
                status, headers, body = self.server.request(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"outside", body)
                self.assertNotIn(b"<a href", body)

    def test_other_methods_are_refused(self):
        status, _, _ = self.server.request("/index.html", "POST")
        self.assertEqual(status, 501)


class ServeCommandLine(unittest.TestCase):
    def run_serve(self, *args):
        return subprocess.run([sys.executable, str(SERVE), *args], capture_output=True,
                              text=True, timeout=30)

    def test_a_folder_that_is_not_a_page_is_refused(self):
        with tempfile.TemporaryDirectory() as empty:
            proc = self.run_serve(empty)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("not a built page folder", proc.stderr)

    def test_a_bad_port_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, "index.html").write_text("x")
            proc = self.run_serve(folder, "--port", "70000")
        self.assertEqual(proc.returncode, 2)
        self.assertIn("not a port number", proc.stderr)


@unittest.skipUnless(os.environ.get("ZELVO_PAGE_DIR"), "the built page folder is not given")
class ServeBuiltPage(unittest.TestCase):
    """Every file of the built folder gets a real type: a wrong one makes Pyodide hang."""

    def test_every_built_file_has_its_type(self):
        root = Path(os.environ["ZELVO_PAGE_DIR"])
        server = Server(root)
        self.addCleanup(server.close)
        files = sorted(p for p in root.rglob("*") if p.is_file())
        self.assertTrue(any(p.suffix == ".wasm" for p in files))
        for path in files:
            rel = "/" + path.relative_to(root).as_posix()
            with self.subTest(rel):
                status, headers, _ = server.request(urllib.parse.quote(rel), "HEAD")
                self.assertEqual(status, 200)
                if path.suffix == ".snap":  # the engine snapshot: opaque bytes
                    self.assertEqual(headers["Content-Type"], "application/octet-stream")
                    continue
                self.assertNotEqual(headers["Content-Type"], "application/octet-stream")
                if path.suffix == ".wasm":
                    self.assertEqual(headers["Content-Type"], "application/wasm")
                if path.suffix in (".js", ".mjs"):
                    self.assertTrue(headers["Content-Type"].startswith("text/javascript"))
                    self.assertEqual(headers["Content-Security-Policy"], built_policy(root))


if __name__ == "__main__":
    unittest.main()
