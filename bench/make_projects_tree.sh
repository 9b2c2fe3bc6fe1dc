#!/bin/sh
# Makes a tree of software projects for timing the project scanner: 400 projects in
# nested groups, each with sources, a package.json and a node_modules of about 2,000
# files (or a Cargo.toml and a target of about 1,000), plus a few hidden folders. The
# dependency trees hold most of the files, as on a developer's disk; the scanner must
# never walk them. Same tree on every run.
#
# Usage: bench/make_projects_tree.sh [TARGET]   (default /var/tmp/korvane-bench-projects)
# Then compare, for example:
#   hyperfine -w 2 'build-release/bench/korvane-project-scan /var/tmp/korvane-bench-projects' \
#     "find /var/tmp/korvane-bench-projects -mindepth 1 -maxdepth 6 -type d \( \( -name node_modules -o \
#       -name .next \) -prune -execdir test -e package.json \; -print -o -name target -prune \
#       -execdir test -e Cargo.toml \; -print -o -name '.*' -prune \)"
set -eu
target=${1:-/var/tmp/korvane-bench-projects}
. "$(dirname "$0")/tree_once.sh"
tree_begin "$target"
python3 - "$target.partial" <<'PYTHON'
import os, sys

root = sys.argv[1]
for p in range(400):
    project = os.path.join(root, "group%d" % (p % 8), "team%d" % (p % 5), "project%03d" % p)
    os.makedirs(os.path.join(project, "src", "lib"))
    for f in range(20):
        open(os.path.join(project, "src", "lib", "file%d.txt" % f), "w").close()
    os.makedirs(os.path.join(project, ".git", "objects"))
    if p % 4 == 3:
        open(os.path.join(project, "Cargo.toml"), "w").close()
        build = os.path.join(project, "target", "debug", "deps")
        os.makedirs(build)
        for f in range(1000):
            open(os.path.join(build, "lib%d.rlib" % f), "w").close()
    else:
        open(os.path.join(project, "package.json"), "w").close()
        for d in range(100):
            package = os.path.join(project, "node_modules", "pkg%d" % d, "dist")
            os.makedirs(package)
            for f in range(20):
                open(os.path.join(package, "m%d.js" % f), "w").close()
        if p % 3 == 0:
            os.makedirs(os.path.join(project, ".next", "cache"))
PYTHON
tree_finish "$target"
