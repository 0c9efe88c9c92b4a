"""A local HTTPS server with a test CA, and minisign keys and signatures made by the CLI."""
import base64
import http.server
import os
import shutil
import ssl
import subprocess
import tempfile
import threading

MINISIGN = shutil.which("minisign")
OPENSSL = shutil.which("openssl")


def run(*argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   timeout=60)


def make_ca(folder, name):
    """A CA and a server certificate for localhost and 127.0.0.1 signed by it."""
    ca_key, ca = os.path.join(folder, f"{name}-ca.key"), os.path.join(folder, f"{name}-ca.pem")
    key, csr, cert = (os.path.join(folder, f"{name}.{e}") for e in ("key", "csr", "pem"))
    ext = os.path.join(folder, f"{name}.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run(OPENSSL, "req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "2",
        "-subj", f"/CN=Zelvo {name} test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run(OPENSSL, "req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    run(OPENSSL, "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
        "-out", cert, "-days", "2", "-extfile", ext)
    return ca, cert, key


class ReleaseServer:
    """For a test class: a folder with a test CA, a release key pair and an HTTPS server with
    the CA's certificate, all gone after the class."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.dir = tempfile.mkdtemp(prefix="zelvo-update-")
        cls.ca, cert, key = make_ca(cls.dir, "good")
        cls.keys = Keys(cls.dir, "release")
        cls.server = Server(cert, key)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.dir, ignore_errors=True)
        super().tearDownClass()


class Keys:
    """A minisign key pair without a password."""

    def __init__(self, folder, name):
        self.folder = folder
        self.pub = os.path.join(folder, f"{name}.pub")
        self.sec = os.path.join(folder, f"{name}.key")
        run(MINISIGN, "-G", "-W", "-p", self.pub, "-s", self.sec)

    def setting(self):
        """The key as the program carries it: base64 of the whole public-key file."""
        with open(self.pub, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def sign(self, data, comment, legacy=False):
        """The signature file's text for `data` with the trusted comment `comment`."""
        with tempfile.TemporaryDirectory(dir=self.folder) as d:
            path = os.path.join(d, "payload")
            with open(path, "wb") as f:
                f.write(data)
            run(MINISIGN, "-S", *(["-l"] if legacy else []), "-s", self.sec, "-m", path,
                "-t", comment)
            with open(path + ".minisig") as f:
                return f.read()


def b64(text):
    return base64.b64encode(text.encode()).decode()


class Server:
    """Serves `routes` (path -> callable(handler)) over HTTPS on 127.0.0.1; stop() ends it."""

    def __init__(self, cert, key):
        self.routes = {}
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                server.requests.append((self.path, self.headers.get("Accept")))
                route = server.routes.get(self.path)
                if route is None:
                    self.send_error(404)
                    return
                route(self)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://127.0.0.1:{self.port}{path}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(10)


def body(data, content_type="application/octet-stream", length=True, declared=None):
    """A 200 answer with `data`; without a length the connection's end delimits it."""
    def answer(h):
        h.send_response(200)
        h.send_header("Content-Type", content_type)
        if length:
            h.send_header("Content-Length", str(declared if declared is not None else len(data)))
        else:
            h.send_header("Connection", "close")
            h.close_connection = True
        h.end_headers()
        try:
            for at in range(0, len(data), 65536):
                h.wfile.write(data[at:at + 65536])
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
    return answer


def redirect(location):
    def answer(h):
        h.send_response(302)
        h.send_header("Location", location)
        h.send_header("Content-Length", "0")
        h.end_headers()
    return answer


def payload_script(marker, padding=0):
    """A stand-in for a new program: writes its arguments to `marker` and ends. Padding after
    its last line makes it as large as a real download without running longer."""
    text = f'#!/bin/sh\nprintf "%s\\n" "$@" > "{marker}.tmp" && mv "{marker}.tmp" "{marker}"\nexit 0\n'
    return text.encode() + b"#" * padding + b"\n"
