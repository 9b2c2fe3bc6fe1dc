#!/bin/sh
# Runs the real korvane executable under Xvfb (1280 by 800 pixels) at 144 dpi, as KDE and
# Xfce set 150 %, with a real window manager (openbox) whose title bar is taller than
# most, and opens the Explorer with a link: the window and the frame drawn around it lie
# whole inside the screen, the title bar included.
# Prints one line per step that worked; the test reads them.
# Usage: explorer_fit_end_to_end.sh KORVANE WORKDIR
set -u
. "$(dirname "$0")/desktop_session.sh"
# The desktop's scale, read by the app as it starts.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t144')"
cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <font place="ActiveWindow"><name>DejaVu Sans</name><size>28</size></font>
    <font place="InactiveWindow"><name>DejaVu Sans</name><size>28</size></font>
  </theme>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
tray=$!  # ended with the display, as a tray is
window_manager_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
await_that window_manager_up || { echo "no window manager"; cat "$work/openbox.log"; exit 1; }

"$exe" korvane://report >"$work/app.log" 2>&1 &
app=$!
framed_inside() {
    explorer=$(explorer_window)
    [ -n "$explorer" ] && [ "$(rect_of "$explorer" | awk '{print $3}')" -gt 700 ] || return 1
    xprop -id "$explorer" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    set -- $(frame_of "$explorer")
    [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le 1280 ] && [ "$4" -le 800 ]
}
await_that framed_inside && echo "explorer inside the screen ok"
if [ -n "$explorer" ]; then
    echo "explorer $(rect_of "$explorer"), frame $(frame_of "$explorer"), title bar $(xprop -id "$explorer" _NET_FRAME_EXTENTS | sed 's/.*=//' | cut -d, -f3)"
fi
end_app
