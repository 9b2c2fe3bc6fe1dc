#!/bin/sh
# Runs the real korvane executable under Xvfb with a real window manager (openbox, which
# keeps several workspaces), no tray host and a private session bus, starting pinned: the
# pinned panel must come alone at every start, with no other window of Korvane's shown even
# for a moment, be on every workspace, quitting must leave it pinned, and closing it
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
watch_windows
"$exe" >"$work/app.log" 2>&1 &
app=$!
# The panel, told from the popover window by asking to be on every workspace.
panel_shown() {
    for panel in $(shown_windows 400x660); do
        xprop -id "$panel" _NET_WM_DESKTOP | grep -q '= 4294967295$' && return 0
    done
    return 1
}
await_that panel_shown || { echo "no panel"; exit 1; }
first=$panel
end_app >/dev/null
grep -q '^popoverPinned=true' "$conf" && echo "pinned kept over quit ok"

"$exe" >>"$work/app.log" 2>&1 &
app=$!
await_that panel_shown || { echo "no panel"; exit 1; }
echo "every workspace asked ok"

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

# The popover window was not shown at either start, nor at the quit between them, not even
# for a moment: a window mapped and hidden again at once may stay on the screen under some
# managers. Once the panel is unpinned it comes back.
others=$(other_windows_shown "$first" "$panel")
[ -z "$others" ] && echo "panel alone ok" || echo "shown besides the panels $first and $panel:" $others

close_window "$panel" wm
await_hidden 400x660 "$panel" && echo "panel closed ok"
await_that grep -q '^popoverPinned=false' "$conf" && echo "unpinned ok"
popover_back() {
    back=$(shown_windows 400x660)
    [ -n "$back" ] && [ "$back" != "$panel" ]
}
await_that popover_back && echo "popover window back ok"

end_app
