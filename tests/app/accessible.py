# Reads and presses Korvane's controls through the accessibility bus (AT-SPI), as a
# screen reader does, so a test finds them by their text rather than by where they are.
# Usage: accessible.py shown          the names of Korvane's objects on screen, one a line
#        accessible.py press NAME     presses the first object on screen of that name
#        accessible.py place NAME     "x y width height" of that object on the screen
# Needs the session bus of the app, and Python's dbus module.
import sys

import dbus

SHOWING = 25  # bit of the first state word
# Seconds a call may take: the app answers from its main thread, which a loaded machine
# and the sanitizers may keep busy for seconds. A press or a place is asked once, so a
# call given up early would leave its step undone; a peer that does not know the object
# answers at once with an error whatever the limit.
PATIENCE = 50


def korvane_roots(bus):
    names = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").ListNames(
        dbus_interface="org.freedesktop.DBus")
    for owner in names:
        # This script's own connection could only answer once the call to it had given up.
        if not owner.startswith(":") or owner == bus.get_unique_name():
            continue
        try:
            root = bus.get_object(owner, "/org/a11y/atspi/accessible/root", introspect=False)
            name = root.Get("org.a11y.atspi.Accessible", "Name",
                            dbus_interface="org.freedesktop.DBus.Properties", timeout=PATIENCE)
        except dbus.DBusException:
            continue
        if name == "Korvane":
            yield owner


def shown(bus, owner, path, depth=0):
    node = bus.get_object(owner, path, introspect=False)
    # A part of the window built anew while it is read is gone by the time it is asked
    # about, as a screen reader finds too: what is left of it is passed over.
    try:
        state = node.GetState(dbus_interface="org.a11y.atspi.Accessible", timeout=PATIENCE)
        # The application and its windows' roots say nothing of showing; below them, a
        # hidden object hides everything inside it.
        if depth > 1 and not (state[0] >> SHOWING) & 1:
            return
        name = node.Get("org.a11y.atspi.Accessible", "Name", dbus_interface="org.freedesktop.DBus.Properties",
                        timeout=PATIENCE)
        children = node.GetChildren(dbus_interface="org.a11y.atspi.Accessible", timeout=PATIENCE)
    except dbus.DBusException as error:
        if error.get_dbus_name() == "org.freedesktop.DBus.Error.UnknownObject":
            return
        raise
    yield str(name), node
    for child_owner, child_path in children:
        yield from shown(bus, child_owner, child_path, depth + 1)


def main():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(str(address))
    for owner in korvane_roots(bus):
        for name, node in shown(bus, owner, "/org/a11y/atspi/accessible/root"):
            if sys.argv[1] == "shown" and name:
                print(name)
            elif sys.argv[1] == "press" and name == sys.argv[2]:
                node.DoAction(0, dbus_interface="org.a11y.atspi.Action", timeout=PATIENCE)
                return 0
            elif sys.argv[1] == "place" and name == sys.argv[2]:
                # 0: in screen coordinates.
                print(*node.GetExtents(0, dbus_interface="org.a11y.atspi.Component", timeout=PATIENCE))
                return 0
    return 0 if sys.argv[1] == "shown" else 1


if __name__ == "__main__":
    sys.exit(main())
