#!/usr/bin/python3
"""Takes the demo's first step as a user does, and reads the window as a screen
reader does: waits for the Zerant window on the accessibility bus, clicks into
"Device MAC ID", types the MAC address, clicks "Get IP Address" and waits for
"IP Address" to show the expected address. The window is left open.

usage: demo-probe.py MAC EXPECTED_IP SECONDS   (DISPLAY and the session bus set)
Exits 0 when the address is shown; says what it saw otherwise."""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

mac, expected, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
deadline = time.monotonic() + limit

# Accessibility on, as a screen reader turns it on; this also starts the
# accessibility bus, which the window looks for when it starts.
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
              GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
              None, Gio.DBusCallFlags.NONE, 10000, None)
print("accessibility on; waiting for the window", flush=True)


def wait(what, test, seconds=None):
    """Runs the main loop until test() gives a value, or the time is up."""
    end = deadline if seconds is None else min(deadline, time.monotonic() + seconds)
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        time.sleep(0.2)
    raise SystemExit("demo-probe.py: %s" % what)


def zerant_window():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        for j in range(application.get_child_count() if application else 0):
            window = application.get_child_at_index(j)
            if window is not None and window.get_name() == "Zerant":
                return window
    return None


def find(acc, role, name, depth=0):
    """The first object below acc with this role and name."""
    if acc.get_role_name() == role and acc.get_name() == name:
        return acc
    for i in range(acc.get_child_count() if depth < 10 else 0):
        child = acc.get_child_at_index(i)
        found = find(child, role, name, depth + 1) if child is not None else None
        if found is not None:
            return found
    return None


def text_of(acc):
    """The text of an entry (which has at-spi's Text interface)."""
    return acc.get_text(0, acc.get_character_count())


def click(acc):
    box = acc.get_extents(Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True, timeout=10)
    time.sleep(0.2)


window = wait("no Zerant window appeared on the accessibility bus", zerant_window)
print("the window is shown", flush=True)
mac_entry = wait("no \"Device MAC ID:\" entry", lambda: find(window, "text", "Device MAC ID:"), 10)
ip_entry = wait("no \"IP Address:\" entry", lambda: find(window, "text", "IP Address:"), 10)
button = wait("no \"Get IP Address\" button",
              lambda: find(window, "push button", "Get IP Address"), 10)

# Without a window manager nothing gives the window the keyboard; xdotool does.
subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Zerant$",
                "windowfocus", "--sync"], timeout=20)
click(mac_entry)
subprocess.run(["xdotool", "type", "--delay", "30", mac], check=True, timeout=30)
print("typed %s: the entry shows %r" % (mac, text_of(mac_entry)), flush=True)
click(button)
print("pressed \"Get IP Address\"", flush=True)
try:
    wait("", lambda: text_of(ip_entry) == expected, 15)
except SystemExit:
    raise SystemExit("demo-probe.py: \"IP Address\" shows %r, not %s (\"Device MAC ID\": %r)"
                     % (text_of(ip_entry), expected, text_of(mac_entry)))
print("\"IP Address\" shows %s; \"Device MAC ID\" shows %s" % (expected, text_of(mac_entry)),
      flush=True)
