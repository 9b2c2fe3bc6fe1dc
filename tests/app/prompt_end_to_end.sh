#!/bin/sh
# Runs the real korvane executable under Xvfb with no tray host and a private session
# bus, with a stand-in pkexec first on PATH that stands for the password prompt: it says
# it is up, waits, and ends as a dismissed prompt does (status 126). Settings → "Install…"
# steps the popover window aside for the prompt; once the prompt is dismissed the window
# must come back on the Settings tab, showing the outcome. Controls are found and pressed
# through the accessibility bus, as a screen reader would; the window as it came back is
# captured to WORKDIR/after.png. Prints one line per step that worked; the test reads them.
# Usage: prompt_end_to_end.sh KORVANE WORKDIR
set -u
here=$(dirname "$0")
. "$here/desktop_session.sh"
mkdir -p "$work/bin"
cat >"$work/bin/pkexec" <<STANDIN
#!/bin/sh
: >"$work/prompt-up"
while [ ! -e "$work/dismiss" ]; do sleep 0.05; done
exit 126
STANDIN
chmod +x "$work/bin/pkexec"
export PATH="$work/bin:$PATH"
# The accessibility bus starts on demand from this session's bus, in this session.
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
accessible() {
    timeout "$wait_limit" /usr/bin/python3 "$here/accessible.py" "$@"
}
prompt_up() {
    [ -e "$work/prompt-up" ]
}
# Waits until an object of that name is on screen.
text_shown() {
    accessible shown | grep -xF "$1" >/dev/null
}
await_text() {
    await_that text_shown "$1"
}

start_with_popover_window
echo "popover window ok"
# Qt joins the accessibility bus a moment after the window shows.
await_text Settings || { echo "nothing on the accessibility bus"; accessible shown; exit 1; }

# A tab is a toggle to the accessibility bus: it is clicked where it is on the screen.
set -- $(accessible place Settings)
[ $# = 4 ] && xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
await_text "Install…" && echo "settings tab ok"
row_shown() {
    accessible shown | grep '^Adds `korvane`' >/dev/null
}
await_that row_shown && echo "row before ok"
accessible press "Install…"
await_that prompt_up && echo "prompt up ok"
await_only 400x660 "" && echo "popover aside during the prompt ok"
: >"$work/dismiss"
if await_only 400x660 "$popover"; then
    echo "popover back after the prompt ok"
    await_text "Cancelled." && echo "outcome shown ok"
    import -window "$popover" "$work/after.png" 2>/dev/null
fi
accessible shown >"$work/shown.txt"

end_app
