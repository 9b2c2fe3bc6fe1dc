#!/bin/sh
# The developer scan against the project scanner alone, on the shared projects tree
# (bench/make_projects_tree.sh makes it: 400 projects, about 700,000 files). The tree is
# bind-mounted read-only as the "Projects" folder of a temporary home. Needs root for the
# mount.
#
# Usage: bench/developer_scan.sh [TOOL] [TREE] [ROUNDS]
#   TOOL    default build/release/bench/korvane-developer-scan
#   TREE    default /var/tmp/korvane-bench-projects
set -eu
tool=${1:-build/release/bench/korvane-developer-scan}
tree=${2:-/var/tmp/korvane-bench-projects}
rounds=${3:-10}
home=$(mktemp -d /var/tmp/korvane-developer-home-XXXXXX)
mkdir "$home/Projects"
mount --bind -o ro "$tree" "$home/Projects"
mount -o remount,bind,ro "$home/Projects"
trap 'umount "$home/Projects"; rm -rf "$home"' EXIT
du -s "$home/Projects" >/dev/null
# The login shell reads the start-up files of this plain home, as for a user without
# a heavy profile.
HOME="$home" "$tool" "$home" "$rounds"
