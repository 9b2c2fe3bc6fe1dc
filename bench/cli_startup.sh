#!/usr/bin/env bash
# Start-up cost of the command line: "help", and "report" over a saved index of a large
# tree (the index is loaded whole before the report is printed).
# Usage: bench/cli_startup.sh [BUILD_DIR] [TREE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
tree="${2:-/var/tmp/korvane-bench-tree}"
work="$(mktemp -d /var/tmp/korvane-cli-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
"$build/bench/korvane-index-bench" "$tree" --save "$work/data/index.bin"
ls -l "$work/data/index.bin"
HOME="$work/home" KORVANE_DATA_DIR="$work/data" hyperfine --warmup 3 -N \
  "$build/korvane help" "$build/korvane report" "$build/korvane find invoice"
