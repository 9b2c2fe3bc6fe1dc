#!/bin/sh
# Runs the real korvane executable under Xvfb with a tray host and a private session bus:
# fluxbox with its own tray, or trayer beside openbox ($KORVANE_TEST_TRAY: fluxbox or
# trayer). Once the icon is in the tray (and, with $KORVANE_TEST_EXPLORER set, the
# Explorer has settled in its frame) the app is sent SIGTERM, as at a logout, and says how
# long it took to end. Prints one line per step that worked; the test reads them.
# Usage: tray_quit_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"
case "$KORVANE_TEST_TRAY" in
    fluxbox) start_window_manager fluxbox ;;
    trayer)
        start_window_manager openbox
        start_tray || { echo "no tray"; exit 1; }
        ;;
    *) echo "no such tray: $KORVANE_TEST_TRAY"; exit 1 ;;
esac

# The icon: a small window of Korvane's that a tray has taken in (below a window of the
# tray's rather than the root), on the screen. No other window of Korvane's is shown yet.
icon_in_tray() {
    for id in $(xwininfo -root -tree | awk 'match($0, /[^ ]/) > 6 && /\("korvane" "Korvane"\)/ {
            split($(NF-1), size, "[x+]"); if (size[1] <= 64 && size[2] <= 64) print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}
# The Explorer is shown in the frame the window manager says it drew, at the same place
# twice in a row (the manager's answer to the app's fitting taken in).
last_place=
explorer_settled() {
    explorer=$(explorer_window)
    [ -n "$explorer" ] && [ "$(rect_of "$explorer" | awk '{print $3}')" -gt 600 ] || return 1
    xprop -id "$explorer" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    place=$(rect_of "$explorer")
    [ "$place" = "$last_place" ] && return 0
    last_place=$place
    return 1
}

"$exe" >"$work/app.log" 2>&1 &
app=$!
await_that icon_in_tray || { echo "no icon in the tray"; exit 1; }
echo "icon in the tray ok"
if [ -n "${KORVANE_TEST_EXPLORER:-}" ]; then
    second_launch korvane://report
    await_that explorer_settled || { echo "no explorer settled"; exit 1; }
    echo "explorer settled ok"
fi
end_app
