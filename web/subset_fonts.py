"""Cuts the game's fonts down to the characters it can show: printable ASCII and Latin-1, and
every character of the game's texts (the localisation sheet, song titles, texts in the scenes'
code). The browser downloads these instead of a 19 MB font collection.

usage: python3 web/subset_fonts.py OUT_DIR KOREAN_TTC LATIN_TTF SOURCE_ROOT...
"""

import pathlib
import subprocess
import sys

TEXT_SUFFIXES = {".json", ".cpp", ".h", ".android"}
# Noto Sans CJK's collection holds JP, KR, SC, TC and HK faces; the game needs the Korean one.
KOREAN_FACE = "1"


def characters(roots):
    found = set(chr(c) for c in range(0x20, 0x7F)) | set(chr(c) for c in range(0xA0, 0x100))
    for root in roots:
        for path in pathlib.Path(root).rglob("*"):
            if path.suffix in TEXT_SUFFIXES and path.is_file():
                found |= set(path.read_text(encoding="utf-8", errors="ignore"))
    return "".join(sorted(c for c in found if c.isprintable()))


def subset(font, out, text_file, extra):
    subprocess.run(["pyftsubset", font, f"--text-file={text_file}", f"--output-file={out}",
                    "--layout-features=*", "--no-hinting", "--desubroutinize",
                    "--drop-tables+=FFTM", *extra],
                   check=True)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    out_dir = pathlib.Path(sys.argv[1])
    korean, latin, roots = sys.argv[2], sys.argv[3], sys.argv[4:]
    out_dir.mkdir(parents=True, exist_ok=True)
    text_file = out_dir / "characters.txt"
    text_file.write_text(characters(roots), encoding="utf-8")
    subset(korean, out_dir / "korean.otf", text_file, [f"--font-number={KOREAN_FACE}"])
    subset(latin, out_dir / "latin.ttf", text_file, [])


if __name__ == "__main__":
    main()
