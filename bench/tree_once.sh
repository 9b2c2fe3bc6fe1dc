# Sourced by the bench tree makers. A tree is made once, in a ".partial" folder that is
# renamed into place when it is complete, so an interrupted run never passes for a
# finished tree and a finished one is never made again.

# tree_begin TARGET: exits when TARGET is complete; otherwise prepares TARGET.partial.
tree_begin() {
    if [ -e "$1/.complete" ]; then
        echo "$1 is already complete"
        exit 0
    fi
    rm -rf "$1.partial"
    mkdir -p "$1.partial"
}

# tree_finish TARGET: marks TARGET.partial complete and moves it into place.
tree_finish() {
    touch "$1.partial/.complete"
    rm -rf "$1"
    mv "$1.partial" "$1"
    echo "made $1"
}
