#!/usr/bin/python3
"""Remakes the text fonts in assets/fonts, cut down with fontTools (package
python3-fonttools) to what the game shows.

DejaVu Sans and its bold (package fonts-dejavu-core, licence beside them) keep
whole scripts, not only the catalogues' letters, because players type level
names: Latin with every extension, Greek, Cyrillic, punctuation and symbols.
Their hinting and kerning stay, so text draws exactly as with the full font.

Chinese, Japanese and Korean are Debian's Noto Sans CJK (package
fonts-noto-cjk, SIL Open Font Licence) cut to the letters of their own
catalogue, the other languages' names for the settings page, and printable
ASCII. Run after a catalogue changes:

    apt-get install fonts-dejavu-core fonts-noto-cjk python3-fonttools && scripts/make_fonts.py [dejavu | cjk]

The same package gives the same bytes (no time stamp is written).
"""
import glob
import os
import re
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOTO = "/usr/share/fonts/opentype/noto"
DEJAVU = "/usr/share/fonts/truetype/dejavu"
# Basic Latin to Cyrillic Supplement (with Greek and IPA), Latin Extended
# Additional (Vietnamese), punctuation to Miscellaneous Symbols and Arrows, and
# the replacement character.
DEJAVU_RANGES = [(0x0000, 0x052F), (0x1E00, 0x1EFF), (0x2000, 0x2BFF), (0xFFFD, 0xFFFD)]
LATIN_CODES = ["es", "fr", "de", "pt_BR", "it", "ru"]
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


def make_dejavu():
    wanted = [c for lo, hi in DEJAVU_RANGES for c in range(lo, hi + 1)]
    shown = {c for c in "".join(catalogue_text(code) for code in LATIN_CODES) + LANGUAGE_NAMES if ord(c) < 0x3000}
    for name in ("DejaVuSans", "DejaVuSans-Bold"):
        font = TTFont(os.path.join(DEJAVU, name + ".ttf"), recalcTimestamp=False)
        opts = subset.Options()
        opts.layout_features = ["*"]
        opts.legacy_kern = True  # SDL_ttf kerns from the old table
        opts.hinting = True
        opts.name_IDs = ["*"]
        opts.name_languages = ["*"]
        opts.notdef_outline = True
        opts.glyph_names = False
        opts.drop_tables += ["FFTM"]
        sub = subset.Subsetter(opts)
        sub.populate(unicodes=wanted)
        sub.subset(font)
        missing = sorted(c for c in shown if ord(c) > 0x20 and ord(c) not in font.getBestCmap())
        if missing:
            sys.exit("%s lacks letters the catalogues show: %s" % (name, "".join(missing)))
        out = os.path.join(ROOT, "assets/fonts/%s.ttf" % name)
        font.save(out)
        print("%s: %d glyphs, %d bytes" % (os.path.relpath(out, ROOT), len(font.getGlyphOrder()), os.path.getsize(out)))


def make_cjk():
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
            font.recalcTimestamp = False
            font.save(out)
            print("%s: %d letters, %d bytes" % (os.path.relpath(out, ROOT), len(letters), os.path.getsize(out)))


def main(args):
    which = args[0] if args else "all"
    if which not in ("all", "dejavu", "cjk"):
        sys.exit("usage: scripts/make_fonts.py [dejavu | cjk]")
    if which in ("all", "dejavu"):
        make_dejavu()
    if which in ("all", "cjk"):
        make_cjk()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
