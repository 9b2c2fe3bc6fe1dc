#!/bin/sh
# Times Korvane's emptying, Trash move, Trash size and Trash emptying side by side with
# the outside tools that do the same (rm -rf, find -delete, trash-put, du, trash-empty)
# on copies of one subtree of the shared benchmark tree, in a scratch home.
#
# Usage: bench/clean_compare.sh [TOOL] [SOURCE] [RUNS]
#   TOOL    the korvane-clean executable (default build-c-release/bench/korvane-clean)
#   SOURCE  the folder copied for every run (default: the largest top folder of
#           /var/tmp/korvane-bench-tree, which bench/make_tree.sh makes)
#   RUNS    default 5
set -eu
tool=$(realpath "${1:-build-c-release/bench/korvane-clean}")
source=${2:-}
runs=${3:-5}
if [ -z "$source" ]; then
    source=$(du -s /var/tmp/korvane-bench-tree/*/ | sort -n | tail -1 | cut -f2)
fi
work=$(mktemp -d /var/tmp/korvane-clean-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME"
copy="$work/home/copy"
echo "source: $source ($(find "$source" | wc -l) entries)"

hyperfine --runs "$runs" --export-markdown "$work/empty.md" \
    --prepare "rm -rf '$copy'; cp -a '$source' '$copy'" \
    -n korvane-empty "'$tool' empty '$copy'" \
    -n rm-rf "rm -rf '$copy'" \
    -n find-delete "find '$copy' -mindepth 1 -delete"
cat "$work/empty.md"

hyperfine --runs "$runs" --export-markdown "$work/trash.md" \
    --prepare "rm -rf '$copy' '$XDG_DATA_HOME/Trash'; cp -a '$source' '$copy'" \
    -n korvane-trash "'$tool' trash '$copy'" \
    -n trash-put "trash-put '$copy'"
cat "$work/trash.md"

rm -rf "$copy" "$XDG_DATA_HOME/Trash"
cp -a "$source" "$copy"
"$tool" trash "$copy"
hyperfine --runs "$runs" --warmup 1 --export-markdown "$work/size.md" \
    -n korvane-trash-size "'$tool' trash-size" \
    -n du "du -s '$XDG_DATA_HOME/Trash/files'"
cat "$work/size.md"

hyperfine --runs "$runs" --export-markdown "$work/empty-trash.md" \
    --prepare "rm -rf '$copy' '$XDG_DATA_HOME/Trash'; cp -a '$source' '$copy'; '$tool' trash '$copy'" \
    -n korvane-empty-trash "'$tool' empty-trash" \
    -n trash-empty "trash-empty"
cat "$work/empty-trash.md"
