#!/bin/sh
# Runs the real korvane executable as a tray app under Xvfb, with trayer as the tray
# (XEmbed) and a private session bus, and drives it as a user would. Prints one line per
# step that worked; the test reads them. The popover opened by the click is captured to
# WORKDIR/popover.png. Each step waits for the state it leads to, so a loaded machine only
# makes it slower. Usage: tray_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"
# Real caches, large enough to be listed as rows rather than folded as small items; the
# space is reserved, not written.
mkdir -p "$HOME/.npm/_cacache/content-v2" "$HOME/.cache/pip/http" "$HOME/.cache/go-build/00"
fallocate -l 180M "$HOME/.npm/_cacache/content-v2/pack" 2>/dev/null || head -c 180000000 /dev/zero >"$HOME/.npm/_cacache/content-v2/pack"
fallocate -l 120M "$HOME/.cache/pip/http/wheels" 2>/dev/null || head -c 120000000 /dev/zero >"$HOME/.cache/pip/http/wheels"
fallocate -l 70M "$HOME/.cache/go-build/00/build" 2>/dev/null || head -c 70000000 /dev/zero >"$HOME/.cache/go-build/00/build"
start_tray || { echo "no tray"; exit 1; }

started=$(date +%s%N)
"$exe" >"$work/app.log" 2>&1 &
app=$!
await_icon
echo "icon after $(ms_since "$started") ms"
echo "icon ok"

# "+1257+1": the icon's place on the screen; click its middle.
place=$(icon_geometry)
x=$(echo "$place" | cut -d+ -f2)
y=$(echo "$place" | cut -d+ -f3)
xdotool mousemove $((x + 10)) $((y + 10)) click 1
if await_shown 400x660; then
    echo "popover ok"
    popover=$(shown_windows 400x660 | head -n 1)
    import -window "$popover" "$work/popover.png" 2>/dev/null && [ -s "$work/popover.png" ] && echo "picture ok"
fi
xdotool key Escape
await_only 400x660 "" && echo "popover closed ok"

second_launch korvane://report
echo "handover status $?"
await_shown 1180x740 && echo "explorer ok"

# The icon's menu: Quit is its last entry. The keys wait for the menu to be on the screen.
before=$(korvane_windows_shown)
xdotool mousemove $((x + 10)) $((y + 10)) click 3
# The menu is a window of Korvane's that was not there before the click (a tool tip the
# pointer brings up does not count).
menu_open() {
    for id in $(korvane_windows_shown); do
        echo "$before" | grep -qx "$id" && continue
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_TOOLTIP' || return 0
    done
    return 1
}
await_that menu_open && echo "menu ok"
quitting=$(date +%s%N)
xdotool key Up Return
await_that app_gone || { echo "still running"; exit 1; }
echo "quit after $(ms_since "$quitting") ms"
wait "$app"
echo "quit status $?"
app=
