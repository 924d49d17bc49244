#!/usr/bin/python3
"""typorin-catalog's fonts.csv against fontTools and Unihan as the oracle.

  table_against_fonttools.py TYPORIN_CATALOG

Catalogues real fonts (DejaVu Sans, LXGW WenKai, WenQuanYi Zen Hei's three-face .ttc, and a
WOFF 2.0 and a WOFF 1.0 made from DejaVu Sans by fontTools) and checks every face's row: family
names per language (name ID 1, Windows platform), glyph count, format, and the coverage counts
computed here from the face's cmap and Unihan's kGB0, kTGH and kBigFive.
"""
import bz2
import csv
import glob
import io
import os
import shutil
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTCollection, TTFont

FONTS = "/usr/share/fonts/truetype"
LANGUAGES = {"family_zh_cn": (0x0804,), "family_zh_tw": (0x0404, 0x0C04), "family_ja": (0x0411,),
             "family_ko": (0x0412,), "family_en": (0x0409,)}


def unihan(field):
    found = {}
    for name in glob.glob("/usr/share/unicode/Unihan_*.txt.bz2"):
        with bz2.open(name, "rt", encoding="utf-8") as lines:
            for line in lines:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 3 and parts[1] == field:
                    found[int(parts[0][2:], 16)] = parts[2]
    return found


def family(font, languages):
    """Name ID 1 of the Windows platform for the first language that has one, in the order
    Typorin reads them (zh-TW before zh-HK); the last matching record wins."""
    for language in languages:
        value = ""
        for record in font["name"].names:
            if record.platformID == 3 and record.nameID == 1 and record.langID == language:
                value = record.toUnicode()
        if value:
            return value
    return ""


def main():
    program = sys.argv[1]
    gb2312 = set(unihan("kGB0"))
    tgh = unihan("kTGH")
    tgh8105 = set(tgh)
    tgh3500 = {p for p, v in tgh.items() if int(v.split(":")[1]) <= 3500}
    big5 = set(unihan("kBigFive"))
    failures = 0
    work = tempfile.mkdtemp(prefix="catalog-oracle-")
    try:
        root = os.path.join(work, "fonts")
        os.makedirs(root)
        shutil.copy(os.path.join(FONTS, "dejavu", "DejaVuSans.ttf"), root)
        shutil.copy(os.path.join(FONTS, "lxgw-wenkai", "LXGWWenKai-Regular.ttf"), root)
        shutil.copy(os.path.join(FONTS, "wqy", "wqy-zenhei.ttc"), root)
        for flavor, name in (("woff2", "DejaVuSans.woff2"), ("woff", "DejaVuSans.WOFF")):
            font = TTFont(os.path.join(FONTS, "dejavu", "DejaVuSans.ttf"))
            font.flavor = flavor
            font.save(os.path.join(root, name))
        run = subprocess.run([program, root], capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if run.returncode != 0:
            print("typorin-catalog failed:", run.stderr)
            return 1
        with open(os.path.join(root, "字体目录", "fonts.csv"), encoding="utf-8-sig", newline="") as f:
            rows = {(r["path"], r["face"]): r for r in csv.DictReader(f)}
        expected_formats = {"DejaVuSans.ttf": "TTF", "LXGWWenKai-Regular.ttf": "TTF",
                            "wqy-zenhei.ttc": "TTC", "DejaVuSans.woff2": "WOFF2",
                            "DejaVuSans.WOFF": "WOFF"}
        checked = 0
        for name, form in expected_formats.items():
            path = os.path.join(root, name)
            fonts = TTCollection(path).fonts if form == "TTC" else [TTFont(path)]
            for index, font in enumerate(fonts):
                row = rows.get((name, str(index)))
                if row is None:
                    print("FAIL no row for %s face %d" % (name, index))
                    failures += 1
                    continue
                mapped = {p for p, g in font.getBestCmap().items() if g != ".notdef"}
                want = {
                    "format": form,
                    "glyphs": str(font["maxp"].numGlyphs),
                    "gb2312": str(len(mapped & gb2312)),
                    "tgh8105": str(len(mapped & tgh8105)),
                    "tgh3500": str(len(mapped & tgh3500)),
                    "big5": str(len(mapped & big5)),
                    "cjk_unified": str(len([p for p in mapped if 0x4E00 <= p <= 0x9FFF])),
                    "size": str(os.path.getsize(path)),
                }
                for column, languages in LANGUAGES.items():
                    want[column] = family(font, languages)
                for column, value in want.items():
                    checked += 1
                    if row[column] != value:
                        print("FAIL %s face %d %s: %r, fontTools/Unihan say %r" % (name, index, column, row[column], value))
                        failures += 1
        print("%d values of %d faces checked, %d differ" % (checked, len(rows), failures))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
