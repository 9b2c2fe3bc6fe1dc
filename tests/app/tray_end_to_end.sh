#!/bin/sh
# Runs the real korvane executable as a tray app under Xvfb, with trayer as the tray
# (XEmbed) and a private session bus, and drives it as a user would. Prints one line per
# step that worked; the test reads them. The popover opened by the click is captured to
# WORKDIR/popover.png. Usage: tray_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"
# Real caches, large enough to be listed as rows rather than folded as small items; the
# space is reserved, not written.
mkdir -p "$HOME/.npm/_cacache/content-v2" "$HOME/.cache/pip/http" "$HOME/.cache/go-build/00"
fallocate -l 180M "$HOME/.npm/_cacache/content-v2/pack" 2>/dev/null || head -c 180000000 /dev/zero >"$HOME/.npm/_cacache/content-v2/pack"
fallocate -l 120M "$HOME/.cache/pip/http/wheels" 2>/dev/null || head -c 120000000 /dev/zero >"$HOME/.cache/pip/http/wheels"
fallocate -l 70M "$HOME/.cache/go-build/00/build" 2>/dev/null || head -c 70000000 /dev/zero >"$HOME/.cache/go-build/00/build"
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
tries=0
until xwininfo -root -tree | grep -q '("panel" "trayer")'; do
    tries=$((tries + 1)); [ $tries -gt 100 ] && { echo "no tray"; exit 1; }
    sleep 0.05
done

window_of_size() {
    xwininfo -root -tree | grep '"Korvane"' | grep -q " $1+"
}
# Waits up to ten seconds for a window of that size; says whether it came.
await_window() {
    tries=0
    until window_of_size "$1"; do
        tries=$((tries + 1)); [ $tries -gt 500 ] && return 1
        sleep 0.02
    done
}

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
# The first rescan lists the caches; give it a moment before the click.
sleep 1.5
xdotool mousemove $((x + 10)) $((y + 10)) click 1
if await_window 400x660; then
    echo "popover ok"
    sleep 0.5
    popover=$(xwininfo -root -tree | grep '"Korvane"' | grep ' 400x660+' | awk '{print $1}' | head -n 1)
    import -window "$popover" "$work/popover.png" 2>/dev/null && [ -s "$work/popover.png" ] && echo "picture ok"
fi
xdotool key Escape

# Bounded: were the first instance gone, this launch would become the app and stay.
timeout 20 "$exe" korvane://report
echo "handover status $?"
await_window 1180x740 && echo "explorer ok"

xdotool mousemove $((x + 10)) $((y + 10)) click 3
sleep 0.5
quitting=$(date +%s%N)
xdotool key Up Return
tries=0
while kill -0 "$app" 2>/dev/null; do
    tries=$((tries + 1)); [ $tries -gt 500 ] && { echo "still running"; exit 1; }
    sleep 0.005
done
echo "quit after $(ms_since "$quitting") ms"
wait "$app"
echo "quit status $?"
app=
