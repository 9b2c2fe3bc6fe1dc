#!/usr/bin/env python3
"""Runs korvane-shots into a fresh folder and checks that every picture it lists was
written as a non-empty PNG of exactly the listed size, each view whole in its picture,
and nothing else was written. Then the same for the Explorer's pictures at a 14-point
desktop font, where each must be listed and drawn taller than at the default font, as
its page grows with the text.

usage: check_shots.py PATH/TO/korvane-shots
"""
import os
import struct
import subprocess
import sys
import tempfile

LARGE_FONT = "14"
LARGE_ONLY = "explorer_window"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def listing(tool, extra):
    text = subprocess.run([tool, "--list", *extra], check=True, capture_output=True, text=True).stdout
    sizes = {}
    for line in text.splitlines():
        name, width, height = line.split()
        sizes[name] = (int(width), int(height))
    return sizes


# Draws the pictures into a fresh folder and compares them with `expected`; a run that
# fails (a view larger than its picture) is a problem with its own words.
def draw(tool, expected, extra, problems):
    with tempfile.TemporaryDirectory(prefix="korvane-shots-") as outdir:
        run = subprocess.run([tool, outdir, *extra], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            lines = [line for line in run.stderr.splitlines() if line.startswith("korvane-shots:")]
            problems.append(f"exit status {run.returncode} with {' '.join(extra) or 'the defaults'}")
            problems.extend(line.removeprefix("korvane-shots: ") for line in lines)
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


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    expected = listing(tool, [])
    if not expected:
        print("korvane-shots lists no pictures")
        return 1
    problems = []
    draw(tool, expected, [], problems)

    large = listing(tool, ["--font-size", LARGE_FONT])
    for name, (width, height) in sorted(large.items()):
        usual = expected.get(name)
        if usual is None:
            problems.append(f"{name}: listed only at {LARGE_FONT} pt")
        elif width < usual[0] or height < usual[1]:
            problems.append(f"{name}: {width}x{height} at {LARGE_FONT} pt, smaller than {usual[0]}x{usual[1]}")
        elif name.startswith(LARGE_ONLY) and height <= usual[1]:
            problems.append(f"{name}: {height} px high at {LARGE_FONT} pt, no taller than at the default font")
    draw(tool, {name: size for name, size in large.items() if name.startswith(LARGE_ONLY)},
         ["--font-size", LARGE_FONT, "--only", LARGE_ONLY], problems)

    for problem in problems:
        print("korvane-shots:", problem)
    checked = len(expected) + sum(1 for name in large if name.startswith(LARGE_ONLY))
    print(f"korvane-shots: {checked} pictures checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
