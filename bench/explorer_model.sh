#!/bin/sh
# Explorer model figures on the shared benchmark tree. The tree stays read-only: it is
# bind-mounted (read-only) into a temporary home that also holds a writable scratch folder
# for the live-update rounds. Needs root for the mount.
#
# Usage: bench/explorer_model.sh [TOOL] [TREE] [ROUNDS]
#   TOOL    the korvane-explorer-model executable (default build/release/bench/korvane-explorer-model)
#   TREE    default /var/tmp/korvane-bench-tree (bench/make_tree.sh makes it)
set -eu
tool=${1:-build/release/bench/korvane-explorer-model}
tree=${2:-/var/tmp/korvane-bench-tree}
rounds=${3:-10}
home=$(mktemp -d /var/tmp/korvane-explorer-home-XXXXXX)
data=$(mktemp -d /var/tmp/korvane-explorer-data-XXXXXX)
mkdir "$home/tree" "$home/scratch"
mount --bind -o ro "$tree" "$home/tree"
mount -o remount,bind,ro "$home/tree"
trap 'umount "$home/tree"; rm -rf "$home" "$data"' EXIT
du -s "$home/tree" >/dev/null
# First a full scan saves the index; then a fresh process opens it and measures.
"$tool" "$home" "$home/scratch" "$data"
"$tool" "$home" "$home/scratch" "$data" "$rounds"
