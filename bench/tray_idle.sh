#!/bin/sh
# The tray app's start and idle cost on a home with a saved index of the shared bench
# tree (about 520,000 files): time from launch to the icon in a real tray (trayer under
# Xvfb, polled every 5 ms, so the figure includes the tray's own embedding), resident
# memory after the first rescan, and how often its threads wake while no window is open.
#
# Usage: dbus-run-session -- bench/tray_idle.sh KORVANE [SCRATCH]
# Needs bench/make_tree.sh's tree, korvane-index-bench (build/release), Xvfb and trayer.
set -eu
exe=$1
scratch=${2:-/var/tmp/korvane-tray-idle}
root="$(cd "$(dirname "$0")/.." && pwd)"
tree=/var/tmp/korvane-bench-tree
"$root/bench/make_tree.sh" "$tree" >/dev/null
mkdir -p "$scratch/data" "$scratch/config" "$scratch/share" "$scratch/cache" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$tree" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/share" XDG_CACHE_HOME="$scratch/cache" \
       XDG_RUNTIME_DIR="$scratch/run" KORVANE_DATA_DIR="$scratch/data"
[ -f "$scratch/data/index.bin" ] || "$root/build/release/bench/korvane-index-bench" "$tree" --save "$scratch/data/index.bin"
rm -f "$scratch/data/history.json" "$scratch/data/snapshots.json" "$scratch/run/korvane.socket"

Xvfb :88 -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:88
until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
until xwininfo -root -tree | grep -q '("panel" "trayer")'; do sleep 0.05; done
sleep 0.5

started=$(date +%s%N)
"$exe" >/dev/null 2>&1 &
app=$!
until xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {i=1; next} i && /\("korvane" "Korvane"\)/ {f=1} END {exit !f}'; do
    sleep 0.005
done
echo "icon_ms=$(( ($(date +%s%N) - started) / 1000000 ))"
until grep -q "Scanned home folder" "$scratch/data/history.json" 2>/dev/null; do sleep 0.2; done
echo "first_rescan_ms=$(( ($(date +%s%N) - started) / 1000000 ))"
# Let the thread pool's idle workers expire before counting wake-ups.
sleep 40
grep -E "VmRSS|VmHWM" "/proc/$app/status" | tr -s ' \t' ' '
switches() { cat /proc/$app/task/*/status | awk '/voluntary_ctxt_switches/ {n += $2} END {print n}'; }
before=$(switches)
sleep 180
echo "idle_switches_180s=$(( $(switches) - before )) threads=$(cat /proc/$app/task/*/comm | tr '\n' ' ')"
kill "$app" "$tray" "$xvfb"
