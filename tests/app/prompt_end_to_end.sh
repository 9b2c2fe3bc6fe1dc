#!/bin/sh
# Runs the real korvane executable under Xvfb with no tray host and a private session
# bus, with a stand-in pkexec first on PATH that stands for the password prompt: it says
# it is up, waits, and ends as a dismissed prompt does (status 126). Settings → "Install…"
# steps the popover window aside for the prompt; once the prompt is dismissed the window
# must come back on the Settings tab, showing the outcome. The Automation card is captured
# to WORKDIR/before.png before the install and WORKDIR/after.png after it.
# Prints one line per step that worked; the test reads them.
# Usage: prompt_end_to_end.sh KORVANE WORKDIR
set -u
exe=$1
work=$2
first_display=160
. "$(dirname "$0")/desktop_session.sh"
# Without the stats strip the Settings tab does not move while figures change.
printf 'showSystemStats=false\n' >>"$HOME/.config/Korvane/Korvane.conf"
mkdir -p "$work/bin"
cat >"$work/bin/pkexec" <<STANDIN
#!/bin/sh
: >"$work/prompt-up"
while [ ! -e "$work/dismiss" ]; do sleep 0.05; done
exit 126
STANDIN
chmod +x "$work/bin/pkexec"
export PATH="$work/bin:$PATH"

. "$(dirname "$0")/window_helpers.sh"
await_file() {
    tries=0
    until [ -e "$1" ]; do
        tries=$((tries + 1)); [ $tries -gt 250 ] && return 1
        sleep 0.04
    done
}
# The lower part of the Settings tab, where the command-line row ends up once scrolled down.
capture_row() {
    import -window root -crop "384x180+$left+$((top + 660 - 240))" "$1" 2>/dev/null
}

"$exe" >"$work/app.log" 2>&1 &
app=$!
await_shown 400x660 || { echo "no popover window"; exit 1; }
popover=$(shown_windows 400x660 | head -n 1)
echo "popover window ok"
set -- $(corner_of "$popover")
left=$1
top=$2
sleep 1
# The Settings tab is the last of the tab bar; then the content scrolls to its end, with
# the wheel over the margin beside the cards, where no control takes it.
xdotool mousemove $((left + 337)) $((top + 72)) click 1
sleep 0.5
xdotool mousemove $((left + 8)) $((top + 400)) click --repeat 15 --delay 30 5
sleep 0.5
capture_row "$work/before.png"

# "Install…" sits at the right end of the last row.
xdotool mousemove $((left + 317)) $((top + 660 - 95)) click 1
await_file "$work/prompt-up" && echo "prompt up ok"
sleep 0.3
[ -z "$(shown_windows 400x660)" ] && echo "popover aside during the prompt ok"
: >"$work/dismiss"
if await_shown 400x660 && [ "$(shown_windows 400x660)" = "$popover" ]; then
    echo "popover back after the prompt ok"
    # Still on the Settings tab, with the outcome in place of the row's description.
    sleep 0.5
    capture_row "$work/after.png"
    changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)
    [ "${changed%%[!0-9]*}" -gt 100 ] 2>/dev/null && echo "outcome shown ok"
fi

kill -TERM "$app"
wait "$app"
echo "ended with status $?"
app=
