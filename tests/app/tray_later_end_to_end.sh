#!/bin/sh
# Runs the real korvane executable under Xvfb and a private session bus with no tray host
# at first, as when Korvane wins the race against the panel at login: the popover is an
# ordinary window, here minimised under a real window manager (openbox). A few seconds
# later a tray host (trayer, XEmbed) starts, and the icon must move into it. The window
# that stood in for the tray stays until the user acts; one click on the icon then opens
# the popover at the icon in its place, and a panel pinned from there keeps the icon in
# view. The popup is captured to WORKDIR/popup.png.
# Prints one line per step that worked; the test reads them.
# Usage: tray_later_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
window_manager_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
await_that window_manager_up || { echo "no window manager"; cat "$work/openbox.log"; exit 1; }

start_with_popover_window
standin=$popover
echo "stand-in window ok"
xdotool windowminimize "$standin"
await_only 400x660 "" && echo "stand-in minimised ok"
# A panel that comes up a little after the app, as at login.
sleep 2

started=$(date +%s%N)
start_tray || { echo "no tray"; exit 1; }
await_icon
echo "icon $(ms_since "$started") ms after the tray"
echo "icon ok"
# The icon does not bring the stand-in back or take it away by itself.
xprop -id "$standin" WM_STATE | grep -q 'Iconic' && echo "stand-in stays ok"

# One click, with the stand-in still minimised: the popup opens at the icon, and it is
# the one popover window on the screen.
set -- $(icon_rect)
icon="$1 $2 $3 $4"
xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
popup_at_icon() {
    popup=$(shown_windows 400x660)
    [ -n "$popup" ] && [ "$(echo "$popup" | wc -w)" = 1 ] || return 1
    set -- $(rect_of "$popup")
    # A popup hangs below the icon; the stand-in window sat at the top left.
    set -- $icon $1 $2
    [ "$6" -gt "$2" ] && [ "$5" -gt 400 ]
}
if await_that popup_at_icon; then
    echo "popup at the icon after one click ok"
    import -window "$popup" "$work/popup.png" 2>/dev/null
    set -- $(rect_of "$popup")
    xdotool mousemove $(($1 + 400 - 26)) $(($2 + 31)) click 1
    panel_shown() {
        panel=$(shown_windows 400x660)
        [ -n "$panel" ] && [ "$panel" != "$popup" ] && [ "$(echo "$panel" | wc -w)" = 1 ]
    }
    if await_that panel_shown; then
        echo "panel ok"
        overlap "$icon" "$(rect_of "$panel")" || echo "panel clear of the icon ok"
        echo "panel at $(rect_of "$panel"), icon at $icon"
    fi
fi

end_app
kill "$wm" 2>/dev/null
