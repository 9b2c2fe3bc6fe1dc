#!/bin/sh
# Runs the real korvane executable on a fresh home under Xvfb ($KORVANE_TEST_SCREEN pixels)
# with the real window manager $KORVANE_TEST_WM, one that says nothing of its frame before
# it maps a window, and opens the Explorer with a link. The Explorer must open in its
# normal frame, not maximised by the window manager, at the size it asks for (1180 by 740)
# or as much of it as the screen holds with the frame the manager drew; a restore as a
# task bar asks it (wmctrl) must leave it that size; and once the user has moved it to the
# top of the screen, the next start must open at that same frame.
# Prints one line per step that worked; the test reads them.
# Usage: explorer_opening_end_to_end.sh KORVANE WORKDIR
set -u
screen_size=$KORVANE_TEST_SCREEN
. "$(dirname "$0")/desktop_session.sh"
start_window_manager "$KORVANE_TEST_WM"
width=${screen_size%x*}
height=${screen_size#*x}

maximised_either_way() {
    xprop -id "$explorer" _NET_WM_STATE | grep -q 'MAXIMIZED'
}
# "left right top bottom": the frame the window manager says it drew.
extents() {
    xprop -id "$explorer" _NET_FRAME_EXTENTS | sed 's/.*=//; s/,/ /g'
}
explorer_framed() {
    explorer=$(explorer_window)
    [ -n "$explorer" ] && [ "$(rect_of "$explorer" | awk '{print $3}')" -gt 600 ] &&
        xprop -id "$explorer" _NET_FRAME_EXTENTS | grep -q '='
}
# "width height": the screen's free area, less what the window manager keeps for its own
# panels (fluxbox's tool bar).
free_area() {
    set -- $(xprop -root _NET_WORKAREA 2>/dev/null | sed 's/.*=//; s/,/ /g')
    if [ $# -ge 4 ]; then echo "$3 $4"; else echo "$width $height"; fi
}
# "width height": what the Explorer asks for, or as much of it as the free area holds
# inside the frame drawn, a pixel short of filling it either way.
size_due() {
    set -- $(extents) $(free_area)
    room_width=$(($5 - $1 - $2 - 1))
    room_height=$(($6 - $3 - $4 - 1))
    echo $((room_width < 1180 ? room_width : 1180)) $((room_height < 740 ? room_height : 740))
}
# In its normal frame at the size due, give or take a pixel or two of rounding.
at_size_due() {
    explorer_framed && ! maximised_either_way || return 1
    set -- $(rect_of "$explorer") $(size_due)
    [ $(($3 - $5)) -ge -2 ] && [ $(($3 - $5)) -le 2 ] && [ $(($4 - $6)) -ge -2 ] && [ $(($4 - $6)) -le 2 ]
}
state() {
    echo "$(rect_of "$explorer") in a frame of $(extents), $(xprop -id "$explorer" _NET_WM_STATE | sed 's/.*= *//'), due $(size_due)"
}

"$exe" korvane://report >>"$work/app.log" 2>&1 &
app=$!
await_that explorer_framed || { echo "no explorer"; exit 1; }
if await_that at_size_due; then
    echo "opened in its normal frame at its size ok"
else
    echo "opened at $(state)"
fi
wmctrl -i -r "$explorer" -b remove,maximized_vert,maximized_horz
if await_that at_size_due; then
    echo "restored at its size ok"
else
    echo "restored to $(state)"
fi
restored=$(rect_of "$explorer")

# Moved and made smaller as the user would, its title bar at the top of the free area:
# where the manager does not say its frame before mapping, the next start opens with more
# room than it needs above the window and must still come back to this place.
set -- $(extents) $(free_area)
wmctrl -i -r "$explorer" -e "0,60,$3,$(($5 - 100)),$(($6 - $3 - $4 - 30))"
last_place=
moved_and_settled() {
    place=$(rect_of "$explorer")
    [ "$place" != "$restored" ] && [ "$place" = "$last_place" ] && return 0
    last_place=$place
    return 1
}
await_that moved_and_settled || echo "not moved from $restored"
before=$(rect_of "$explorer")
echo "explorer at $before"

# The frame kept as the app ends is where the next start opens.
end_app >/dev/null
"$exe" korvane://report >>"$work/app.log" 2>&1 &
app=$!
await_that explorer_framed || { echo "no explorer the second time"; exit 1; }
same_frame() {
    explorer_framed && ! maximised_either_way && [ "$(rect_of "$explorer")" = "$before" ]
}
if await_that same_frame; then
    echo "opened again at the same frame ok"
else
    echo "opened again at $(state) instead of $before"
fi
end_app
