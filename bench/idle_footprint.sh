#!/bin/sh
# The tray app's resident memory while it idles with the popover closed: once after its
# first rescan, and again after a walkthrough of a day's use: the Explorer opened on a
# small home, one picture and one video compressed on its Compress page, the Explorer
# closed. The app runs under Xvfb with a real tray (trayer) and a private session bus,
# and is driven with xdotool as a user would; nothing in the app is switched on for it.
# "Idle" is when the app has used no processor time for ten seconds, and then 35 seconds
# more, so the thread pools' idle workers have ended.
#
# Usage: bench/idle_footprint.sh KORVANE [WORKDIR]
# Needs Xvfb, trayer, xdotool, xwininfo, ImageMagick (convert), ffmpeg and dbus-run-session.
set -eu
if [ -z "${KORVANE_IDLE_FOOTPRINT_BUS:-}" ]; then
    KORVANE_IDLE_FOOTPRINT_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
exe=$(realpath "$1")
root="$(cd "$(dirname "$0")/.." && pwd)"
work=${2:-}
keep=$work
[ -n "$work" ] || work=$(mktemp -d /tmp/korvane-idle-footprint.XXXXXX)
mkdir -p "$work"
work=$(realpath "$work")
. "$root/tests/app/window_helpers.sh"

# A small home: a few hundred files in a few folders, one picture and one short video.
home="$work/home"
rm -rf "$home" "$work/run" "$work/data"
mkdir -p "$home/.config/Korvane" "$home/Documents/notes" "$home/Pictures" "$home/Videos" "$home/.cache/pip/http" \
         "$work/run" "$work/data"
chmod 700 "$work/run"
printf '[General]\nusageAsked=true\n' >"$home/.config/Korvane/Korvane.conf"
i=0
while [ $i -lt 300 ]; do
    head -c $((i * 97 % 20000 + 10)) /dev/urandom >"$home/Documents/notes/note-$i.txt"
    i=$((i + 1))
done
head -c 3000000 /dev/urandom >"$home/.cache/pip/http/wheel"
# Noise at the highest quality, so the copy at the default settings comes out smaller.
convert -size 2400x1600 xc:gray plasma:fractal -compose over -composite +noise Gaussian -quality 100 \
    "$home/Pictures/picture.jpg"
# Lossless H.264: a re-export at the default settings comes out smaller.
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=4 -c:v libx264 -qp 0 -pix_fmt yuv420p \
    "$home/Videos/clip.mp4"

export HOME="$home" XDG_RUNTIME_DIR="$work/run" KORVANE_DATA_DIR="$work/data"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME WAYLAND_DISPLAY QT_QPA_PLATFORM

fail() {
    echo "$1" >&2
    import -window root "$work/failed.png" 2>/dev/null && echo "screen: $work/failed.png" >&2
    keep=1
    exit 1
}
# Runs the command every tenth of a second until it succeeds; after LIMIT tries the
# script fails with the message. Usage: await_or_fail LIMIT MESSAGE COMMAND...
await_or_fail() {
    limit=$1 message=$2
    shift 2
    tries=0
    until "$@"; do
        tries=$((tries + 1)); [ $tries -gt "$limit" ] && fail "$message"
        sleep 0.1
    done
}
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
app=
tray=
# Ends what the script started; the working folder goes too unless it was given, or a
# step failed and left its picture of the screen there.
finish() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$tray" ] && kill "$tray" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    [ -n "$keep" ] || rm -rf "$work"
}
trap finish EXIT
display_up() {
    xdpyinfo >/dev/null 2>&1
}
await_or_fail 100 "no display" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
await_or_fail 100 "the display did not open" display_up
start_tray || fail "no tray"

# Processor time used so far, in clock ticks.
ticks() {
    awk '{print $14 + $15}' "/proc/$app/stat"
}
# Waits until the app has used no processor time for ten seconds in a row (a tick or two
# a second is a timer's), then for the thread pools' workers to expire.
await_idle() {
    quiet=0
    last=$(ticks)
    while [ $quiet -lt 10 ]; do
        sleep 1
        now=$(ticks)
        if [ $((now - last)) -le 2 ]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
    done
    sleep 35
}
resident_kb() {
    awk '/^VmRSS/ {print $2}' "/proc/$app/status"
}
dialog_shown() {
    xdotool search --onlyvisible --name "Choose photos or videos" >/dev/null 2>&1
}
dialog_gone() {
    ! dialog_shown
}
# A click into the sidebar's empty foot: the Explorer takes the focus, the page stays.
focus_sidebar() {
    xdotool mousemove $((left + 60)) $((top + height - 30)) click 1
    sleep 0.3
}
# Chooses one file through the page's "Add Files…" dialog (Ctrl+O).
add_file() {
    xdotool key ctrl+o
    await_or_fail 600 "no file dialog" dialog_shown
    sleep 0.5
    xdotool type --delay 20 "$1"
    xdotool key Return
    await_or_fail 300 "the file dialog stayed open" dialog_gone
    # Without a window manager nothing gives the Explorer the focus back: click into it.
    focus_sidebar
}
rescanned() {
    grep -q "Scanned home folder" "$work/data/history.json" 2>/dev/null
}
# The copies take the format and file type chosen by default, whatever they are here.
copied() {
    for copy in "$home/$1"-compressed.*; do [ -e "$copy" ] && return 0; done
    return 1
}
both_copied() {
    copied Pictures/picture && copied Videos/clip
}

"$exe" >"$work/app.log" 2>&1 &
app=$!
await_or_fail 1200 "no first rescan" rescanned
await_idle
before=$(resident_kb)
echo "idle_before_kb=$before"

timeout 20 "$exe" korvane://report
await_shown 1180x740 || fail "no Explorer window"
explorer=$(shown_windows 1180x740 | head -n 1)
set -- $(rect_of "$explorer")
left=$1 top=$2 width=$3 height=$4
# The home's index is built on the first opening.
await_idle
# Down the sidebar's rows to Compress: Overview, Space Map, Find, Cleanup List, Old
# Files, Duplicates, Developer, Compress.
focus_sidebar
xdotool key Home
for step in 1 2 3 4 5 6 7; do
    xdotool key Down
    sleep 0.3
done
sleep 1
import -window "$explorer" "$work/compress-page.png" 2>/dev/null || true
add_file "$home/Pictures/picture.jpg"
add_file "$home/Videos/clip.mp4"
sleep 1
import -window "$explorer" "$work/compress-files.png" 2>/dev/null || true
# The Compress button: the last one of the page's bottom bar.
xdotool mousemove $((left + width - 60)) $((top + height - 22)) click 1
await_or_fail 3000 "the copies did not appear" both_copied
await_idle
during=$(resident_kb)
echo "explorer_open_kb=$during"
close_window "$explorer"
await_hidden 1180x740 "$explorer" || fail "the Explorer stayed open"
await_idle
after=$(resident_kb)
echo "idle_after_kb=$after"
echo "idle_before_mb=$((before / 1024)) idle_after_mb=$((after / 1024))"
