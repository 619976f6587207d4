#!/usr/bin/env python3
"""A stand-in org.freedesktop.Notifications service for the permissions e2e test.

Prints "ready" once it owns the name and "notify <json>" for every Notify call, with the
summary, body and icon it received and whether pixel data came with it. With the argument
"markup" it lists body-markup among its capabilities.
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
</interface></node>"""

markup = "markup" in sys.argv[1:]
count = 0


def on_call(conn, sender, path, iface, method, params, invocation):
    global count
    if method == "GetCapabilities":
        caps = ["body", "body-markup"] if markup else ["body"]
        invocation.return_value(GLib.Variant("(as)", (caps,)))
    elif method == "Notify":
        app, _, icon, summary, body, _, hints, _ = params.unpack()
        count += 1
        print("notify " + json.dumps({"app": app, "icon": icon, "summary": summary, "body": body,
                                      "image": "image-data" in hints}), flush=True)
        invocation.return_value(GLib.Variant("(u)", (count,)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "1", "1.2")))


def on_bus(conn, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    conn.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)


def on_name(conn, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
