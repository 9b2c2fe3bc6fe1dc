#!/bin/sh
# Runs the real korvane executable under Xvfb ($KORVANE_TEST_SCREEN pixels) with the real
# window manager $KORVANE_TEST_WM and opens the Explorer with a link (one the manager opens
# maximised by itself is restored first); then maximises and restores it
# $KORVANE_TEST_CYCLES times as a task bar does (wmctrl): each restore must bring back the
# frame the window had before, and the next start must open at that frame, not maximised.
# Prints one line per step that worked; the test reads them.
# Usage: explorer_maximise_end_to_end.sh KORVANE WORKDIR
set -u
screen_size=$KORVANE_TEST_SCREEN
. "$(dirname "$0")/desktop_session.sh"
start_window_manager "$KORVANE_TEST_WM"
width=${screen_size%x*}
height=${screen_size#*x}

maximised() {
    xprop -id "$explorer" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT\|_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ'
}
not_maximised() {
    ! xprop -id "$explorer" _NET_WM_STATE | grep -q 'MAXIMIZED'
}
# The Explorer is shown, in its normal frame, and that frame lies inside the screen.
framed_inside() {
    explorer=$(explorer_window)
    [ -n "$explorer" ] && [ "$(rect_of "$explorer" | awk '{print $3}')" -gt 600 ] || return 1
    not_maximised || return 1
    xprop -id "$explorer" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    set -- $(frame_of "$explorer")
    [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le "$width" ] && [ "$4" -le "$height" ]
}
# The frame is settled once the same place is read twice in a row, the window manager's
# answer to the app's fitting included.
last_place=
settled_inside() {
    framed_inside || return 1
    place=$(rect_of "$explorer")
    [ "$place" = "$last_place" ] && return 0
    last_place=$place
    return 1
}
explorer_shown() {
    explorer=$(explorer_window)
    [ -n "$explorer" ] && [ "$(rect_of "$explorer" | awk '{print $3}')" -gt 600 ] &&
        xprop -id "$explorer" _NET_FRAME_EXTENTS | grep -q '='
}
# Settled inside the screen, or maximised by the window manager (which it may do a moment
# after mapping the window).
settled_or_maximised() {
    maximised || settled_inside
}
state() {
    echo "$(rect_of "$explorer"), $(xprop -id "$explorer" _NET_WM_STATE | sed 's/.*= *//')"
}
# Opens the Explorer and waits until it has settled inside the screen; says whether the
# window manager maximised it by itself instead.
open_explorer() {
    "$exe" korvane://report >>"$work/app.log" 2>&1 &
    app=$!
    last_place=
    await_that explorer_shown || { echo "no explorer"; return 1; }
    await_that settled_or_maximised || { echo "explorer not inside the screen: $(state)"; return 1; }
    if maximised; then
        echo "opened maximised by the window manager at $(state)"
        return 0
    fi
    echo "explorer inside the screen ok"
}
open_explorer || exit 1
# A window manager may open a window nearly the size of the screen maximised (mutter
# does): restored, it must come back inside the screen, and the next start must open at
# the frame it settles at rather than maximised again.
# The app keeps a frame only once it has fitted the restored window; only then is the
# place read for good.
frame_kept() {
    grep -q '^KorvaneExplorer=' "$HOME/.config/Korvane/Korvane.conf" 2>/dev/null
}
if maximised; then
    wmctrl -i -r "$explorer" -b remove,maximized_vert,maximized_horz
    await_that frame_kept || { echo "no frame kept after the restore: $(state)"; exit 1; }
    last_place=
    await_that settled_inside || { echo "explorer not inside the screen: $(state)"; exit 1; }
    echo "explorer inside the screen ok"
fi
before=$(rect_of "$explorer")
echo "explorer at $before"

same_place() {
    [ "$(rect_of "$explorer")" = "$before" ]
}
# Maximised, and grown unless the window already filled the screen's free area.
grown() {
    maximised || return 1
    [ "$(rect_of "$explorer")" != "$before" ] && return 0
    set -- $(frame_of "$explorer")
    [ "$1" -le 0 ] && [ "$3" -ge "$width" ]
}
right=0
cycle=0
while [ "$cycle" -lt "$KORVANE_TEST_CYCLES" ]; do
    cycle=$((cycle + 1))
    wmctrl -i -r "$explorer" -b add,maximized_vert,maximized_horz
    await_that grown || { echo "cycle $cycle: not maximised ($(rect_of "$explorer"))"; break; }
    wmctrl -i -r "$explorer" -b remove,maximized_vert,maximized_horz
    if await_that not_maximised && await_that same_place; then
        right=$((right + 1))
    else
        echo "cycle $cycle: restored to $(rect_of "$explorer") instead of $before"
        # Every later cycle starts from the wrong frame; trials that count them all set
        # KORVANE_TEST_ALL_CYCLES.
        [ -n "${KORVANE_TEST_ALL_CYCLES:-}" ] || break
    fi
done
echo "restores right $right of $KORVANE_TEST_CYCLES"
[ "$right" = "$KORVANE_TEST_CYCLES" ] && echo "every restore right ok"

# Whether the frame the app saved last is a maximised one. It is kept as Qt saves a
# window's geometry, in an INI value with QSettings' escapes; the maximised flag is the
# byte after the magic, the version, two rectangles and the screen's number.
saved_maximised() {
    python3 - "$HOME/.config/Korvane/Korvane.conf" <<'EOF_PY'
import re, sys
for line in open(sys.argv[1], encoding="latin-1"):
    if line.startswith("KorvaneExplorer=@ByteArray("):
        text = line.rstrip("\n")[len("KorvaneExplorer=@ByteArray("):-1]
        data = bytearray()
        for escape, hexdigits, char in re.findall(r"\\(x([0-9a-fA-F]+)|.)|(.)", text, re.S):
            if char:
                data += char.encode("latin-1")
            elif hexdigits:
                data.append(int(hexdigits, 16) & 0xFF)
            else:
                data += {"0": b"\0", "n": b"\n", "r": b"\r", "t": b"\t"}.get(escape, escape.encode("latin-1"))
        sys.exit(0 if len(data) > 44 and data[44] != 0 else 1)
sys.exit(1)
EOF_PY
}
# The frame kept as the app ends is the normal one, even where the app is asked to quit
# before it has taken in the last restore (a busy machine at a logout): it is stopped
# once it has saved the maximised frame, restored, and asked to quit as it goes on.
wmctrl -i -r "$explorer" -b add,maximized_vert,maximized_horz
await_that grown || echo "not maximised before the end ($(rect_of "$explorer"))"
await_that saved_maximised || echo "no maximised frame saved"
kill -STOP "$app"
wmctrl -i -r "$explorer" -b remove,maximized_vert,maximized_horz
{ await_that not_maximised && await_that same_place; } || echo "restored to $(rect_of "$explorer") before the end"
kill -TERM "$app"
kill -CONT "$app"
end_app >/dev/null
saved_at_the_end=normal
saved_maximised && saved_at_the_end=maximised
open_explorer || exit 1
not_maximised && echo "opened again not maximised ok"
if same_place; then
    echo "opened again at the same frame ok"
else
    echo "opened again at $(rect_of "$explorer") instead of $before, the frame saved at the end $saved_at_the_end"
fi
end_app
