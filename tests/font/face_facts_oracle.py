#!/usr/bin/python3
"""Prints what fontTools finds in a font file's faces, in the form face_facts_posix_test
compares with readFaceFacts: one "<face> <key>\t<value>" line per fact, texts escaped.

    face_facts_oracle.py FONT             the faces of FONT
    face_facts_oracle.py --make DIR       writes DejaVu Sans as DIR/dejavu.woff, .woff2, and
                                          with two variation axes as DIR/axes.ttf
"""
import sys

from fontTools.ttLib import TTCollection, TTFont, newTable

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Unicode subtables by preference: full repertoire first, the Windows platform first.
PREFERRED = [(3, 10), (0, 4), (0, 6), (3, 1), (0, 3), (0, 2), (0, 1), (0, 0)]


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
            .replace("\t", "\\t"))


def family(names, language):
    # Typorin's rule: Windows platform, name ID 1, the last matching record wins.
    found = None
    for record in names:
        if record.platformID == 3 and record.nameID == 1 and record.langID == language:
            found = record
    if found is None:
        return None
    if found.platEncID == 1:
        return found.string.decode("utf_16_be", "replace")
    return found.string.decode("latin-1")


def other(names, name_id):
    windows = [r for r in names if r.nameID == name_id and r.platformID == 3
               and r.platEncID in (0, 1, 10)]
    mac = [r for r in names if r.nameID == name_id and r.platformID == 1 and r.platEncID == 0]
    for group in ([r for r in windows if r.langID == 0x409], windows,
                  [r for r in mac if r.langID == 0], mac):
        if group:
            return group[0].toUnicode()
    return ""


def mapped_ranges(font):
    if "cmap" not in font:
        return ""
    tables = {}
    for table in font["cmap"].tables:
        tables.setdefault((table.platformID, table.platEncID), table)
    chosen = next((tables[key] for key in PREFERRED if key in tables), None)
    if chosen is None:
        return ""
    codes = sorted(code for code, glyph in chosen.cmap.items() if font.getGlyphID(glyph) != 0)
    ranges = []
    for code in codes:
        if ranges and ranges[-1][1] + 1 == code:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])
    return ",".join("%X-%X" % (first, last) for first, last in ranges)


def describe(font, index, out):
    facts = {}
    names = font["name"].names if "name" in font else []
    zh_tw = family(names, 0x404)
    if zh_tw is None:
        zh_tw = family(names, 0xC04)
    for key, value in (("family_zh_cn", family(names, 0x804)), ("family_zh_tw", zh_tw),
                       ("family_ja", family(names, 0x411)), ("family_ko", family(names, 0x412)),
                       ("family_en", family(names, 0x409))):
        facts[key] = value or ""
    for key, name_id in (("full_name", 4), ("postscript_name", 6), ("style", 2), ("version", 5),
                         ("manufacturer", 8), ("designer", 9), ("copyright", 0), ("licence", 13),
                         ("licence_url", 14)):
        facts[key] = other(names, name_id)
    if "OS/2" in font:
        os2 = font["OS/2"]
        facts["vendor"] = str(os2.achVendID).rstrip(" \0")
        facts["fs_type"] = str(os2.fsType)
    else:
        facts["vendor"], facts["fs_type"] = "", "none"
    facts["glyphs"] = str(font["maxp"].numGlyphs)
    axes = font["fvar"].axes if "fvar" in font else []
    facts["axes"] = ";".join("%s %.6f %.6f %.6f" % (a.axisTag, a.minValue, a.defaultValue,
                                                   a.maxValue) for a in axes)
    facts["mapped"] = mapped_ranges(font)
    for key in sorted(facts):
        out.write("%d %s\t%s\n" % (index, key, escaped(facts[key])))


def make(folder):
    for flavor in ("woff", "woff2"):
        font = TTFont(DEJAVU)
        font.flavor = flavor
        font.save("%s/dejavu.%s" % (folder, flavor))
    font = TTFont(DEJAVU)
    fvar = newTable("fvar")
    fvar.axes, fvar.instances = [], []
    from fontTools.ttLib.tables._f_v_a_r import Axis
    for axis_tag, low, default, high in (("wght", 100, 400, 900), ("wdth", 62.5, 100, 112.5),
                                         ("slnt", -12.25, 0, 0)):
        axis = Axis()
        axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue = axis_tag, low, default, high
        axis.axisNameID = 256
        fvar.axes.append(axis)
    font["fvar"] = fvar
    font.save("%s/axes.ttf" % folder)


def main():
    if sys.argv[1] == "--make":
        make(sys.argv[2])
        return
    path = sys.argv[1]
    with open(path, "rb") as f:
        collection = f.read(4) == b"ttcf"
    fonts = TTCollection(path, lazy=True).fonts if collection else [TTFont(path, lazy=True)]
    for index, font in enumerate(fonts):
        describe(font, index, sys.stdout)


main()
