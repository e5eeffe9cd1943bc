#!/usr/bin/env python3
"""Shop icons of the block skins: a lone wall tile wearing its surface, made
from the skin's own pictures so a redrawn skin gets a matching icon.
Run from the repository root: python3 scripts/make_shop_icons.py"""
import json, re, pathlib

ASSETS = pathlib.Path("assets")

def inner(svg_text, prefix):
    body = re.sub(r"^<svg[^>]*>", "", svg_text.strip()).rsplit("</svg>", 1)[0]
    # Gradient ids stay unique once two pictures share a file.
    return re.sub(r'(id="|url\(#)([^")]+)', lambda m: m.group(1) + prefix + m.group(2), body)

art = json.loads((ASSETS / "skins.json").read_text())
for skin in art["blockSkins"]:
    tile = (ASSETS / skin["listBody13"][0]).read_text()
    top = (ASSETS / skin["TopMid"]).read_text()
    # The surface sits on the tile's top edge as in a level (13 units of 64, 0.45 cell up).
    out = ('<svg xmlns="http://www.w3.org/2000/svg" width="72" height="80" viewBox="-4 -12 72 80">\n'
           f'<g>{inner(tile, "t")}</g>\n<g transform="translate(0,-6.5)">{inner(top, "s")}</g>\n</svg>\n')
    path = ASSETS / "Sprites" / "blocks" / skin["name"] / "shop_icon.svg"
    path.write_text(out)
    print(path)
