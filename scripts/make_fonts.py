#!/usr/bin/python3
"""Remakes the Chinese, Japanese and Korean text fonts in assets/fonts.

Each is Debian's Noto Sans CJK (package fonts-noto-cjk, SIL Open Font
Licence) cut down with fontTools (package python3-fonttools) to the letters
the game shows: those of its own catalogue, the other languages' names for the
settings page, and printable ASCII. Run after a catalogue changes:

    apt-get install fonts-noto-cjk python3-fonttools && scripts/make_fonts.py
"""
import glob
import os
import re
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, newTable

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOTO = "/usr/share/fonts/opentype/noto"
# Our language code, the collection's face, the file name we ship.
FACES = [("ja", "Noto Sans CJK JP", "NotoSansCJKjp"), ("zh_CN", "Noto Sans CJK SC", "NotoSansCJKsc"),
         ("ko", "Noto Sans CJK KR", "NotoSansCJKkr")]
# Shown in every language: the language names of the settings page.
LANGUAGE_NAMES = "English Español Français Deutsch Português (Brasil) Italiano Русский 日本語 简体中文 한국어"


def catalogue_text(code):
    text = []
    for line in open(os.path.join(ROOT, "assets/lang/%s.po" % code), encoding="utf-8"):
        m = re.match(r'\s*(?:msgstr(?:\[\d\])?\s+)?"(.*)"\s*$', line)
        if m and not line.lstrip().startswith("msgid"):
            text.append(m.group(1))
    return "".join(text)


def to_truetype(font):
    """CFF outlines to quadratic TrueType ones (fontTools' otf2ttf recipe)."""
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = {}
    for name in glyph_order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf[name] = pen.glyph()
    font["loca"] = newTable("loca")
    font["glyf"] = glyf
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.maxComponentDepth = 0
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order
    font["head"].glyphDataFormat = 0
    font["head"].indexToLocFormat = 0
    font.sfntVersion = "\0\1\0\0"


def main():
    for code, face, name in FACES:
        letters = set(catalogue_text(code) + LANGUAGE_NAMES)
        letters |= {chr(c) for c in range(0x20, 0x7F)} | set("…×・、。「」！？（）：ー～")
        for weight, suffix in (("Regular", ""), ("Bold", "-Bold")):
            coll = TTCollection(os.path.join(NOTO, "NotoSansCJK-%s.ttc" % weight))
            font = next(f for f in coll.fonts if f["name"].getDebugName(1) == face)
            opts = subset.Options()
            opts.layout_features = ["kern", "palt", "vert", "locl"]
            opts.name_IDs = ["*"]
            opts.notdef_outline = True
            opts.hinting = False  # FreeType's own hinting is as good at these sizes
            sub = subset.Subsetter(opts)
            sub.populate(unicodes=[ord(c) for c in letters])
            sub.subset(font)
            to_truetype(font)
            out = os.path.join(ROOT, "assets/fonts/%s-Wriggle%s.ttf" % (name, suffix))
            font.save(out)
            print("%s: %d letters, %d bytes" % (os.path.relpath(out, ROOT), len(letters), os.path.getsize(out)))


if __name__ == "__main__":
    sys.exit(main())
