#!/bin/sh
# Runs the real korvane executable under Xvfb with no tray host at all (a desktop without
# an indicator extension) and a private session bus, and drives it as a user would: the
# popover is an ordinary window; "Open Explorer" hides it and closing the Explorer brings
# it back; pinning and unpinning does the same; a second launch brings it forward.
# Prints one line per step that worked; the test reads them.
# Usage: trayless_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"

start_with_popover_window
echo "popover window ok"
set -- $(corner_of "$popover")
left=$1
top=$2
sleep 1

# "Open Explorer" is the first button of the footer, at the bottom left.
xdotool mousemove $((left + 60)) $((top + 660 - 24)) click 1
await_shown 1180x740 && echo "explorer ok"
await_hidden 400x660 "$popover" && echo "popover hidden ok"
explorer=$(shown_windows 1180x740 | head -n 1)
close_window "$explorer"
await_hidden 1180x740 "$explorer" && echo "explorer closed ok"
await_shown 400x660 && [ "$(shown_windows 400x660)" = "$popover" ] && echo "popover back after explorer ok"

# The pin at the header's right end: the pinned panel takes the popover's place, and
# unpinning brings the popover window back.
set -- $(corner_of "$popover")
left=$1
top=$2
xdotool mousemove $((left + 400 - 26)) $((top + 31)) click 1
await_hidden 400x660 "$popover" && echo "popover hidden for the panel ok"
sleep 0.5
panel=$(shown_windows 400x660 | grep -v "$popover" | head -n 1)
[ -n "$panel" ] && echo "panel ok"
# The panel's own pin (now "unpin") sits at the same place in its header.
set -- $(corner_of "$panel")
xdotool mousemove $(($1 + 400 - 26)) $(($2 + 31)) click 1
await_shown 400x660 && [ "$(shown_windows 400x660)" = "$popover" ] && echo "popover back after unpinning ok"

# Out of sight behind the Explorer, then a second launch: the popover window comes forward.
set -- $(corner_of "$popover")
xdotool mousemove $(($1 + 60)) $(($2 + 660 - 24)) click 1
await_shown 1180x740 && await_hidden 400x660 "$popover" && echo "explorer again ok"
# Bounded: were the first instance gone, this launch would become the app and stay.
timeout 20 "$exe"
echo "handover status $?"
await_shown 400x660 && [ "$(shown_windows 400x660)" = "$popover" ] && echo "second launch brings the popover ok"

started=$(date +%s%N)
kill -TERM "$app"
tries=0
while kill -0 "$app" 2>/dev/null; do
    tries=$((tries + 1)); [ $tries -gt 250 ] && { kill -KILL "$app"; break; }
    sleep 0.02
done
wait "$app"
echo "ended with status $?"
echo "ended after $(ms_since "$started") ms"
app=
