#!/usr/bin/env python3
"""Serves a built page folder on 127.0.0.1 for development and tests.

    python3 scripts/serve.py [DIR] [--port N] [--csp TEXT | --csp-file PATH]

DIR defaults to the page folder of $ZELVO_BUILD (or build/). Port 0 (the
default) takes a free port. The first line printed is the base URL, e.g.
http://127.0.0.1:41233/ ; the server runs until it is killed.

The content-security policy is the program's own, as the build wrote it:
$ZELVO_CSP_FILE, else csp.txt of the build folder that holds DIR, else
csp.txt of $ZELVO_BUILD (or build/).

Content types follow the asset store's table (application/wasm for .wasm,
text/javascript for .js and .mjs); pages and scripts carry the content-security
policy, since a worker obeys the policy of its own script. "/" is
/index.html; anything else that is not a file of the folder is 404, and no
folder is ever listed.
"""

import argparse
import http.server
import os
import sys
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".woff2": "font/woff2",
    ".zip": "application/zip",
    ".whl": "application/zip",
    ".gz": "application/gzip",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".ico": "image/x-icon",
}
WITH_POLICY = {".html", ".js", ".mjs"}


def default_dir():
    return ROOT / os.environ.get("ZELVO_BUILD", "build") / "page"


def policy_file(page_dir):
    """Where the build wrote the policy for the page folder page_dir."""
    named = os.environ.get("ZELVO_CSP_FILE")
    if named:
        return Path(named)
    beside = Path(page_dir).resolve().parent / "csp.txt"
    if beside.is_file():
        return beside
    return ROOT / os.environ.get("ZELVO_BUILD", "build") / "csp.txt"


def read_policy(path):
    """The policy text of a built policy file: one line."""
    text = Path(path).read_text(encoding="utf-8").strip()
    if not text or "\n" in text or "\r" in text:
        raise ValueError(f"{path} does not hold one policy line")
    return text


def resolve(root, raw_path):
    """The file a request path names inside root, or None."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(raw_path).path, errors="strict")
    if path == "/":
        path = "/index.html"
    if not path.startswith("/") or "\\" in path or "\0" in path:
        return None
    parts = path[1:].split("/")
    if any(p in ("", ".", "..") for p in parts):
        return None
    candidate = root.joinpath(*parts)
    try:
        real = candidate.resolve(strict=True)
    except (OSError, RuntimeError):
        return None
    if not real.is_relative_to(root) or not real.is_file():
        return None
    return real


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "zelvo-serve"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.reply(body=True)

    def do_HEAD(self):
        self.reply(body=False)

    def reply(self, body):
        try:
            path = resolve(self.server.root, self.path)
        except UnicodeDecodeError:
            path = None
        if path is None:
            self.send_text(404, "not found\n", body)
            return
        data = path.read_bytes()
        suffix = path.suffix.lower()
        self.send_response(200)
        self.send_header("Content-Type", CONTENT_TYPES.get(suffix, "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        if suffix in WITH_POLICY:
            self.send_header("Content-Security-Policy", self.server.csp)
        self.end_headers()
        if body:
            self.wfile.write(data)

    def send_text(self, status, text, body):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main(argv):
    parser = argparse.ArgumentParser(description="Serves a built page folder on 127.0.0.1.")
    parser.add_argument("dir", nargs="?", default=None,
                        help="the folder (default: the build's page)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0: a free one)")
    parser.add_argument("--csp", default=None, help="content-security policy of pages and scripts")
    parser.add_argument("--csp-file", default=None, help="file holding the policy (default: the build's)")
    parser.add_argument("--verbose", action="store_true", help="log each request to stderr")
    args = parser.parse_args(argv)
    root = Path(args.dir) if args.dir else default_dir()
    if not (root / "index.html").is_file() and not (root / "w.js").is_file():
        print(f"serve: {root} is not a built page folder (build it first: scripts/build)",
              file=sys.stderr)
        return 1
    csp = args.csp
    if csp is None:
        path = Path(args.csp_file) if args.csp_file else policy_file(root)
        try:
            csp = read_policy(path)
        except (OSError, ValueError) as err:
            print(f"serve: no built policy ({err}); build first: scripts/build", file=sys.stderr)
            return 1
    if not 0 <= args.port <= 65535:
        print(f"serve: {args.port} is not a port number", file=sys.stderr)
        return 2
    try:
        server = Server(("127.0.0.1", args.port), Handler)
    except OSError as err:
        print(f"serve: cannot listen on 127.0.0.1:{args.port}: {err.strerror}", file=sys.stderr)
        return 1
    server.root = root.resolve()
    server.csp = csp
    server.verbose = args.verbose
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
