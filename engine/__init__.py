"""Zelvo's solving engine: `run(js)` takes one JSON request text and returns one JSON result text."""
from .core import preview, run

__all__ = ["run", "preview"]
