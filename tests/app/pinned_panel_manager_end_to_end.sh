#!/bin/sh
# Runs the real korvane executable, pinned, under Xvfb (1366 by 768 pixels) with the real
# window manager $KORVANE_TEST_WM and four workspaces: the pinned panel must come alone,
# with no other window of Korvane's shown even for a moment, from the start to the end, and
# be in view on every workspace; a tap on its background (press and release in place, with
# the few pixels of slip a touchpad gives) must leave it where it is, while a drag moves it.
# Prints one line per step that worked; the test reads them.
# Usage: pinned_panel_manager_end_to_end.sh KORVANE WORKDIR
set -u
screen_size=1366x768
. "$(dirname "$0")/desktop_session.sh"
start_window_manager "$KORVANE_TEST_WM"
wmctrl -n 4
printf 'popoverPinned=true\n' >>"$HOME/.config/Korvane/Korvane.conf"

watch_windows
"$exe" >"$work/app.log" 2>&1 &
app=$!
# The panel: the popover's size, on every workspace.
panel_shown() {
    for panel in $(shown_windows 400x660); do
        [ "$(korvane_panel_desktop)" = ok ] && return 0
    done
    return 1
}
# Asked to be on every workspace, or made sticky by the window manager.
korvane_panel_desktop() {
    if xprop -id "$panel" _NET_WM_DESKTOP | grep -q '= 4294967295$' ||
        xprop -id "$panel" _NET_WM_STATE | grep -q '_NET_WM_STATE_STICKY'; then
        echo ok
    fi
}
panel_state() {
    for id in $(xwininfo -root -tree | grep '"Korvane"' | awk '{print $1}'); do
        echo "$id $(xwininfo -id "$id" | grep -E 'Map State|geometry' | tr -s ' \n' ' ')" \
            "$(xprop -id "$id" _NET_WM_DESKTOP _NET_WM_STATE 2>/dev/null | tr '\n' ' ')"
    done
}
await_that panel_shown || { echo "no panel on the first workspace: $(panel_state); app $(kill -0 "$app" 2>/dev/null && echo running || echo gone), $(grep -h "^popoverPinned" "$HOME/.config/Korvane/Korvane.conf")"; exit 1; }
# The panel comes alone: the popover window is not shown at all, not even for a moment, for
# a window mapped and hidden again at once may stay on the screen under some managers.
panel_alone() {
    others=$(other_windows_shown "$panel")
    if [ -z "$others" ]; then
        echo "panel alone $1 ok"
    else
        echo "shown besides the panel $panel:" $others "$(panel_state)"
    fi
}
panel_alone "from the start"
echo "workspaces $(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{print $NF}')"

on_workspace() {
    [ "$(xprop -root _NET_CURRENT_DESKTOP | awk '{print $NF}')" = "$1" ]
}
panel_in_view() {
    on_workspace "$1" && shown_windows 400x660 | grep -qx "$panel"
}
every=yes
for workspace in 1 2 3 0; do
    wmctrl -s "$workspace"
    await_that panel_in_view "$workspace" || { every=no; echo "panel not in view on workspace $workspace"; }
done
[ "$every" = yes ] && echo "panel on every workspace ok"

# A point of the panel's background: the strip along its top edge.
set -- $(rect_of "$panel")
x=$(($1 + $3 / 2))
y=$(($2 + 3))
before="$(rect_of "$panel")"
pointer_at() {
    xdotool getmouselocation | grep -q "x:$1 y:$2 "
}
# Taps with a slip under the drag distance, then moves the pointer away in steps, as a
# hand on a touchpad does; a panel that follows the pointer has moved by the end.
still=yes
for tap in 1 2; do
    xdotool mousemove "$x" "$y" mousedown 1 mousemove_relative -- 2 1 mouseup 1
    step=0
    while [ "$step" -lt 8 ]; do
        step=$((step + 1))
        xdotool mousemove $((x - step * 8)) $((y + step * 6))
        await_that pointer_at $((x - step * 8)) $((y + step * 6))
    done
    if [ "$(rect_of "$panel")" != "$before" ]; then
        still=no
        echo "tap $tap moved the panel to $(rect_of "$panel") from $before"
        # A move the window manager still runs ends with a click.
        xdotool click 1
        break
    fi
done
[ "$still" = yes ] && echo "a tap leaves the panel ok"

# A drag: pressed on the background and moved left with the button held, a few pixels at a
# time until the panel follows.
moved() {
    [ "$(rect_of "$panel" | awk '{print $1}')" -lt "$(echo "$before" | awk '{print $1}')" ]
}
xdotool mousemove "$x" "$y" mousedown 1
deadline=$(($(date +%s) + wait_limit))
step=0
until moved || [ "$(date +%s)" -ge "$deadline" ] || [ "$step" -ge 200 ]; do
    step=$((step + 1))
    xdotool mousemove_relative -- -3 0
done
xdotool mouseup 1
moved && echo "a drag moves the panel ok"

panel_alone "to the end"
end_app
