#!/bin/sh
# Runs the real korvane executable under Xvfb with no tray host and a private session
# bus, with a stand-in gio first on PATH that never answers: it writes down its process
# and a child's, and waits for ever. "Open" on the popover's Trash card (something is in
# the Trash) starts it; then the app is sent SIGHUP, as when the terminal it was started
# from closes. The app must quit as it does on SIGTERM, and take gio and its child with
# it. Prints one line per step that worked; the test reads them.
# Usage: hang_up_end_to_end.sh KORVANE WORKDIR
set -u
here=$(dirname "$0")
. "$here/desktop_session.sh"
# Something in the Trash, so that the popover shows its card.
mkdir -p "$HOME/.local/share/Trash/files" "$HOME/.local/share/Trash/info" "$work/bin"
printf 'old notes\n' >"$HOME/.local/share/Trash/files/notes.txt"
printf '[Trash Info]\nPath=%s/notes.txt\nDeletionDate=2026-01-01T10:00:00\n' "$HOME" \
    >"$HOME/.local/share/Trash/info/notes.txt.trashinfo"
cat >"$work/bin/gio" <<STANDIN
#!/bin/sh
sleep 600 &
echo \$! >"$work/child.pid"
echo \$\$ >"$work/gio.pid.new" && mv "$work/gio.pid.new" "$work/gio.pid"
wait
STANDIN
chmod +x "$work/bin/gio"
export PATH="$work/bin:$PATH"
# Whatever happens to the app, nothing of the stand-in's outlives the script.
stop_stand_in() {
    for pid in $(cat "$work/gio.pid" "$work/child.pid" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    cleanup
}
trap stop_stand_in EXIT
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
accessible() {
    timeout "$wait_limit" /usr/bin/python3 "$here/accessible.py" "$@"
}
text_shown() {
    accessible shown | grep -xF "$1" >/dev/null
}
gio_up() {
    [ -s "$work/gio.pid" ]
}
stand_in_gone() {
    for pid in $(cat "$work/gio.pid" "$work/child.pid"); do
        # A process that has ended but is not yet reaped is gone too.
        state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)
        [ -n "$state" ] && [ "$state" != Z ] && return 1
    done
    return 0
}

start_with_popover_window
echo "popover window ok"
await_that text_shown Open || { echo "no Open on the accessibility bus"; accessible shown; exit 1; }
accessible press Open
await_that gio_up && echo "gio up ok"
kill -0 "$(cat "$work/gio.pid")" 2>/dev/null && echo "gio running at the hang-up"
ending=$(date +%s%N)
kill -HUP "$app"
await_that app_gone || { echo "still running"; exit 1; }
wait "$app"
echo "ended with status $?"
echo "ended after $(ms_since "$ending") ms"
app=
await_that stand_in_gone && echo "gio gone ok"
