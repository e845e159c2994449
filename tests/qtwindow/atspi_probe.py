#!/usr/bin/env python3
"""Meets the window as a screen reader does, over at-spi on the session bus
that dbus-run-session gave it: starts Zerant, reads the accessibility tree,
types a MAC address with xdotool and records the events that the lookup
raises. Prints one JSON object."""
import json
import os
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

zerant, mac = sys.argv[1], sys.argv[2]
result = {"tree": {}, "events": [], "errors": []}

# Accessibility on, as a screen reader turns it on when it starts.
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
              GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
              None, Gio.DBusCallFlags.NONE, 5000, None)


def text_of(acc):
    try:
        text = acc.get_text_iface()
        return text.get_text(0, text.get_character_count()) if text else None
    except Exception:  # the object may be gone
        return None


def on_event(event):
    try:
        source = event.source
        result["events"].append({"type": event.type, "name": source.get_name(),
                                 "role": source.get_role_name(), "text": text_of(source)})
    except Exception as error:
        result["errors"].append(str(error))


listener = Atspi.EventListener.new(on_event)
for kind in ("object:property-change:accessible-value", "object:value-changed",
             "object:text-changed"):
    listener.register(kind)

app = subprocess.Popen([zerant])
loop = GLib.MainLoop()
state = {"tries": 0, "window": None, "waited": 0}


def walk(acc, depth=0):
    node = {"name": acc.get_name(), "role": acc.get_role_name(), "children": []}
    if depth < 8:
        for i in range(acc.get_child_count()):
            child = acc.get_child_at_index(i)
            if child is not None:
                node["children"].append(walk(child, depth + 1))
    return node


def find_window():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        if application is None:
            continue
        for j in range(application.get_child_count()):
            window = application.get_child_at_index(j)
            if window is not None and window.get_name() == "Zerant":
                return window
    return None


def finish():
    print(json.dumps(result))
    subprocess.run(["xdotool", "key", "Escape"])
    try:
        app.wait(timeout=5)
    except subprocess.TimeoutExpired:
        app.terminate()
    loop.quit()
    return False


def wait_for_value():
    state["waited"] += 1
    if any(e["name"] == "IP Address:" and e["text"] == "127.0.0.7" for e in result["events"]) \
            or state["waited"] > 50:
        return finish()
    return True


def step():
    state["tries"] += 1
    window = find_window()
    if window is None:
        if state["tries"] > 75:
            desktop = Atspi.get_desktop(0)
            names = []
            for i in range(desktop.get_child_count()):
                application = desktop.get_child_at_index(i)
                if application is not None:
                    names.append(str(application.get_name()) + ": " + ", ".join(
                        str(application.get_child_at_index(j).get_name())
                        for j in range(application.get_child_count())))
            result["errors"].append("no Zerant window on the accessibility bus; there are: "
                                    + "; ".join(names))
            return finish()
        return True
    result["tree"] = walk(window)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Zerant$", "windowactivate",
                    "--sync"], timeout=10)
    subprocess.run(["xdotool", "type", "--delay", "20", mac])
    subprocess.run(["xdotool", "key", "Return"])
    GLib.timeout_add(100, wait_for_value)
    return False


GLib.timeout_add(200, step)
loop.run()
