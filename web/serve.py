"""Serves a built page folder with the content types browsers need (application/wasm above
all) and without caching, so a rebuilt page is picked up on reload.

usage: python3 web/serve.py FOLDER [PORT] [ADDRESS] [-q] [--isolated]
  -q          no request log
  --isolated  cross-origin isolated pages, whose clocks are precise to microseconds (for
              measurements; a bucket on another origin would then need to allow it)
"""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".ogg": "audio/ogg",
        ".html": "text/html; charset=utf-8",
        ".json": "application/json",
    }

    isolated = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, format, *args):
        if "-q" not in sys.argv:
            super().log_message(format, *args)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("-")]
    Handler.isolated = "--isolated" in sys.argv
    if not args:
        sys.exit(__doc__)
    folder = args[0]
    port = int(args[1]) if len(args) > 1 else 8080
    address = args[2] if len(args) > 2 else "127.0.0.1"
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer((address, port), handler) as server:
        print(f"serving {folder} at http://{address}:{port}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
