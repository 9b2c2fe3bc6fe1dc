#!/usr/bin/env bash
# Start-up cost of the command line, side by side in one run: `korvane help`, `korvane
# caches` on an empty home, `gdu --version` (when installed) and a C program that does
# nothing, the floor of any process start. Prints each command's mean time and its ratio
# to the floor, and the number of shared objects each korvane mode maps. With a TREE, also
# times "report" and "find" over a saved index of it (the index is loaded whole).
# Usage: bench/cli_startup.sh [BUILD_DIR] [TREE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
tree="${2:-}"
work="$(mktemp -d /var/tmp/korvane-cli-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data" "$work/run"
chmod 700 "$work/run"
printf 'int main(void) { return 0; }\n' >"$work/nothing.c"
cc -O2 -o "$work/nothing" "$work/nothing.c"

export HOME="$work/home" KORVANE_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/run"
commands=("$work/nothing" "$build/korvane help" "$build/korvane caches")
command -v gdu >/dev/null && commands+=("gdu --version")
hyperfine --warmup 5 --runs 60 -N --export-json "$work/times.json" "${commands[@]}" >"$work/hyperfine.txt"
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
floor = results[0]["mean"]
print(f"{'command':<40} {'mean':>9} {'min':>9}  ratio to the do-nothing program")
for r in results:
    name = r["command"].split("/")[-1]
    print(f"{name:<40} {r['mean']*1000:8.2f}ms {r['min']*1000:8.2f}ms  {r['mean']/floor:6.1f}x")
PY

# Shared objects each mode maps: the loader's own list, without running the program.
count() { LD_TRACE_LOADED_OBJECTS=1 "$1" 2>/dev/null | grep -c '=>\|ld-linux' || true; }
echo
echo "shared objects mapped: korvane (command line) $(count "$build/korvane"), korvane-desktop (tray app) $(count "$build/korvane-desktop")"

if [[ -n "$tree" ]]; then
  "$build/bench/korvane-index-bench" "$tree" --save "$work/data/index.bin"
  hyperfine --warmup 3 -N "$build/korvane report" "$build/korvane find invoice"
fi
