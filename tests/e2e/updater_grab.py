#!/usr/bin/env python3
"""Prints the pixels of one window (argv: X window id) as a binary PPM on standard output."""
import ctypes
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("rest", ctypes.c_byte * 256)]


x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("no display")
win = int(sys.argv[1], 0)
attrs = Attributes()
if not x.XGetWindowAttributes(dpy, win, ctypes.byref(attrs)):
    sys.exit("no such window")
w, h = attrs.width, attrs.height
ZPIXMAP = 2
image = x.XGetImage(dpy, win, 0, 0, w, h, 0xFFFFFFFF, ZPIXMAP)
if not image:
    sys.exit("XGetImage failed")
out = bytearray()
for row in range(h):
    for col in range(w):
        p = x.XGetPixel(image, col, row)  # a 24-bit true-colour screen: 0xRRGGBB
        out += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(out))
