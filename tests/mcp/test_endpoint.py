"""The local endpoint, driven by curl and raw sockets, against the real server code with a
stand-in page (tests/mcp/harness.cpp)."""
import json
import os
import re
import shutil
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest

HARNESS = os.environ.get("MCP_HARNESS", "build/tests/mcp/mcp_harness")
KEY = "0123456789abcdef0123456789abcdef"
IDENT = "com.kwern.zelvo.desktop"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Harness:
    def __init__(self, settings=None, page="answer", env=None):
        self.home = tempfile.mkdtemp(prefix="zelvo-mcp-curl-")
        self.folder = os.path.join(self.home, IDENT)
        if settings is not None:
            os.makedirs(self.folder)
            with open(os.path.join(self.folder, "mcp.json"), "w") as f:
                f.write(settings if isinstance(settings, str) else json.dumps(settings))
        e = dict(os.environ, XDG_CONFIG_HOME=self.home, HARNESS_PAGE=page)
        e.pop("ET_MCP", None)
        e.update(env or {})
        self.proc = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=e, text=True)
        self.first_line = self.proc.stdout.readline().strip()
        m = re.match(r"listening (\d+)", self.first_line)
        self.port = int(m.group(1)) if m else None

    def settings_text(self):
        with open(os.path.join(self.folder, "mcp.json"), "rb") as f:
            return f.read().decode()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()
        shutil.rmtree(self.home, ignore_errors=True)


def curl(port, *args, path="/mcp", data=None):
    cmd = ["curl", "-s", "-i", "--max-time", "20", f"http://127.0.0.1:{port}{path}", *args]
    if data is not None:
        cmd += ["--data-binary", data]
    out = subprocess.run(cmd, capture_output=True).stdout.decode("utf-8", "replace")
    head, _, body = out.partition("\r\n\r\n")
    lines = head.split("\r\n")
    status = int(lines[0].split()[1]) if lines and lines[0].startswith("HTTP/") else 0
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    return status, headers, body


def raw(port, data, timeout=20):
    """Sends bytes, returns everything until the server closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(data)
        except OSError:
            pass
        got = b""
        while True:
            try:
                chunk = s.recv(65536)
            except (ConnectionResetError, socket.timeout):
                break
            if not chunk:
                break
            got += chunk
        return got


PING = '{"jsonrpc":"2.0","id":1,"method":"ping"}'


def write_text(path, text):
    with open(path, "w") as f:
        f.write(text)


class EndpointStatuses(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = Harness({"enabled": True, "key": KEY, "port": free_port()})
        assert cls.h.port, cls.h.first_line

    @classmethod
    def tearDownClass(cls):
        cls.h.close()

    def test_statuses(self):
        auth = ["-H", f"Authorization: Bearer {KEY}"]
        cases = [
            ("no key", [], "/mcp", PING, 401),
            ("wrong key", ["-H", "Authorization: Bearer " + "f" * 32], "/mcp", PING, 401),
            ("bearer lower case", ["-H", f"Authorization: bearer {KEY}"], "/mcp", PING, 401),
            ("Bearer without key", ["-H", "Authorization: Bearer"], "/mcp", PING, 401),
            ("key with trailing blanks", ["-H", f"Authorization: Bearer {KEY}   "], "/mcp", PING, 200),
            ("GET with key", auth + ["-X", "GET"], "/mcp", None, 405),
            ("GET without key", ["-X", "GET"], "/mcp", None, 401),
            ("/x before key check", ["-X", "GET"], "/x", None, 404),
            ("POST /x with key", auth, "/x", PING, 404),
            ("evil origin", auth + ["-H", "Origin: http://evil.test"], "/mcp", PING, 403),
            ("null origin", auth + ["-H", "Origin: null"], "/mcp", PING, 403),
            ("localhost origin", auth + ["-H", "Origin: http://localhost:5173"], "/mcp", PING, 200),
            ("https 127 origin", auth + ["-H", "Origin: https://127.0.0.1"], "/mcp", PING, 200),
            ("wrong host", auth + ["-H", f"Host: evil.test:{self.h.port}"], "/mcp", PING, 403),
            ("host without port", auth + ["-H", "Host: 127.0.0.1"], "/mcp", PING, 403),
            ("localhost host", auth + ["-H", f"Host: localhost:{self.h.port}"], "/mcp", PING, 200),
            ("root path", auth, "/", PING, 200),
            ("query string", auth, "/mcp?session=1", PING, 200),
            ("OPTIONS without key", ["-X", "OPTIONS"], "/mcp", None, 401),
            ("OPTIONS with key", auth + ["-X", "OPTIONS"], "/mcp", None, 405),
        ]
        for name, args, path, data, want in cases:
            with self.subTest(name):
                status, headers, body = curl(self.h.port, *args, path=path, data=data)
                self.assertEqual(status, want, body)
                self.assertEqual(headers.get("connection"), "close")
                self.assertEqual(int(headers["content-length"]), len(body.encode()))
                self.assertNotIn("access-control-allow-origin", headers)
                if want == 405:
                    self.assertEqual(headers.get("allow"), "POST")
                    self.assertNotIn("content-type", headers)
                if want == 401:
                    self.assertEqual(body, "Zelvo: wrong or missing key (Authorization: Bearer …). "
                                           "The app's menu «Βοηθοί AI» shows it.")
                if want == 200:
                    self.assertEqual(json.loads(body), {"jsonrpc": "2.0", "id": 1, "result": {}})
                    self.assertEqual(headers["content-type"], "application/json")

    def head(self, length):
        return (f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{self.h.port}\r\n"
                f"Authorization: Bearer {KEY}\r\nContent-Length: {length}\r\n\r\n").encode()

    def test_oversized_body_is_closed_before_it_is_read(self):
        with socket.create_connection(("127.0.0.1", self.h.port), timeout=5) as s:
            s.sendall(self.head(8388609))
            t0 = time.monotonic()
            self.assertEqual(s.recv(100), b"")  # closed, nothing written, body never sent
            self.assertLess(time.monotonic() - t0, 2)

    def test_largest_body_is_served(self):
        pad = "x" * (8388608 - len('{"jsonrpc":"2.0","id":2,"method":"ping","params":{"p":""}}'))
        body = ('{"jsonrpc":"2.0","id":2,"method":"ping","params":{"p":"%s"}}' % pad).encode()
        self.assertEqual(len(body), 8388608)
        got = raw(self.h.port, self.head(len(body)) + body)
        self.assertTrue(got.startswith(b"HTTP/1.1 200 OK\r\n"), got[:100])

    def test_foreign_origin_refused_before_body(self):
        head = (f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{self.h.port}\r\nOrigin: http://evil.test\r\n"
                f"Content-Length: 1000000\r\n\r\n").encode()
        with socket.create_connection(("127.0.0.1", self.h.port), timeout=5) as s:
            s.sendall(head)
            self.assertTrue(s.recv(100).startswith(b"HTTP/1.1 403 Forbidden"))

    def test_two_requests_on_one_socket_only_first_answered(self):
        one = self.head(len(PING)) + PING.encode()
        got = raw(self.h.port, one + one)
        self.assertEqual(got.count(b"HTTP/1.1 "), 1)
        self.assertTrue(got.startswith(b"HTTP/1.1 200 OK"))

    def test_message_text_reaches_the_page_unchanged(self):
        msg = json.dumps({"jsonrpc": "2.0", "id": 3, "method": "echo",
                          "params": {"q": "\"x\" \\ \n ημx </script> \u2028"}}, ensure_ascii=False)
        status, _, body = curl(self.h.port, "-H", f"Authorization: Bearer {KEY}", data=msg.encode())
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["result"]["text"], msg)

    def test_load_every_request_answered_or_refused(self):
        results = []
        lock = threading.Lock()

        def client(c):
            for i in range(20):
                rid = c * 100 + i
                msg = json.dumps({"jsonrpc": "2.0", "id": rid, "method": "ping"}).encode()
                try:
                    got = raw(self.h.port, self.head(len(msg)) + msg)
                except OSError as e:
                    got = repr(e).encode()
                with lock:
                    results.append((rid, got))

        threads = [threading.Thread(target=client, args=(c,)) for c in range(64)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(len(results), 64 * 20)
        answered = refused = 0
        for rid, got in results:
            if got.startswith(b"HTTP/1.1 503 "):
                refused += 1
                continue
            self.assertTrue(got.startswith(b"HTTP/1.1 200 OK"), got[:80])
            self.assertEqual(json.loads(got.split(b"\r\n\r\n", 1)[1])["id"], rid)
            answered += 1
        self.assertGreater(answered, 0)
        status, _, _ = curl(self.h.port, "-H", f"Authorization: Bearer {KEY}", data=PING)
        self.assertEqual(status, 200)


class NotReadyPages(unittest.TestCase):
    def test_missing_and_closed_pages(self):
        for page in ("missing", "closed"):
            with self.subTest(page):
                h = Harness({"enabled": True, "key": KEY, "port": free_port()}, page=page)
                try:
                    auth = ["-H", f"Authorization: Bearer {KEY}"]
                    t0 = time.monotonic()
                    status, headers, body = curl(h.port, *auth, data='{"jsonrpc":"2.0","id":7,"method":"ping"}')
                    self.assertLess(time.monotonic() - t0, 3)
                    self.assertEqual(status, 200)
                    self.assertEqual(json.loads(body), {"error": {"code": -32000, "message":
                        "Zelvo is not ready (its window is loading, or closed); try again in a moment."},
                        "id": 7, "jsonrpc": "2.0"})
                    status, headers, body = curl(h.port, *auth, data='{"jsonrpc":"2.0","method":"n"}')
                    self.assertEqual((status, body), (202, ""))
                    self.assertNotIn("content-type", headers)
                finally:
                    h.close()


class SettingsFile(unittest.TestCase):
    def test_bad_port_loads_default_and_start_writes_a_key(self):
        h = Harness('{"port":80}')
        try:
            self.assertEqual(h.first_line, "failed off")
            text = h.settings_text()
            self.assertRegex(text, r'^\{"enabled":false,"key":"[0-9a-f]{32}","port":8768\}$')
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(h.folder, "mcp.json")).st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(os.stat(h.folder).st_mode), 0o700)
        finally:
            h.close()

    def test_et_mcp_switches_on_for_the_run_only(self):
        port = free_port()
        for value, on in (("1", True), ("true", False), ("01", False), ("1 ", False)):
            with self.subTest(value):
                h = Harness({"enabled": False, "key": KEY, "port": port}, env={"ET_MCP": value})
                try:
                    self.assertEqual(h.port is not None, on, h.first_line)
                    self.assertEqual(json.loads(h.settings_text())["enabled"], False)
                finally:
                    h.close()

    def test_port_in_use_gives_greek_error(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            s.listen()
            port = s.getsockname()[1]
            h = Harness({"enabled": True, "key": KEY, "port": port})
            try:
                self.assertEqual(h.first_line,
                                 f"failed Η θύρα {port} χρησιμοποιείται ήδη (από άλλη εφαρμογή;)")
            finally:
                h.close()


class HostileSettings(unittest.TestCase):
    """Start-up with a settings folder that something else has tampered with."""

    def start(self, prepare):
        home = tempfile.mkdtemp(prefix="zelvo-mcp-hostile-")
        folder = os.path.join(home, IDENT)
        os.makedirs(folder)
        path = os.path.join(folder, "mcp.json")
        prepare(folder, path)
        env = dict(os.environ, XDG_CONFIG_HOME=home, HARNESS_PAGE="answer")
        env.pop("ET_MCP", None)
        proc = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                text=True)
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        try:
            # A start that hangs (a FIFO opened for reading) never prints its first line.
            out, _ = proc.communicate("", timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            self.fail("the start hung")
        self.assertEqual(proc.returncode, 0)
        return folder, path, out

    def saved(self, path):
        with open(path) as f:
            return json.load(f)

    def test_a_fifo_or_a_device_gives_the_defaults_and_a_fresh_file(self):
        makers = {
            "fifo": lambda folder, path: os.mkfifo(path, 0o600),
            "link to /dev/zero": lambda folder, path: os.symlink("/dev/zero", path),
            "too large": lambda folder, path: write_text(path, " " * 70000 + "{}"),
        }
        for name, make in makers.items():
            with self.subTest(name):
                folder, path, out = self.start(make)
                self.assertEqual(out.splitlines()[0], "failed off")  # the defaults: switched off
                self.assertTrue(stat.S_ISREG(os.lstat(path).st_mode))
                self.assertRegex(self.saved(path)["key"], r"^[0-9a-f]{32}$")

    def test_loose_modes_a_weak_key_and_stale_temporaries(self):
        port = free_port()

        def tamper(folder, path):
            with open(path, "w") as f:
                json.dump({"enabled": True, "key": "a", "port": port}, f)
            os.chmod(folder, 0o755)
            os.chmod(path, 0o644)
            for name in ("mcp.json.tmp-Ab12Cd", "mcp.json.tmp-Ef34Gh"):
                with open(os.path.join(folder, name), "w") as f:
                    f.write('{"key":"an old secret"}')
                os.utime(os.path.join(folder, name), (time.time() - 600, time.time() - 600))

        folder, path, out = self.start(tamper)
        self.assertEqual(out.splitlines()[0], f"listening {port}")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(sorted(os.listdir(folder)), ["mcp.json"])
        saved = self.saved(path)
        self.assertRegex(saved["key"], r"^[0-9a-f]{32}$")
        self.assertEqual((saved["enabled"], saved["port"]), (True, port))


if __name__ == "__main__":
    unittest.main()
