#!/bin/sh
# Makes a tree for the duplicate finder: many files of equal size, of which some are
# real copies, some share their first 64 KiB and differ later, some are hard links and
# the rest differ from the start. Fixed seed, so every run makes the same tree.
#
# Usage: bench/make_duplicates_tree.sh [TARGET [LENGTHS [PER_LENGTH]]]
#   default /var/tmp/korvane-duplicates-tree with 1500 lengths of 6 files each; a few
#   lengths with many files each (say 3 and 1200) make one huge size group instead.
set -eu
target=${1:-/var/tmp/korvane-duplicates-tree}
. "$(dirname "$0")/tree_once.sh"
tree_begin "$target"
python3 - "$target.partial" "${2:-1500}" "${3:-6}" <<'PYTHON'
import os, random, sys

root = sys.argv[1]
rng = random.Random(4)
SIZES = int(sys.argv[2])     # distinct lengths
PER_SIZE = int(sys.argv[3])  # files of each length
for s in range(SIZES):
    length = rng.randrange(70_000, 400_000)
    for i in range(PER_SIZE):
        if i % 6 == 0:  # every six files of a length share one original
            head = rng.randbytes(65_536)
            original = head + rng.randbytes(length - 65_536)
        folder = os.path.join(root, f"set{(s + i // 6) % 50:02d}", f"s{s}-{i // 6}")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"f{i}.bin")
        kind = i % 6
        if kind in (0, 1):            # the original and a real copy
            data = original
        elif kind == 2:               # same first 64 KiB, different tail
            data = head + rng.randbytes(length - 65_536)
        elif kind == 3:               # a hard link to the original
            os.link(os.path.join(folder, f"f{i - 3}.bin"), path)
            continue
        else:                         # same length, different from the start
            data = rng.randbytes(length)
        with open(path, "wb") as out:
            out.write(data)
PYTHON
tree_finish "$target"
