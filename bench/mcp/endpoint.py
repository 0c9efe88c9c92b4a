#!/usr/bin/env python3
"""The endpoint under hostile load, against itself at rest, on the real server code with the
stand-in page (tests/mcp/harness.cpp).

    bench/mcp/endpoint.py            (uses $ZELVO_BUILD, default build/, for mcp_harness)

1. Ping behind stalled sockets: the median time a proper client (honouring Retry-After) needs
   for a ping while 100 sockets hold half a head, over the median ping at rest. The stalled
   ones give way after 1 s, so the figure is about 1 s over a ping of well under a millisecond:
   what counts is that it is served at all, in about the stall limit. Target: under 1.5 s.
2. Switching off: the time `start_mcp_server` takes to stop the listener and free the port,
   over the time it takes to bind it again. Target: under 100 ms (one 40 ms accept pause).
"""
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, os.environ.get("ZELVO_BUILD", "build"))
HARNESS = os.path.join(BUILD, "tests", "mcp", "mcp_harness")
KEY = "0123456789abcdef0123456789abcdef"
ROUNDS = int(os.environ.get("ZELVO_BENCH_ROUNDS", "5"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def ping(port, rid):
    body = json.dumps({"jsonrpc": "2.0", "id": rid, "method": "ping"}).encode()
    head = (f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAuthorization: Bearer {KEY}\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(head + body)
        got = b""
        while chunk := s.recv(65536):
            got += chunk
    return got


def served(port, rid):
    """Seconds until a ping is answered 200, waiting as Retry-After says on a 503."""
    t0 = time.monotonic()
    while True:
        got = ping(port, rid)
        if got.startswith(b"HTTP/1.1 200 "):
            return time.monotonic() - t0
        if not got.startswith(b"HTTP/1.1 503 "):
            raise RuntimeError(got[:200])
        time.sleep(1)


def main():
    home = tempfile.mkdtemp(prefix="zelvo-bench-mcp-")
    port = free_port()
    os.makedirs(os.path.join(home, "com.kwern.zelvo.desktop"), mode=0o700)
    with open(os.path.join(home, "com.kwern.zelvo.desktop", "mcp.json"), "w") as f:
        json.dump({"enabled": True, "key": KEY, "port": port}, f)
    env = dict(os.environ, XDG_CONFIG_HOME=home, HARNESS_PAGE="answer")
    env.pop("ET_MCP", None)
    proc = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                            text=True)
    try:
        assert proc.stdout.readline().startswith("listening"), "the harness did not listen"
        rest = statistics.median(served(port, i) for i in range(50))
        behind = []
        for r in range(ROUNDS):
            held = []
            for _ in range(100):
                s = socket.create_connection(("127.0.0.1", port))
                s.sendall(b"POST /mcp HTTP/1.1\r\n")
                held.append(s)
            behind.append(served(port, 1000 + r))
            for s in held:
                s.close()
        behind_s = statistics.median(behind)
        print(f"ping at rest {rest * 1000:.2f} ms; behind 100 stalled sockets "
              f"{behind_s * 1000:.0f} ms (ratio {behind_s / rest:.0f}x; target < 1500 ms)")

        offs, ons = [], []
        for _ in range(ROUNDS):
            for word, out in (("off", offs), ("on", ons)):
                proc.stdin.write(word + "\n")
                proc.stdin.flush()
                out.append(int(proc.stdout.readline().split()[1]) / 1000)
        off, on = statistics.median(offs), statistics.median(ons)
        print(f"switching off {off:.1f} ms, on {on:.2f} ms (ratio {off / on:.0f}x; target < 100 ms)")
    finally:
        proc.stdin.close()
        proc.wait(timeout=30)
        subprocess.run(["rm", "-rf", home])
    return 0


if __name__ == "__main__":
    sys.exit(main())
