#!/usr/bin/env python3
"""Writes the package kind into a built corvel executable.

Usage: mark_package_kind.py EXECUTABLE KIND

KIND is what the packaging step produces: DEB, RPM, APP (the AppImage, as built), MSI or
NSS. The program reads the letters after its 24-byte mark prefix at run time to decide how
it handles updates. Up to 8 bytes fit; a shorter kind is padded with NUL bytes. The file is
rewritten whole through a temp file and a rename, keeping its mode.
"""
import os
import re
import sys
import tempfile

PREFIX = b"CORVEL_PACKAGE_KIND_MARK"
SLOT = 8  # bytes reserved after the prefix


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, kind = argv[1], argv[2].encode("ascii")
    if not 1 <= len(kind) <= SLOT or b"\0" in kind:
        print(f"kind must be 1 to {SLOT} ASCII characters", file=sys.stderr)
        return 2
    with open(path, "rb") as f:
        data = bytearray(f.read())
    # The mark is the prefix followed by at least one non-NUL byte; the program's own copy
    # of the prefix for comparison ends in NUL.
    hits = [m.start() for m in re.finditer(re.escape(PREFIX) + b"[^\0]", data)]
    if len(hits) != 1:
        print(f"{path}: expected one package-kind mark, found {len(hits)}", file=sys.stderr)
        return 1
    at = hits[0] + len(PREFIX)
    data[at : at + SLOT] = kind.ljust(SLOT, b"\0")
    mode = os.stat(path).st_mode & 0o7777
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".", suffix=".part")
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(tmp, mode)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
