#!/bin/sh
# Compares the index build with gdu and du on one warm tree, and loading the saved index
# with building it. The three builders run in alternating rounds (the order rotating each
# round) so that the noise of a shared machine falls on all of them alike.
#
# Usage: bench/index_compare.sh [TOOL] [TREE] [ROUNDS]
#   TOOL    the korvane-index-bench executable (default build-A-release/bench/korvane-index-bench)
#   TREE    default /var/tmp/korvane-bench-tree (bench/make_tree.sh makes it)
#   ROUNDS  default 5; every round runs each command 3 times
set -eu
tool=${1:-build-A-release/bench/korvane-index-bench}
tree=${2:-/var/tmp/korvane-bench-tree}
rounds=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Warm the cache, and make the saved file that the load is measured on.
du -s "$tree" >/dev/null
"$tool" "$tree" --save "$work/index" --load "$work/index" --memory

korvane="$tool $tree"
gdu="gdu -n -p $tree"
du="du -s $tree"
load="$tool --load $work/index"
round=0
while [ "$round" -lt "$rounds" ]; do
    case $((round % 3)) in
        0) set -- "$korvane" "$gdu" "$du" ;;
        1) set -- "$gdu" "$du" "$korvane" ;;
        *) set -- "$du" "$korvane" "$gdu" ;;
    esac
    hyperfine -N --style none --runs 3 --export-json "$work/round$round.json" "$@" "$load" >/dev/null
    round=$((round + 1))
done

python3 - "$work" "$korvane" "$gdu" "$du" "$load" <<'PYTHON'
import glob, json, statistics, sys
work, korvane, gdu, du, load = sys.argv[1:]
times = {}
for path in glob.glob(work + "/round*.json"):
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
median = {command: statistics.median(values) for command, values in times.items()}
for name, command in (("korvane build", korvane), ("gdu -n -p", gdu), ("du -s", du), ("korvane load", load)):
    print(f"{name:14s} median {median[command] * 1000:8.1f} ms over {len(times[command])} runs")
print(f"build vs gdu: {median[gdu] / median[korvane]:.2f}x faster")
print(f"build vs du:  {median[du] / median[korvane]:.2f}x faster")
print(f"load vs build (whole processes): {median[korvane] / median[load]:.1f}x faster")
PYTHON
