#!/usr/bin/env python3
"""Loopback update server for the updater tests.

Usage: server.py --root DIR [--cert FILE --key FILE] [--port N]
Binds 127.0.0.1 on port N (default: a free port) and prints "PORT <n>" once it listens. Without a
certificate it speaks plain HTTP. Each request is appended as "METHOD PATH" to
DIR/requests.log. DIR/routes.json (re-read on every request) maps a path to a route:

  status         answer status (200)
  file / body    body from a file in DIR, or a literal text
  location       Location header (for redirects)
  headers        further headers, name to value (CORS for the app's pages)
  chunked        send with Transfer-Encoding: chunked, no length
  content_length announced length instead of the real one
  truncate       send only this many body bytes, then close
  chunk_size     write the body in pieces of this size
  delay_ms       wait before answering
  chunk_delay_ms wait between pieces
  silent         read the request and never answer
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading
import time

LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, fmt, *args):
        pass

    def _route(self):
        try:
            with open(os.path.join(self.root, "routes.json"), encoding="utf-8") as f:
                routes = json.load(f)
        except FileNotFoundError:
            routes = {}
        return routes.get(self.path.split("?", 1)[0])

    def _write_chunk(self, data, chunked):
        if chunked:
            self.wfile.write(b"%x\r\n" % len(data) + data + b"\r\n")
        else:
            self.wfile.write(data)
        self.wfile.flush()

    def do_GET(self):
        with LOG_LOCK:
            with open(os.path.join(self.root, "requests.log"), "a", encoding="utf-8") as log:
                log.write(f"{self.command} {self.path}\n")
        route = self._route()
        if route is None:
            route = {"status": 404, "body": "not found"}
        if route.get("silent"):
            time.sleep(120)
            return
        time.sleep(route.get("delay_ms", 0) / 1000)
        if "file" in route:
            with open(os.path.join(self.root, route["file"]), "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode()
        chunked = bool(route.get("chunked"))
        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(route.get("content_length", len(body))))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if "truncate" in route:
            body = body[: route["truncate"]]
        size = route.get("chunk_size") or max(len(body), 1)
        pause = route.get("chunk_delay_ms", 0) / 1000
        try:
            for at in range(0, len(body), size):
                if at and pause:
                    time.sleep(pause)
                self._write_chunk(body[at : at + size], chunked)
            if chunked and "truncate" not in route:
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def exit_with_parent():
    # A test that crashes must not leave its server behind.
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    Handler.root = args.root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        # The handshake happens in the handler's thread, so a stalled client blocks nobody.
        server.socket = ctx.wrap_socket(
            server.socket, server_side=True, do_handshake_on_connect=False
        )
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
