"""Serves the page built into a folder with the content types browsers need (application/wasm
above all) and without caching, so a rebuilt page is picked up on reload. The page, its code and
its packed files are sent gzip-compressed to browsers that accept it, as any real host would
(music is compressed already and is sent as it is).

Only the page's own files are served, never a folder's listing: the build folder is also a CMake
tree, whose cache and compile commands name the builder's folders.

usage: python3 web/serve.py FOLDER [PORT] [ADDRESS] [-q] [--isolated] [--cert=FILE --key=FILE]
  -q          no request log
  --isolated  cross-origin isolated pages, whose clocks are precise to microseconds (for
              measurements; a bucket on another origin would then need to allow it)
  --cert, --key  serve over HTTPS with this certificate and its private key (PEM files), as a
              phone needs for offline play, the wake lock and the one-tab lock (see the README)
"""

import gzip
import http.server
import io
import os
import ssl
import threading
import sys
import urllib.parse
from http import HTTPStatus

# What the pages load (index.html, and bench.html when it is built) at the folder's top.
PAGE_FILES = {
    "index.html", "tapline.js", "tapline.wasm",
    "import_worker.js", "tapline_import.js", "tapline_import.wasm",
    "assets.data", "assets.data.js", "sw.js", "phone.js", "manifest.webmanifest",
    "icon-192.png", "icon-512.png",
    "bench.html", "tapline_bench.js", "tapline_bench.wasm",
}
# Folders served with everything in them: the songs downloaded on first play, as a bucket
# would serve them.
PAGE_FOLDERS = {"bucket"}


def page_file(folder, request_path):
    """The file of FOLDER that REQUEST_PATH names, or None when it is not one of the page's."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(request_path).path)
    parts = path.lstrip("/").split("/") if path != "/" else ["index.html"]
    if any(part in ("", ".", "..") or "\0" in part for part in parts):
        return None
    in_folder = len(parts) > 1
    if not (parts[0] in PAGE_FOLDERS if in_folder else parts[0] in PAGE_FILES):
        return None
    # A link may not lead out of the page's part of the folder.
    within = os.path.realpath(os.path.join(folder, parts[0] if in_folder else ""))
    file = os.path.realpath(os.path.join(folder, *parts))
    if os.path.commonpath([within, file]) != within or not os.path.isfile(file):
        return None
    return file


# What is worth compressing: everything but the music.
COMPRESSED_TYPES = (".html", ".js", ".wasm", ".data", ".json", ".webmanifest")
_compressed = {}  # file -> (size, mtime, gzip bytes)
_compressed_lock = threading.Lock()


def gzipped(file):
    """FILE's bytes gzip-compressed, made once per version of the file."""
    stat = os.stat(file)
    with _compressed_lock:
        kept = _compressed.get(file)
        if kept and kept[0] == stat.st_size and kept[1] == stat.st_mtime_ns:
            return kept[2]
    with open(file, "rb") as f:
        body = gzip.compress(f.read(), compresslevel=6, mtime=0)
    with _compressed_lock:
        _compressed[file] = (stat.st_size, stat.st_mtime_ns, body)
    return body


def accepts_gzip(header):
    for part in (header or "").split(","):
        name, _, quality = part.strip().partition(";")
        if name.strip() == "gzip" and quality.strip() not in ("q=0", "q=0.0"):
            return True
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".ogg": "audio/ogg",
        ".html": "text/html; charset=utf-8",
        ".json": "application/json",
        ".webmanifest": "application/manifest+json",
        ".png": "image/png",
    }

    isolated = False
    quiet = False

    def send_head(self):
        file = page_file(self.directory, self.path)
        if file is None:
            self.send_error(HTTPStatus.NOT_FOUND, "Not one of the page's files")
            return None
        compress = file.endswith(COMPRESSED_TYPES)
        try:
            if compress and accepts_gzip(self.headers.get("Accept-Encoding")):
                body = io.BytesIO(gzipped(file))
                size = len(body.getvalue())
                encoding = "gzip"
            else:
                body = open(file, "rb")
                size = os.fstat(body.fileno()).st_size
                encoding = None
        except OSError:
            self.send_error(HTTPStatus.NOT_FOUND, "Not one of the page's files")
            return None
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(file))
        self.send_header("Content-Length", str(size))
        if compress:
            self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        return body

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def make_server(folder, port, address="127.0.0.1", isolated=False, quiet=False):
    """A server of FOLDER's page, not yet serving (port 0 takes a free port)."""

    class FolderHandler(Handler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

    FolderHandler.isolated = isolated
    FolderHandler.quiet = quiet
    return http.server.ThreadingHTTPServer((address, port), FolderHandler)


def option(name):
    """The value of --NAME=VALUE among the arguments, or None."""
    for arg in sys.argv[1:]:
        if arg.startswith(f"--{name}="):
            return arg.split("=", 1)[1]
    return None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("-")]
    if not args:
        sys.exit(__doc__)
    folder = args[0]
    port = int(args[1]) if len(args) > 1 else 8080
    address = args[2] if len(args) > 2 else "127.0.0.1"
    cert, key = option("cert"), option("key")
    if bool(cert) != bool(key):
        sys.exit("serve.py: --cert and --key go together")
    with make_server(folder, port, address, "--isolated" in sys.argv, "-q" in sys.argv) as server:
        scheme = "http"
        if cert:
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            try:
                tls.load_cert_chain(cert, key)
            except (OSError, ssl.SSLError) as error:
                sys.exit(f"serve.py: cannot use the certificate {cert} with the key {key}: {error}")
            server.socket = tls.wrap_socket(server.socket, server_side=True)
            scheme = "https"
        print(f"serving {folder} at {scheme}://{address}:{port}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
