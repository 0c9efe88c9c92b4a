"""Adds bytecode to zip archives; run by Pyodide's own Python at build time.

Every X.py is replaced by its X.pyc (zipimport ignores __pycache__), compiled in
unchecked-hash mode, so imports from the zip skip compiling and never stat a
source. The sources are left out: nothing in the worker reads them (a traceback
there names the file and line without the text), and the web view moves every
byte at start slowly. Entries are sorted and dated 1980 so the same input gives
the same bytes.
"""

import importlib._bootstrap_external as bootstrap
import importlib.util
import pathlib
import warnings
import zipfile

DATE = (1980, 1, 1, 0, 0, 0)


def pyc_bytes(source, filename):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # old escape sequences in third-party sources
        code = compile(source, filename, "exec", dont_inherit=True)
    return bootstrap._code_to_hash_pyc(code, importlib.util.source_hash(source), False)


def read_entries(path):
    """{name: bytes or None for a directory}, without any bytecode already there."""
    with zipfile.ZipFile(path) as zf:
        return {i.filename: (None if i.is_dir() else zf.read(i))
                for i in zf.infolist() if not i.filename.endswith((".pyc", ".pyo"))}


def with_bytecode(entries, location):
    """Puts X.pyc in place of each X.py; code objects name the file as location/X.py."""
    out = {}
    for name, data in entries.items():
        if data is not None and name.endswith(".py"):
            out[name + "c"] = pyc_bytes(data, f"{location}/{name}")
        else:
            out[name] = data
    return out


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w") as zf:
        for name in sorted(entries):
            data = entries[name]
            info = zipfile.ZipInfo(name, DATE)
            info.create_system = 3
            if data is None:
                info.external_attr = (0o40755 << 16) | 0x10
                zf.writestr(info, b"")
            else:
                info.external_attr = 0o644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                zf.writestr(info, data, compresslevel=9)


def compile_stdlib(src, dst, location):
    write_zip(dst, with_bytecode(read_entries(src), location))


def compile_wheel(src, dst, location):
    """The wheel's RECORD is written anew so it lists the bytecode too."""
    from pack_wheels import write_wheel

    entries = read_entries(src)
    record = [n for n in entries if n.endswith(".dist-info/RECORD")]
    files = {n: d for n, d in entries.items() if d is not None and n not in record}
    write_wheel(pathlib.Path(dst), with_bytecode(files, location))
