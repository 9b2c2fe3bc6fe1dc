# Sourced by the end-to-end scripts: waiting on the clock, launching Korvane again, and
# finding, awaiting and closing its windows on the X display.

# Korvane's windows of a size that are on the screen now (the tree lists hidden ones too).
shown_windows() {
    for id in $(xwininfo -root -tree | grep '"Korvane"' | grep " $1+" | awk '{print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done
}
# How long a wait may take before its step counts as failed: on a loaded machine (the
# suite beside a build) the app can take a minute to start and its windows many seconds
# to come, and each look at the display takes time of its own, so the limit is counted
# on the clock, not in tries.
wait_limit=120
# Runs the command given until it succeeds or the limit passes; says whether it did.
await_that() {
    deadline=$(($(date +%s) + wait_limit))
    until "$@"; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}
# Starts a tray host (trayer, top right) as $tray and waits for its panel. A trayer that
# ends before its panel shows is started again, twice at most; what it printed is kept in
# $work/trayer.log.
tray_panel_shown() {
    xwininfo -root -tree | grep -q '("panel" "trayer")'
}
tray_shown_or_gone() {
    tray_panel_shown || ! kill -0 "$tray" 2>/dev/null
}
start_tray() {
    for attempt in 1 2 3; do
        trayer --edge top --align right --widthtype request --height 24 >>"$work/trayer.log" 2>&1 &
        tray=$!
        await_that tray_shown_or_gone && tray_panel_shown && return 0
        kill "$tray" 2>/dev/null
        echo "trayer ended before its panel showed (attempt $attempt)" >>"$work/trayer.log"
    done
    return 1
}
any_shown() {
    [ -n "$(shown_windows "$1")" ]
}
# Korvane's windows of a size on the screen are exactly the one given ("" for none).
only_shown() {
    [ "$(shown_windows "$1")" = "$2" ]
}
not_shown() {
    ! shown_windows "$1" | grep -qx "$2"
}
# A second launch, which hands its arguments to the running app and ends. Bounded: were
# the first instance gone, this launch would become the app and stay.
second_launch() {
    timeout "$wait_limit" "$exe" "$@"
}
# Every window of Korvane's that is on the screen now, menus and popups included.
korvane_windows_shown() {
    for id in $(xwininfo -root -tree | grep '("korvane" "Korvane")' | awk '{print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done
}
# Wait until a window of that size is shown; until exactly the window given is (a state
# the app may pass through on its way stays unread); until the window given is not.
await_shown() {
    await_that any_shown "$1"
}
await_only() {
    await_that only_shown "$1" "$2"
}
await_hidden() {
    await_that not_shown "$1" "$2"
}
popover_shown_or_app_gone() {
    any_shown 400x660 || ! kill -0 "$app" 2>/dev/null
}
# Starts korvane ($exe, its output in $work/app.log) as $app and waits for its popover
# window, which it names in $popover; without one (or once the app has ended) the script
# ends.
start_with_popover_window() {
    "$exe" >"$work/app.log" 2>&1 &
    app=$!
    await_that popover_shown_or_app_gone
    any_shown 400x660 || { echo "no popover window"; display_state; exit 1; }
    popover=$(shown_windows 400x660 | head -n 1)
}
# What a failed start leaves to read: whether the display's server still runs and
# answers, what it said, and which X sockets listen.
display_state() {
    kill -0 "$app" 2>/dev/null || echo "the app ended"
    kill -0 "${xvfb:-0}" 2>/dev/null && echo "Xvfb runs" || echo "Xvfb has ended"
    xdpyinfo >/dev/null 2>&1 && echo "$DISPLAY answers" || echo "$DISPLAY does not answer"
    ss -xl 2>/dev/null | grep X11
    cat "$work/xvfb.log" 2>/dev/null
}
# The window manager's close button, without a window manager: WM_DELETE_WINDOW. With
# "wm" as the second argument the running window manager is asked to close the window
# (_NET_CLOSE_WINDOW), as a task bar or its own close button does.
close_window() {
    python3 - "$1" "${2:-}" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
# Without these the display pointer would pass as a C int, cut to 32 bits: a crash
# wherever the library's memory lies above 4 GiB.
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1], 16)
event.xclient.format = 32
if sys.argv[2] == "wm":
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    event.xclient.message_type = x.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
    event.xclient.data[1] = 2  # asked for by the user, through a pager or task bar
    # SubstructureRedirectMask | SubstructureNotifyMask: the manager's own requests.
    x.XSendEvent(display, x.XDefaultRootWindow(display), 0, (1 << 20) | (1 << 19), ctypes.byref(event))
else:
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}
# "+12+34": where a window's top-left corner is on the screen.
corner_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
# The icon: Korvane's window inside trayer's panel (deeper in the tree than the panel's
# own line), as "22x22+0+0  +1257+1", its size and its place on the screen.
icon_line() {
    xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {depth = match($0, /[^ ]/); next}
        depth && match($0, /[^ ]/) <= depth {depth = 0}
        depth && /\("korvane" "Korvane"\)/ {print $(NF-1), $NF; exit}'
}
# "+1257+1": the icon's place on the screen.
icon_geometry() {
    icon_line | awk '{print $2}'
}
has_icon() {
    [ -n "$(icon_geometry)" ]
}
# Waits for Korvane's icon in the tray; without one the script ends.
await_icon() {
    await_that has_icon || { echo "no icon"; exit 1; }
}
# Milliseconds since a moment read with `date +%s%N`.
ms_since() {
    echo $(( ($(date +%s%N) - $1) / 1000000 ))
}
# "1257 1 22 22": the icon's place and size.
icon_rect() {
    icon_line | awk '{split($1, s, "[x+]"); split($2, p, "+"); print p[2], p[3], s[1], s[2]}'
}
# "12 34 400 660": a window's place and size.
rect_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# The Explorer: the widest of Korvane's windows on the screen.
explorer_window() {
    for id in $(korvane_windows_shown); do
        echo "$(rect_of "$id" | awk '{print $3}') $id"
    done | sort -n | tail -n 1 | awk '{print $2}'
}
# "left top right bottom" of a window's frame: its own area widened by the frame the
# window manager says it drew around it (left, right, top, bottom; none said, none added).
frame_of() {
    set -- $(rect_of "$1") $(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*=//; s/,/ /g')
    echo $(($1 - ${5:-0})) $(($2 - ${7:-0})) $(($1 + $3 + ${6:-0})) $(($2 + $4 + ${8:-0}))
}
# Whether two rectangles given as "x y w h" "x y w h" share any pixel.
overlap() {
    set -- $1 $2
    [ "$1" -lt $(($5 + $7)) ] && [ "$5" -lt $(($1 + $3)) ] && [ "$2" -lt $(($6 + $8)) ] && [ "$6" -lt $(($2 + $4)) ]
}
# Watches the display's top level from now on, as $watcher, until the display ends: every
# window shown there, however briefly, is written to $work/windows.log (see
# window_watch.py). Without the watch in place the script ends.
watch_windows() {
    /usr/bin/python3 "$(dirname "$0")/window_watch.py" >"$work/windows.log" 2>&1 &
    watcher=$!
    await_that grep -q '^watching' "$work/windows.log" || { echo "no window watch"; cat "$work/windows.log"; exit 1; }
}
marks=0
watch_caught_up() {
    [ "$(grep -cx mark "$work/windows.log")" -ge "$marks" ]
}
# Korvane's windows, menus and tool tips aside, that were shown since the watch began, but
# the ones given: the watcher's lines for them, nothing when there were none. A window
# counts as Korvane's by its class or, once gone, by the client of a window given.
# Everything the display did before the call is counted, however late the watcher reads it.
other_windows_shown() {
    marks=$((marks + 1))
    xprop -root -f _KORVANE_WATCH_MARK 32c -set _KORVANE_WATCH_MARK "$marks"
    await_that watch_caught_up || { echo "the window watch fell behind"; return; }
    mask=$(sed -n 's/^watching mask=//p' "$work/windows.log")
    clients=$(for id in "$@"; do printf ' client=0x%x' $((id & ~mask)); done)
    grep -E '^(mapped|framed|withdrawn) .* override=no$' "$work/windows.log" |
        awk -v known=" $* " -v clients="$clients " 'index(known, " " $2 " ") == 0 &&
            ($4 ~ /\.Korvane$/ || index(clients, " " $3 " ") > 0)'
}
# Ends the app as the session's end does (SIGTERM) and says how: "ended with status 0"
# and how long it took. One that is still there after the wait limit is killed.
app_gone() {
    ! kill -0 "$app" 2>/dev/null
}
end_app() {
    ending=$(date +%s%N)
    kill -TERM "$app"
    await_that app_gone || kill -KILL "$app"
    wait "$app"
    echo "ended with status $?"
    echo "ended after $(ms_since "$ending") ms"
    app=
}
