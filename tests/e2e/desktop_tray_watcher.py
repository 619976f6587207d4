#!/usr/bin/env python3
"""A stand-in status-notifier tray on the session bus for the desktop e2e tests.

Owns org.kde.StatusNotifierWatcher, prints "ready" once it does and "registered <bus> <path>"
for every item. Reads commands on stdin: "click <label>" activates the item's menu entry with
that label through its exported menu and prints "clicked <label>" (or "error <text>");
"middle" sends the item a middle click (SecondaryActivate) and prints "clicked middle".
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

items = []  # (bus name, object path)
bus = None


def say(line):
    print(line, flush=True)


def on_call(conn, sender, path, iface, method, params, inv):
    if method == "RegisterStatusNotifierItem":
        arg = params.unpack()[0]
        item = (sender, arg) if arg.startswith("/") else (arg, "/StatusNotifierItem")
        items.append(item)
        say(f"registered {item[0]} {item[1]}")
        conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                         "StatusNotifierItemRegistered", GLib.Variant("(s)", (item[0] + item[1],)))
    inv.return_value(None)


def on_get(conn, sender, path, iface, prop):
    if prop == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [b + p for b, p in items])
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def find_id(layout, label):
    ident, props, children = layout
    if props.get("label") == label:
        return ident
    for child in children:
        found = find_id(child, label)
        if found is not None:
            return found
    return None


def click(label):
    if not items:
        return say("error no item")
    name, path = items[-1]
    menu = bus.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
                         None, 0, 5000, None).unpack()[0]
    _, layout = bus.call_sync(name, menu, "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), None, 0, 5000, None).unpack()
    ident = find_id(layout, label)
    if ident is None:
        return say(f"error no entry {label}")
    # Sent as a tray host does, expecting no answer: an entry such as "Quit" ends the
    # program before it could reply.
    msg = Gio.DBusMessage.new_method_call(name, menu, "com.canonical.dbusmenu", "Event")
    msg.set_body(GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("i", 0), 0)))
    msg.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    bus.send_message(msg, Gio.DBusSendMessageFlags.NONE)
    bus.flush_sync(None)
    say(f"clicked {label}")


def middle_click():
    if not items:
        return say("error no item")
    name, path = items[-1]
    bus.call_sync(name, path, "org.kde.StatusNotifierItem", "SecondaryActivate",
                  GLib.Variant("(ii)", (0, 0)), None, 0, 5000, None)
    say("clicked middle")


def on_stdin(channel, cond):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    cmd, _, arg = line.strip().partition(" ")
    try:
        if cmd == "click":
            click(arg)
        elif cmd == "middle":
            middle_click()
    except GLib.Error as e:
        say(f"error {e.message}")
    return True


def main():
    global bus, loop
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: say("ready"), lambda *a: say("lost"))
    loop = GLib.MainLoop()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_stdin)
    loop.run()


if __name__ == "__main__":
    main()
