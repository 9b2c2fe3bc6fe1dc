#!/usr/bin/env python3
"""Runs korvane-shots into a fresh folder and checks that every picture it lists was
written as a non-empty PNG of exactly the listed size, and nothing else was written.

usage: check_shots.py PATH/TO/korvane-shots
"""
import os
import struct
import subprocess
import sys
import tempfile


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    listing = subprocess.run([tool, "--list"], check=True, capture_output=True, text=True).stdout
    expected = {}
    for line in listing.splitlines():
        name, width, height = line.split()
        expected[name] = (int(width), int(height))
    if not expected:
        print("korvane-shots lists no pictures")
        return 1
    with tempfile.TemporaryDirectory(prefix="korvane-shots-") as outdir:
        subprocess.run([tool, outdir], check=True, stdout=subprocess.DEVNULL)
        problems = []
        written = set(os.listdir(outdir))
        for name, size in sorted(expected.items()):
            path = os.path.join(outdir, name)
            if name not in written:
                problems.append(f"{name}: missing")
            elif os.path.getsize(path) == 0:
                problems.append(f"{name}: empty")
            elif png_size(path) != size:
                problems.append(f"{name}: {png_size(path)} instead of {size}")
        for name in sorted(written - set(expected)):
            problems.append(f"{name}: not listed")
    for problem in problems:
        print("korvane-shots:", problem)
    print(f"korvane-shots: {len(expected) - len(problems)} of {len(expected)} pictures as listed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
