#!/usr/bin/env python3
"""Holds a passive grab of one key (argv: keysym name, modifier mask) on the root window, as
another program would; prints "grabbed" and keeps it until stdin closes."""
import ctypes
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                       ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("no display")
code = x.XKeysymToKeycode(dpy, x.XStringToKeysym(sys.argv[1].encode()))
x.XGrabKey(dpy, code, int(sys.argv[2]), x.XDefaultRootWindow(dpy), 0, 1, 1)
x.XSync(dpy, 0)
print("grabbed", flush=True)
sys.stdin.read()
