"""Writes the page's files that name what a build holds: the page with the sizes of the files it
loads before the title (its progress bar counts bytes from the first one, and a compressing
server does not say how large a file is), and the service worker with the build's version (a
new version is what makes browsers take a new build).

usage: python3 web/stamp_page.py SOURCE_FOLDER OUT_FOLDER
  reads OUT_FOLDER's tapline.wasm, tapline.js, assets.data and assets.data.js, and SOURCE_FOLDER's
  index.html and sw.js; writes OUT_FOLDER's index.html and sw.js
"""

import hashlib
import os
import sys

BUILT = ["tapline.wasm", "tapline.js", "assets.data", "assets.data.js"]
SOURCES = ["index.html", "sw.js", "phone.js", "manifest.webmanifest"]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = sys.argv[1:]
    version = hashlib.sha256()
    for name in BUILT:
        with open(os.path.join(out, name), "rb") as f:
            version.update(f.read())
    for name in SOURCES:
        with open(os.path.join(source, name), "rb") as f:
            version.update(f.read())
    stamps = {
        "@WASM_BYTES@": str(os.path.getsize(os.path.join(out, "tapline.wasm"))),
        "@DATA_BYTES@": str(os.path.getsize(os.path.join(out, "assets.data"))),
        "@BUILD_VERSION@": version.hexdigest()[:16],
    }
    for name in ["index.html", "sw.js"]:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        for key, value in stamps.items():
            text = text.replace(key, value)
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
