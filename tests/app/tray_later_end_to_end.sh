#!/bin/sh
# Runs the real korvane executable under Xvfb and a private session bus with no tray host
# at first, as when Korvane wins the race against the panel at login: the popover is an
# ordinary window. A few seconds later a tray host (trayer, XEmbed) starts, and the icon
# must move into it. The window that stood in for the tray stays until it is closed; from
# then on the icon opens the popover at the icon, and a panel pinned from there keeps the
# icon in view. Prints one line per step that worked; the test reads them.
# Usage: tray_later_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"

start_with_popover_window
standin=$popover
echo "stand-in window ok"
sleep 3

trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
started=$(date +%s%N)
await_icon
echo "icon $(ms_since "$started") ms after the tray"
echo "icon ok"
[ "$(shown_windows 400x660)" = "$standin" ] && echo "stand-in stays ok"

close_window "$standin"
await_hidden 400x660 "$standin" && echo "stand-in closed ok"
sleep 0.3

set -- $(icon_rect)
icon="$1 $2 $3 $4"
xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
if await_shown 400x660; then
    popup=$(shown_windows 400x660 | head -n 1)
    set -- $(rect_of "$popup")
    # A popup hangs below the icon; the stand-in window sat at the top left.
    set -- $icon $1 $2
    [ "$6" -gt "$2" ] && [ "$5" -gt 400 ] && echo "popup at the icon ok"
    set -- $(rect_of "$popup")
    xdotool mousemove $(($1 + 400 - 26)) $(($2 + 31)) click 1
    tries=0
    until panel=$(shown_windows 400x660 | head -n 1) && [ -n "$panel" ] && [ "$panel" != "$popup" ]; do
        tries=$((tries + 1)); [ $tries -gt 250 ] && break
        sleep 0.04
    done
    sleep 0.3
    if [ -n "$panel" ] && [ "$panel" != "$popup" ]; then
        echo "panel ok"
        overlap "$icon" "$(rect_of "$panel")" || echo "panel clear of the icon ok"
        echo "panel at $(rect_of "$panel"), icon at $icon"
    fi
fi

kill -TERM "$app"
wait "$app"
echo "ended with status $?"
app=
