#!/bin/sh
# Figures of the desktop face on the shared benchmark tree (bench/make_tree.sh makes it),
# bind-mounted read-only into a temporary home. Needs root for the mount.
#
# Usage: tools/ui_bench/ui_bench.sh [TOOL] [TREE]
#   TOOL  the korvane-ui-bench executable (default build/release/korvane-ui-bench)
#   TREE  default /var/tmp/korvane-bench-tree
set -eu
tool=${1:-build/release/korvane-ui-bench}
tree=${2:-/var/tmp/korvane-bench-tree}
home=$(mktemp -d /var/tmp/korvane-ui-home-XXXXXX)
data=$(mktemp -d /var/tmp/korvane-ui-data-XXXXXX)
mkdir "$home/tree"
mount --bind -o ro "$tree" "$home/tree"
mount -o remount,bind,ro "$home/tree"
trap 'umount "$home/tree"; rm -rf "$home" "$data"' EXIT
du -s "$home/tree" >/dev/null
# First a full scan saves the index; then a fresh process opens the window and measures.
"$tool" "$home" "$data"
"$tool" "$home" "$data"
