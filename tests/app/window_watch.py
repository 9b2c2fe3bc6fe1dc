# Watches the top level of the X display and prints a line for every window there that is
# shown or given up, however briefly: one the server maps at the top level ("mapped"), one a
# window manager takes into its frame, which it does only for a window asked to be mapped
# ("framed"), and one its client withdraws again ("withdrawn", the UnmapNotify that a client
# sends the root window as it hides a top-level window, which reaches every watcher even
# when the window manager never mapped it). Each line names the window, the client that
# made it (the part its ids share), its class as "instance.class" (empty once the window
# is gone) and whether it is a menu or tool tip that bypasses the window manager:
#     framed 0x1200007 client=0x1200000 class=korvane.Korvane override=no
# Prints "watching mask=0x1fffff" once the watch is in place, with the part of an id that
# tells windows of the same client apart, and "mark" each time _KORVANE_WATCH_MARK is set
# on the root window, so a reader knows every line before that was printed. Ends with the
# display.
# Usage: window_watch.py (on $DISPLAY)
import ctypes
import sys

CREATE_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY, PROPERTY_NOTIFY = 16, 18, 19, 21, 28
SUBSTRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 19, 1 << 22

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x11_xcb = ctypes.cdll.LoadLibrary("libX11-xcb.so.1")
xcb = ctypes.cdll.LoadLibrary("libxcb.so.1")
Window = ctypes.c_ulong


def event_of(*fields):
    return [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
            ("display", ctypes.c_void_p)] + list(fields)


class CreateEvent(ctypes.Structure):
    _fields_ = event_of(("parent", Window), ("window", Window), ("x", ctypes.c_int), ("y", ctypes.c_int),
                        ("width", ctypes.c_int), ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                        ("override_redirect", ctypes.c_int))


class MapEvent(ctypes.Structure):
    _fields_ = event_of(("event", Window), ("window", Window), ("override_redirect", ctypes.c_int))


class UnmapEvent(ctypes.Structure):
    _fields_ = event_of(("event", Window), ("window", Window), ("from_configure", ctypes.c_int))


class ReparentEvent(ctypes.Structure):
    _fields_ = event_of(("event", Window), ("window", Window), ("parent", Window), ("x", ctypes.c_int),
                        ("y", ctypes.c_int), ("override_redirect", ctypes.c_int))


class PropertyEvent(ctypes.Structure):
    _fields_ = event_of(("window", Window), ("atom", ctypes.c_ulong), ("time", ctypes.c_ulong),
                        ("state", ctypes.c_int))


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("create", CreateEvent), ("map", MapEvent), ("unmap", UnmapEvent),
                ("reparent", ReparentEvent), ("property", PropertyEvent), ("pad", ctypes.c_long * 24)]


class ClassHint(ctypes.Structure):
    _fields_ = [("name", ctypes.c_void_p), ("class_", ctypes.c_void_p)]


# Pointers pass as such, not as C ints cut to 32 bits.
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
x.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ClassHint)]
x.XFree.argtypes = [ctypes.c_void_p]
ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x.XSetErrorHandler.argtypes = [ErrorHandler]
x11_xcb.XGetXCBConnection.restype = ctypes.c_void_p
x11_xcb.XGetXCBConnection.argtypes = [ctypes.c_void_p]
xcb.xcb_get_setup.restype = ctypes.c_void_p
xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]


# A window gone by the time it is asked about has no class; the error that says so is
# no reason to stop watching.
@ErrorHandler
def ignore_error(display, error):
    return 0


x.XSetErrorHandler(ignore_error)
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
root = x.XDefaultRootWindow(display)
mark = x.XInternAtom(display, b"_KORVANE_WATCH_MARK", 0)
# The server's connection setup: its resource id mask follows status, padding, two version
# numbers, a length, the release number and this client's id base.
mask = ctypes.c_uint32.from_address(xcb.xcb_get_setup(x11_xcb.XGetXCBConnection(display)) + 16).value


def class_of(window):
    hint = ClassHint()
    if not x.XGetClassHint(display, window, ctypes.byref(hint)):
        return ""
    parts = []
    for text in (hint.name, hint.class_):
        parts.append(ctypes.string_at(text).decode(errors="replace") if text else "")
        if text:
            x.XFree(text)
    return ".".join(parts)


# Whether each window made at the top level bypasses the window manager, as it said then.
override = {}


def report(kind, window, bypasses=None):
    if bypasses is None:
        bypasses = override.get(window, False)
    print(f"{kind} {hex(window)} client={hex(window & ~mask)} class={class_of(window)} "
          f"override={'yes' if bypasses else 'no'}", flush=True)


x.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK | PROPERTY_CHANGE_MASK)
x.XSync(display, 0)
print(f"watching mask={hex(mask)}", flush=True)
event = Event()
while True:
    x.XNextEvent(display, ctypes.byref(event))
    if event.type == CREATE_NOTIFY and event.create.parent == root:
        override[event.create.window] = bool(event.create.override_redirect)
    elif event.type == MAP_NOTIFY and event.map.event == root:
        report("mapped", event.map.window, bool(event.map.override_redirect))
    elif event.type == REPARENT_NOTIFY and event.reparent.event == root and event.reparent.parent != root:
        report("framed", event.reparent.window)
    elif event.type == UNMAP_NOTIFY and event.unmap.send_event:
        report("withdrawn", event.unmap.window)
    elif event.type == PROPERTY_NOTIFY and event.property.atom == mark:
        print("mark", flush=True)
