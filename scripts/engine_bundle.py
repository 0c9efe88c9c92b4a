"""Packs the engine's modules for the worker; run by Pyodide's own Python.

The result is base64 of a zlib-compressed marshal of {module name: (is
package, code object or None)}: every .py under engine/ is in it, and a folder
without __init__.py becomes a namespace package (None). The worker's loading
snippet serves these from memory.
"""

import base64
import marshal
import pathlib
import warnings
import zlib


def modules(root):
    mods = {}
    for path in sorted(pathlib.Path(root, "engine").rglob("*.py")):
        rel = path.relative_to(root)
        if "__pycache__" in rel.parts:
            continue
        parts = list(rel.with_suffix("").parts)
        is_pkg = parts[-1] == "__init__"
        if is_pkg:
            parts.pop()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            code = compile(path.read_bytes(), rel.as_posix(), "exec", dont_inherit=True)
        mods[".".join(parts)] = (is_pkg, code)
    for name in list(mods):
        parts = name.split(".")
        for i in range(1, len(parts)):
            mods.setdefault(".".join(parts[:i]), (True, None))
    return dict(sorted(mods.items()))


def bundle(root):
    """Returns (base64 text, number of modules)."""
    mods = modules(root)
    return base64.b64encode(zlib.compress(marshal.dumps(mods), 9)).decode("ascii"), len(mods)
