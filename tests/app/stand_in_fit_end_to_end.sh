#!/bin/sh
# Runs the real korvane executable under Xvfb on a 1024 by 600 screen with the real window
# manager $KORVANE_TEST_WM and no tray, with a popover taller than the screen: the window
# standing in for the tray's popover, title bar and border included, lies inside the screen.
# Prints one line per step that worked; the test reads them.
# Usage: stand_in_fit_end_to_end.sh KORVANE WORKDIR
set -u
screen_size=1024x600
. "$(dirname "$0")/desktop_session.sh"
start_window_manager "$KORVANE_TEST_WM"

"$exe" >"$work/app.log" 2>&1 &
app=$!
# The stand-in: Korvane's window as wide as the popover.
stand_in() {
    for id in $(korvane_windows_shown); do
        [ "$(rect_of "$id" | awk '{print $3}')" = 400 ] && echo "$id"
    done | head -n 1
}
framed_inside() {
    window=$(stand_in)
    [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    set -- $(frame_of "$window")
    [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le 1024 ] && [ "$4" -le 600 ]
}
if await_that framed_inside; then
    echo "stand-in inside the screen ok"
else
    window=$(stand_in)
    [ -n "$window" ] && echo "stand-in frame $(frame_of "$window") on 1024x600"
fi
end_app
