#!/bin/sh
# Runs the real korvane executable under Xvfb with no tray host at all (a desktop without
# an indicator extension) and a private session bus, and drives it as a user would: the
# popover is an ordinary window; "Open Explorer" hides it and closing the Explorer brings
# it back; pinning and unpinning does the same; a "korvane://report" link hides it behind
# the Explorer as "Open Explorer" does; a second launch brings it forward.
# Each step waits for the whole state it leads to before the next one acts, since a loaded
# machine may show the app's windows seconds late. Prints one line per step that worked;
# the test reads them. Usage: trayless_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"

start_with_popover_window
echo "popover window ok"
set -- $(corner_of "$popover")
left=$1
top=$2

# "Open Explorer" is the first button of the footer, at the bottom left.
xdotool mousemove $((left + 60)) $((top + 660 - 24)) click 1
await_shown 1180x740 && echo "explorer ok"
await_only 400x660 "" && echo "popover hidden ok"
explorer=$(shown_windows 1180x740 | head -n 1)
close_window "$explorer"
await_only 1180x740 "" && echo "explorer closed ok"
await_only 400x660 "$popover" && echo "popover back after explorer ok"

# The pin at the header's right end: the pinned panel takes the popover's place, and
# unpinning brings the popover window back.
xdotool mousemove $((left + 400 - 26)) $((top + 31)) click 1
await_hidden 400x660 "$popover" && echo "popover hidden for the panel ok"
await_shown 400x660 && panel=$(shown_windows 400x660) && [ "$panel" != "$popover" ] && echo "panel ok"
# The panel's own pin (now "unpin") sits at the same place in its header.
set -- $(corner_of "$panel")
xdotool mousemove $(($1 + 400 - 26)) $(($2 + 31)) click 1
await_only 400x660 "$popover" && echo "popover back after unpinning ok"

# Out of sight behind the Explorer, then a second launch: the popover window comes forward.
xdotool mousemove $((left + 60)) $((top + 660 - 24)) click 1
await_shown 1180x740 && await_only 400x660 "" && echo "explorer again ok"
second_launch
echo "handover status $?"
await_only 400x660 "$popover" && echo "second launch brings the popover ok"

# A link shows the Explorer as "Open Explorer" does, with the popover window out of the way.
explorer=$(shown_windows 1180x740 | head -n 1)
close_window "$explorer"
await_only 1180x740 "" && await_only 400x660 "$popover" && echo "explorer closed behind the popover ok"
second_launch korvane://report
echo "link handover status $?"
await_shown 1180x740 && echo "explorer for the link ok"
await_only 400x660 "" && echo "popover hidden for the link ok"
explorer=$(shown_windows 1180x740 | head -n 1)
close_window "$explorer"
await_only 400x660 "$popover" && echo "popover back after the link's explorer ok"

end_app
