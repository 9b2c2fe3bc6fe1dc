# Sourced by the end-to-end scripts, each run as SCRIPT KORVANE WORKDIR: takes the
# executable as $exe and the working folder as $work, brings in window_helpers.sh, and
# makes a throw-away home for the app ($work/home, with the usage question answered) and
# an Xvfb display of its own (1280 by 800 pixels, or $screen_size when the script sets it),
# ended with the app, any tray and any window watch when the script ends.
exe=$1
work=$2
. "$(dirname "$0")/window_helpers.sh"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" KORVANE_DATA_DIR="$work/data"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME WAYLAND_DISPLAY QT_QPA_PLATFORM
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
mkdir -p "$HOME/.config/Korvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nusageAsked=true\n' >"$HOME/.config/Korvane/Korvane.conf"

# Xvfb takes the first free display itself and says which once it accepts clients, so
# sessions started at the same moment (other tests, other checkouts) never share one.
# Without -noreset the server starts over whenever its last client leaves, and a client
# that connected just then is dropped before it is set up: on a loaded machine the probe
# below leaving and the app (or window manager, or tray) arriving meet that way, and the
# app ends with "could not connect to display".
Xvfb -displayfd 3 -screen 0 "${screen_size:-1280x800}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${tray:-}" ] && kill "$tray" 2>/dev/null
    [ -n "${watcher:-}" ] && kill "$watcher" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
display_named() {
    [ -s "$work/display" ]
}
await_that display_named || { echo "no display"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
display_answers() {
    xdpyinfo >/dev/null 2>&1
}
await_that display_answers || { echo "no display"; exit 1; }

# Starts the window manager named (openbox, fluxbox, icewm, xfwm4, metacity, mutter,
# kwin_x11) as $manager with a workspace count of four where it can be set, and waits
# until it manages the screen; without one the script ends. What it printed is kept in
# $work/manager.log.
window_manager_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
start_window_manager() {
    case "$1" in
        openbox) openbox --sm-disable >"$work/manager.log" 2>&1 & ;;
        fluxbox) fluxbox >"$work/manager.log" 2>&1 & ;;
        icewm) icewm >"$work/manager.log" 2>&1 & ;;
        xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/manager.log" 2>&1 & ;;
        metacity) metacity --replace >"$work/manager.log" 2>&1 & ;;
        mutter) mutter --x11 --replace >"$work/manager.log" 2>&1 & ;;
        kwin_x11)
            # KDE's own title bar (Breeze), taller than most; no compositing, which on a
            # display without a graphics card only costs time.
            mkdir -p "$HOME/.config"
            printf '[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n\n[Compositing]\nEnabled=false\n' \
                >"$HOME/.config/kwinrc"
            # kwin has the session bus start its shortcut service: on this display and in
            # this home, so that it ends with the display and writes nowhere else.
            dbus-update-activation-environment DISPLAY HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb \
                XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
            kwin_x11 --replace >"$work/manager.log" 2>&1 &
            ;;
        *) echo "no such window manager: $1"; exit 1 ;;
    esac
    manager=$!
    await_that window_manager_up || { echo "no window manager"; cat "$work/manager.log"; exit 1; }
}
