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
window_manager_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
await_that window_manager_up || { echo "no window manager"; cat "$work/openbox.log"; exit 1; }
echo "workspaces $(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{print $NF}')"

# Quitting while pinned keeps the panel pinned for the next start.
"$exe" >"$work/app.log" 2>&1 &
app=$!
# The panel, told from the popover window by asking to be on every workspace.
panel_shown() {
    for id in $(shown_windows 400x660); do
        xprop -id "$id" _NET_WM_DESKTOP | grep -q '= 4294967295$' && return 0
    done
    return 1
}
await_that panel_shown || { echo "no panel"; exit 1; }
end_app >/dev/null
grep -q '^popoverPinned=true' "$conf" && echo "pinned kept over quit ok"

"$exe" >>"$work/app.log" 2>&1 &
app=$!
await_that panel_shown || { echo "no panel"; exit 1; }
echo "every workspace asked ok"
# The popover window may show for a moment at the start; then only the panel stays.
one_window() {
    panel=$(shown_windows 400x660)
    [ "$(echo "$panel" | wc -w)" = 1 ] && xprop -id "$panel" _NET_WM_DESKTOP | grep -q '= 4294967295$'
}
await_that one_window && echo "panel alone ok"

on_workspace() {
    [ "$(xprop -root _NET_CURRENT_DESKTOP | awk '{print $NF}')" = "$1" ]
}
xdotool set_desktop 1
panel_on_second() {
    on_workspace 1 && [ "$(shown_windows 400x660)" = "$panel" ]
}
await_that panel_on_second && echo "panel on the second workspace ok"
xdotool set_desktop 0
await_that on_workspace 0

close_window "$panel" wm
await_hidden 400x660 "$panel" && echo "panel closed ok"
await_that grep -q '^popoverPinned=false' "$conf" && echo "unpinned ok"
popover_back() {
    back=$(shown_windows 400x660)
    [ -n "$back" ] && [ "$back" != "$panel" ]
}
await_that popover_back && echo "popover window back ok"

end_app
