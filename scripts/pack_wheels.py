#!/usr/bin/env python3
"""Packs the installed SymPy and mpmath into pure-Python wheels.

The files come from each distribution's RECORD; test folders, bytecode and
install-time records are left out, and the zip is deterministic (sorted
entries, fixed dates and modes) so the same installation gives the same bytes.

    python3 scripts/pack_wheels.py OUT_DIR
"""

import base64
import hashlib
import sys
import zipfile
from importlib import metadata
from pathlib import Path, PurePosixPath

WANTED = {"sympy": "1.14.0", "mpmath": "1.3.0"}
DATE = (1980, 1, 1, 0, 0, 0)
SKIPPED_META = {"INSTALLER", "REQUESTED", "RECORD", "direct_url.json"}


class PackError(Exception):
    pass


def pip_command():
    return "python3 -m pip install " + " ".join(f"{n}=={v}" for n, v in WANTED.items())


def distribution(name):
    try:
        dist = metadata.distribution(name)
    except metadata.PackageNotFoundError:
        raise PackError(f"{name} {WANTED[name]} is not installed for {sys.executable}; "
                        f"install it with: {pip_command()}") from None
    if dist.version != WANTED[name]:
        raise PackError(f"{name} {WANTED[name]} is needed but {dist.version} is installed "
                        f"for {sys.executable}; install it with: {pip_command()}")
    return dist


def kept(rel):
    """Whether a RECORD path belongs in the wheel."""
    parts = PurePosixPath(rel).parts
    if not parts or ".." in parts or PurePosixPath(rel).is_absolute():
        return False  # scripts and data installed outside site-packages
    if "tests" in parts or "__pycache__" in parts or rel.endswith((".pyc", ".pyo")):
        return False
    if parts[0].endswith(".dist-info") and parts[-1] in SKIPPED_META:
        return False
    return True


def record_line(arc, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{arc},sha256={digest},{len(data)}"


def write_wheel(path, files):
    """files: {archive name: bytes}; RECORD is computed and added last."""
    dist_info = next(a.split("/")[0] for a in files if a.split("/")[0].endswith(".dist-info"))
    record_name = f"{dist_info}/RECORD"
    lines = [record_line(a, files[a]) for a in sorted(files)] + [f"{record_name},,"]
    entries = dict(files)
    entries[record_name] = ("\n".join(lines) + "\n").encode()
    tmp = path.with_name(path.name + ".tmp")
    with zipfile.ZipFile(tmp, "w") as zf:
        for arc in sorted(entries):
            info = zipfile.ZipInfo(arc, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            zf.writestr(info, entries[arc], compresslevel=9)
    tmp.replace(path)


def pack(name, out_dir, dist=None):
    dist = dist or distribution(name)
    base = Path(dist.locate_file(""))
    files = {}
    for entry in dist.files or ():
        rel = PurePosixPath(entry).as_posix()
        if kept(rel):
            files[rel] = (base / rel).read_bytes()
    if not any(a.endswith(".py") for a in files):
        raise PackError(f"the RECORD of {name} lists no Python files; "
                        f"reinstall it with: {pip_command()}")
    path = out_dir / f"{name}-{dist.version}-py3-none-any.whl"
    write_wheel(path, files)
    return path


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    out_dir = Path(argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    try:
        dists = {name: distribution(name) for name in WANTED}  # refuse before writing any
        for name, dist in dists.items():
            path = pack(name, out_dir, dist)
            print(f"{path.name}: {path.stat().st_size} bytes")
    except PackError as err:
        print(f"pack_wheels: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
