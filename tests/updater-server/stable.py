#!/usr/bin/env python3
"""Puts an AppImage on the test update server's stable channel.

Usage: stable.py --root DIR --image FILE --version V --key KEY --base URL [--tamper]
Copies FILE into DIR, signs it with the minisign secret key KEY (the version in the trusted
comment, as the updater requires), and writes the manifest with release notes and the routes
for server.py. With --tamper the served copy has one byte changed after signing.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys

MANIFEST = "/update/stable/linux-x86_64.json"


def main():
    p = argparse.ArgumentParser()
    for name in ("--root", "--image", "--version", "--key", "--base"):
        p.add_argument(name, required=True)
    p.add_argument("--tamper", action="store_true")
    a = p.parse_args()
    name = f"Corvel-{a.version}-x86_64.AppImage"
    dest = os.path.join(a.root, name)
    shutil.copyfile(a.image, dest)
    sig = dest + ".minisig"
    if os.path.exists(sig):
        os.unlink(sig)
    subprocess.run(
        ["minisign", "-S", "-q", "-s", a.key, "-m", dest, "-t", f"version:{a.version}"], check=True
    )
    if a.tamper:
        with open(dest, "r+b") as f:
            f.seek(-100, os.SEEK_END)
            byte = f.read(1)
            f.seek(-100, os.SEEK_END)
            f.write(bytes([byte[0] ^ 0xFF]))
    with open(sig, "rb") as f:
        signature = base64.b64encode(f.read()).decode()
    manifest = {
        "version": a.version,
        "notes": f"Corvel {a.version}: fixes and improvements.",
        "pub_date": "2026-12-01T12:00:00Z",
        "platforms": {"linux-x86_64": {"url": f"{a.base}/{name}", "signature": signature}},
    }
    with open(os.path.join(a.root, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f)
    routes = {MANIFEST: {"file": "manifest.json"}, f"/{name}": {"file": name}}
    tmp = os.path.join(a.root, "routes.json.part")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(routes, f)
    os.replace(tmp, os.path.join(a.root, "routes.json"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
