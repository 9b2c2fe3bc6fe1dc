#!/bin/sh
# Runs the real korvane executable under Xvfb with a real window manager (openbox, which
# keeps several workspaces), no tray host and a private session bus, starting pinned: the
# pinned panel must be on every workspace, quitting must leave it pinned, and closing it
# through the window manager must unpin it, bringing the popover window back.
# Prints one line per step that worked; the test reads them.
# Usage: pinned_panel_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"
conf="$HOME/.config/Korvane/Korvane.conf"
printf 'popoverPinned=true\n' >>"$conf"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
tray=$!  # ended with the display, as a tray is
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1)); [ $tries -gt 750 ] && { echo "no window manager"; cat "$work/openbox.log"; exit 1; }
    sleep 0.04
done
echo "workspaces $(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{print $NF}')"

# Quitting while pinned keeps the panel pinned for the next start.
"$exe" >"$work/app.log" 2>&1 &
app=$!
await_shown 400x660 || { echo "no window"; exit 1; }
sleep 1
kill -TERM "$app"
wait "$app"
app=
grep -q '^popoverPinned=true' "$conf" && echo "pinned kept over quit ok"

"$exe" >>"$work/app.log" 2>&1 &
app=$!
await_shown 400x660 || { echo "no panel"; exit 1; }
sleep 1
# Under load the windows of the start may take a moment to settle.
one_window() {
    panel=$(shown_windows 400x660)
    [ "$(echo "$panel" | wc -w)" = 1 ]
}
await_that one_window && echo "panel alone ok"
xprop -id "$panel" _NET_WM_DESKTOP | grep -q '= 4294967295$' && echo "every workspace asked ok"

xdotool set_desktop 1
tries=0
until [ "$(xprop -root _NET_CURRENT_DESKTOP | awk '{print $NF}')" = 1 ]; do
    tries=$((tries + 1)); [ $tries -gt 100 ] && break
    sleep 0.04
done
panel_on_second() {
    [ "$(xprop -root _NET_CURRENT_DESKTOP | awk '{print $NF}')" = 1 ] && [ "$(shown_windows 400x660)" = "$panel" ]
}
sleep 0.3
await_that panel_on_second && echo "panel on the second workspace ok"
xdotool set_desktop 0
sleep 0.3

close_window "$panel" wm
await_hidden 400x660 "$panel" && echo "panel closed ok"
await_that grep -q '^popoverPinned=false' "$conf" && echo "unpinned ok"
await_shown 400x660 && [ "$(shown_windows 400x660)" != "$panel" ] && echo "popover window back ok"

kill -TERM "$app"
wait "$app"
echo "ended with status $?"
app=
