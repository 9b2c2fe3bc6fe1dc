#!/usr/bin/env python3
"""Runs korvane-shots into a fresh folder and checks that every picture it lists was
written as a non-empty PNG of exactly the listed size, each view whole in its picture,
and nothing else was written. Then the same for the Explorer's pictures at a 14-point
desktop font, where each must be listed and drawn taller than at the default font, as
its page grows with the text.

Then the Explorer's pictures on given screens (SCREENS), in the light appearance: each
run draws the window at the size it opens with on that screen, or at its smallest, and
fails where a page's bar of commands is not whole in the window (by a single pixel too)
or content is out of reach, and where a page scrolls sideways unless the screen is too
small for the pages at its font; every picture must be written, all of one size, and no
larger than the screen.

usage: check_shots.py PATH/TO/korvane-shots
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

LARGE_FONT = "14"
LARGE_ONLY = "explorer_window"

# (screen width, height, desktop font in points, drawn at the window's smallest size,
#  pages may scroll sideways)
SCREENS = [
    (1024, 600, "10", False, False),
    (1024, 600, "12", False, False),
    # Too small for every page at this font: what does not fit scrolls, sideways too, but
    # every control stays within reach and every bar whole.
    (1024, 600, "14", False, True),
    (1366, 768, "14", False, False),
    # A screen with room for the window's smallest size, 900 by 560 points.
    (1920, 1080, "10", True, False),
]
SMALLEST_AT_10_PT = (900, 560)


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


def run(tool, outdir, extra, env=None):
    return subprocess.run([tool, outdir, *extra], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          env=env)


# What a run said of itself: its exit status and the lines it names problems with.
def failures(run, label, problems):
    if run.returncode != 0:
        lines = [line for line in run.stderr.splitlines() if line.startswith("korvane-shots:")]
        problems.append(f"exit status {run.returncode} with {label}")
        problems.extend(f"{label}: {line.removeprefix('korvane-shots: ')}" for line in lines)


# Draws the pictures into a fresh folder and compares them with `expected`; a run that
# fails (a view larger than its picture) is a problem with its own words.
def draw(tool, expected, extra, problems):
    with tempfile.TemporaryDirectory(prefix="korvane-shots-") as outdir:
        failures(run(tool, outdir, extra), " ".join(extra) or "the defaults", problems)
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


# The Explorer's pictures on one given screen; returns the problems found.
def draw_on_screen(tool, names, screen):
    width, height, points, smallest, sideways = screen
    label = f"{width}x{height} at {points} pt" + (", smallest window" if smallest else "")
    problems = []
    with tempfile.TemporaryDirectory(prefix="korvane-shots-") as outdir:
        layout = os.path.join(outdir, "screens.json")
        with open(layout, "w") as f:
            json.dump({"screens": [{"name": "screen", "x": 0, "y": 0, "width": width, "height": height,
                                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}, f)
        pictures = os.path.join(outdir, "pictures")
        env = dict(os.environ, QT_QPA_PLATFORM=f"offscreen:configfile={layout}")
        # The layout is the same in both appearances, which the runs without a given screen draw.
        extra = ["--only", LARGE_ONLY, "--font-size", points, "--appearance", "light"]
        extra += ["--smallest"] if smallest else []
        extra += ["--may-scroll-sideways"] if sideways else []
        failures(run(tool, pictures, extra, env), label, problems)
        written = set(os.listdir(pictures)) if os.path.isdir(pictures) else set()
        sizes = set()
        for name in sorted(names):
            path = os.path.join(pictures, name)
            if name not in written:
                problems.append(f"{label}: {name}: missing")
            elif png_size(path) is None:
                problems.append(f"{label}: {name}: not a PNG")
            else:
                sizes.add(png_size(path))
        for name in sorted(written - set(names)):
            problems.append(f"{label}: {name}: not listed")
        if len(sizes) > 1:
            problems.append(f"{label}: the window drawn at {len(sizes)} sizes: {sorted(sizes)}")
        for size in sizes:
            if size[0] > width or size[1] > height:
                problems.append(f"{label}: the window drawn at {size[0]}x{size[1]}, larger than the screen")
            if smallest and points == "10" and size != SMALLEST_AT_10_PT:
                problems.append(f"{label}: the window drawn at {size[0]}x{size[1]}, not its smallest "
                                f"{SMALLEST_AT_10_PT[0]}x{SMALLEST_AT_10_PT[1]}")
    return problems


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

    # The screens are drawn side by side: each run is one process of its own.
    names = {}
    for screen in SCREENS:
        names[screen] = [name for name in listing(tool, ["--font-size", screen[2]])
                         if name.startswith(LARGE_ONLY) and name.endswith("-light.png")]
    with ThreadPoolExecutor(max_workers=max(1, min(len(SCREENS), os.cpu_count() or 1))) as pool:
        for found in pool.map(lambda screen: draw_on_screen(tool, names[screen], screen), SCREENS):
            problems.extend(found)

    for problem in problems:
        print("korvane-shots:", problem)
    checked = len(expected) + sum(1 for name in large if name.startswith(LARGE_ONLY))
    checked += sum(len(found) for found in names.values())
    print(f"korvane-shots: {checked} pictures checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
