"""Writes the page with the sizes of the files it loads before the title, so that its progress
bar can count bytes from the first one (a compressing server does not say how large a file is).

usage: python3 web/page_sizes.py PAGE_IN PAGE_OUT WASM DATA
"""

import os
import sys


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    page_in, page_out, wasm, data = sys.argv[1:]
    with open(page_in, encoding="utf-8") as f:
        page = f.read()
    page = page.replace("@WASM_BYTES@", str(os.path.getsize(wasm)))
    page = page.replace("@DATA_BYTES@", str(os.path.getsize(data)))
    with open(page_out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
