"""A tool's inputs and outputs: a missing or unreadable input, or an output
that cannot be written, ends the tool with one line saying so (never a
traceback), and an output is written whole or not at all: into a
temporary file beside it, renamed over it once every byte is written and
the file closed.

Standard library only.
"""
import os
import sys


def fail(tool, message):
    sys.exit(f"{tool}: {message}")


def reason(error):
    return error.strerror or str(error)


def read_bytes(tool, path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        fail(tool, f"cannot read {path}: {reason(error)}")


def read_text(tool, path, encoding="utf-8"):
    try:
        with open(path, encoding=encoding) as f:
            return f.read()
    except (OSError, UnicodeDecodeError) as error:
        fail(tool, f"cannot read {path}: {reason(error) if isinstance(error, OSError) else error}")


def write_whole(tool, path, data):
    """data, bytes or text, into path. A link or a device (/dev/stdout) is
    written through, never replaced."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        if os.path.islink(path) or (os.path.exists(path) and not os.path.isfile(path)):
            with open(path, "wb") as f:
                f.write(data)
            return
        # The process number keeps two runs at once (parallel build rules) apart.
        temporary = f"{path}.{os.getpid()}.partial"
        try:
            with open(temporary, "wb") as f:
                f.write(data)
            os.replace(temporary, path)
        finally:
            if os.path.exists(temporary):
                os.remove(temporary)
    except OSError as error:
        fail(tool, f"cannot write {path}: {reason(error)}")
