#!/bin/sh
# Runs the real korvane executable offscreen on a private session bus, hands it a clean
# link for a category id full of markup from a second launch, and prints the notices the
# bus carried to the notification service. Usage: link_notice_end_to_end.sh KORVANE WORKDIR
set -u
exe=$1
work=$2
. "$(dirname "$0")/window_helpers.sh"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" KORVANE_DATA_DIR="$work/data" QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
mkdir -p "$HOME/.config/Korvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nusageAsked=true\n' >"$HOME/.config/Korvane/Korvane.conf"

dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/bus.log" 2>&1 &
monitor=$!
"$exe" >"$work/app.log" 2>&1 &
app=$!
trap 'kill "$app" "$monitor" 2>/dev/null' EXIT
listening() {
    [ -S "$XDG_RUNTIME_DIR/korvane.socket" ]
}
await_that listening || { echo "no app"; exit 1; }
second_launch 'korvane://clean?category=<a href="https://example.com/x">Update</a> %26 <img src="/etc/hostname">'
echo "handover status $?"
noticed() {
    grep -q "There's no cache called" "$work/bus.log"
}
await_that noticed || { echo "no notice"; exit 1; }
grep "There's no cache called" "$work/bus.log"
