#!/bin/sh
# Makes the shared benchmark tree: a home-like folder tree of about 520,000 files in
# 42,000 folders, up to 12 levels deep, with realistic name lengths, a skew of folder
# sizes (a few folders hold thousands of files, most hold a handful), some large files,
# hard links and symbolic links. The tree is the same on every run (fixed seed), so
# figures measured on different machines compare.
#
# Usage: bench/make_tree.sh [TARGET]   (default /var/tmp/korvane-bench-tree)
# The tree is read-only for everyone who measures with it; make it once and leave it.
set -eu
target=${1:-/var/tmp/korvane-bench-tree}
. "$(dirname "$0")/tree_once.sh"
tree_begin "$target"
python3 - "$target.partial" <<'PYTHON'
import os, random, sys

root = sys.argv[1]
rng = random.Random(20261214)
FOLDERS = 42_000
FILES = 520_000
MAX_DEPTH = 12
syllables = ["ka", "lo", "mer", "tiv", "an", "sol", "dra", "qu", "ex", "pen", "ro", "zu", "bit", "core",
             "node", "lib", "src", "test", "doc", "img", "cache", "data", "util", "view", "model"]
extensions = [".txt", ".js", ".py", ".cpp", ".h", ".json", ".png", ".jpg", ".md", ".o", ".html", ".css",
              ".log", "", ".pdf", ".zip", ".ts", ".rs", ".go", ".svg"]

def word(low, high):
    n = rng.randint(low, high)
    parts = []
    while sum(map(len, parts)) < n:
        parts.append(rng.choice(syllables))
    text = "".join(parts)[:n]
    return text if rng.random() > 0.15 else text + "_" + str(rng.randint(0, 999))

folders = [("", 0)]
names_used = {"": set()}
for _ in range(FOLDERS - 1):
    # Half the folders go below the early, shallow ones, so depth stays home-like.
    parent, depth = rng.choice(folders[:500]) if rng.random() < 0.5 else rng.choice(folders)
    if depth >= MAX_DEPTH:
        parent, depth = folders[0]
    name = word(3, 18)
    while name in names_used[parent]:
        name = word(3, 18)
    names_used[parent].add(name)
    path = parent + "/" + name if parent else name
    names_used[path] = set()
    os.mkdir(os.path.join(root, path))
    folders.append((path, depth + 1))

# A Zipf-like share of files per folder: a few huge folders, a long tail of small ones.
weights = [1.0 / (rank + 1) ** 0.9 for rank in range(len(folders))]
rng.shuffle(weights)
chosen = rng.choices(range(len(folders)), weights=weights, k=FILES)
made = []
for count, index in enumerate(chosen):
    folder = folders[index][0]
    name = word(4, 28) + rng.choice(extensions)
    while name in names_used[folder]:
        name = word(4, 28) + rng.choice(extensions)
    names_used[folder].add(name)
    path = os.path.join(root, folder, name)
    roll = rng.random()
    if roll < 0.0004:
        size = rng.randint(1_000_000, 8_000_000)      # large files
    elif roll < 0.05:
        size = 0                                      # empty files
    else:
        size = int(rng.lognormvariate(7.0, 1.5))      # mostly a few kB
    with open(path, "wb") as out:
        if size:
            out.write(b"k" * min(size, 16_000_000))
    made.append(path)
    if count % 50_000 == 0:
        print(f"{count} files", flush=True)

for _ in range(2_000):
    source = rng.choice(made)
    link = source + ".hardlink"
    if not os.path.exists(link):
        os.link(source, link)
for _ in range(1_000):
    source = rng.choice(made)
    link = source + ".symlink"
    if not os.path.lexists(link):
        os.symlink(source, link)
PYTHON
tree_finish "$target"
