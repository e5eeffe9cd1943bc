#!/usr/bin/env python3
"""Writes every picture of the game as SVG from the parameters below.

Run from anywhere:  python3 scripts/make_art.py
The output is deterministic: change a palette here, run it, commit the SVGs.
Limits of the SVG renderer we ship with: no <style>, filters, clipPath or
<text>; gradients in userSpaceOnUse coordinates only.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
SPR = os.path.join(ROOT, "Sprites")
OUT = "#2B2B3A"   # outline of everything
SW = 3            # outline width

# Okabe-Ito, plus neutrals.
ORANGE, SKY, BGREEN, YELLOW, BLUE, VERM, RPURP = "#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00", "#CC79A7"
WHITE, STEEL, STEEL_D, ROCK, ROCK_D = "#FFFFFF", "#D9DEE8", "#8E97AB", "#A59C94", "#6F675F"
TOXIC, TOXIC_D, TOXIC_L = "#A23FB5", "#6E1F80", "#E08BEA"

written = []


def write(rel, body, vb=(0, 0, 64, 64)):
    path = os.path.join(SPR, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    x, y, w, h = vb
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="%g %g %g %g">\n%s\n</svg>\n'
           % (w, h, x, y, w, h, body))
    with open(path, "w") as f:
        f.write(svg)
    written.append("Sprites/" + rel)


_gid = [0]


def lin(stops, x1, y1, x2, y2):
    """A linear gradient definition and its url."""
    _gid[0] += 1
    gid = "g%d" % _gid[0]
    s = "".join('<stop offset="%g" stop-color="%s"%s/>' % (o, c, (' stop-opacity="%g"' % a) if a != 1 else "")
                for o, c, a in [(t[0], t[1], t[2] if len(t) > 2 else 1) for t in stops])
    return ('<defs><linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%g" y1="%g" x2="%g" y2="%g">%s'
            '</linearGradient></defs>' % (gid, x1, y1, x2, y2, s)), "url(#%s)" % gid


def rad(stops, cx, cy, r, fx=None, fy=None):
    _gid[0] += 1
    gid = "g%d" % _gid[0]
    s = "".join('<stop offset="%g" stop-color="%s"%s/>' % (o, c, (' stop-opacity="%g"' % a) if a != 1 else "")
                for o, c, a in [(t[0], t[1], t[2] if len(t) > 2 else 1) for t in stops])
    return ('<defs><radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%g" cy="%g" r="%g" fx="%g" fy="%g">%s'
            '</radialGradient></defs>' % (gid, cx, cy, r, fx if fx is not None else cx, fy if fy is not None else cy, s)), \
        "url(#%s)" % gid


def mix(a, b, t):
    pa = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    pb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02X%02X%02X" % tuple(int(round(pa[i] + (pb[i] - pa[i]) * t)) for i in range(3))


def light(c, t=0.45):
    return mix(c, "#FFFFFF", t)


def dark(c, t=0.35):
    return mix(c, "#000000", t)


def rot(body, deg, cx=32, cy=32):
    return '<g transform="rotate(%g %g %g)">%s</g>' % (deg, cx, cy, body) if deg else body


def ball(cx, cy, r, base, hi=True):
    d, f = rad([(0, light(base, 0.5)), (0.55, base), (1, dark(base, 0.25))], cx, cy, r * 1.25, cx - r * 0.45, cy - r * 0.45)
    s = d + '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="%g"/>' % (cx, cy, r, f, OUT, SW)
    if hi:
        s += '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="#FFFFFF" fill-opacity="0.55" transform="rotate(-35 %g %g)"/>' % (
            cx - r * 0.4, cy - r * 0.45, r * 0.28, r * 0.16, cx - r * 0.4, cy - r * 0.45)
    return s


def bolt(x, y, r=2.6):
    return '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="1.2"/>' % (x, y, r, STEEL, OUT)


def plate(x, y, w, h, base, rx=6):
    d, f = lin([(0, light(base, 0.35)), (1, dark(base, 0.25))], x, y, x + w * 0.4, y + h)
    return d + '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="%g"/>' % (
        x, y, w, h, rx, f, OUT, SW)


# ---------------------------------------------------------------- glyphs
def glyph(kind, cx, cy, r, fill, stroke=OUT):
    if kind == "ring":
        return ('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>'
                '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>') % (
            cx, cy, r, stroke, r * 0.55 + 2, cx, cy, r, fill, r * 0.55)
    if kind == "diamond":
        pts = "%g,%g %g,%g %g,%g %g,%g" % (cx, cy - r * 1.2, cx + r * 1.2, cy, cx, cy + r * 1.2, cx - r * 1.2, cy)
        return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>' % (pts, fill, stroke)
    if kind == "circle":
        return '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="2.2"/>' % (cx, cy, r, fill, stroke)
    if kind == "triangle":
        pts = "%g,%g %g,%g %g,%g" % (cx, cy - r * 1.1, cx + r * 1.1, cy + r * 0.8, cx - r * 1.1, cy + r * 0.8)
        return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>' % (pts, fill, stroke)
    if kind == "square":
        return '<rect x="%g" y="%g" width="%g" height="%g" rx="1.5" fill="%s" stroke="%s" stroke-width="2.2"/>' % (
            cx - r * 0.9, cy - r * 0.9, r * 1.8, r * 1.8, fill, stroke)
    if kind == "star":
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = r * 1.2 if i % 2 == 0 else r * 0.5
            pts.append("%.2f,%.2f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
        return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % (" ".join(pts), fill, stroke)
    raise ValueError(kind)


DIRS = ["up", "down", "left", "right"]
# Rotation (SVG degrees, clockwise) taking a picture drawn for "up" to each direction.
ROT_FROM_UP = {"up": 0, "right": 90, "down": 180, "left": 270}


# ---------------------------------------------------------------- objects
def objects():
    # Rock: a round, heavy boulder.
    d, f = rad([(0, "#D4CCC4"), (0.6, ROCK), (1, ROCK_D)], 26, 24, 36, 22, 20)
    write("objects/rock.svg", d +
          '<path d="M10 44 C6 30 14 12 30 10 C46 8 58 20 56 36 C55 50 44 57 30 56 C18 56 12 52 10 44 Z" fill="%s" stroke="%s" stroke-width="%g"/>' % (f, OUT, SW) +
          '<path d="M20 40 Q26 44 34 41 M38 24 Q44 28 43 34" fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-opacity="0.6"/>' % ROCK_D +
          '<ellipse cx="24" cy="20" rx="7" ry="4" fill="#FFFFFF" fill-opacity="0.45" transform="rotate(-25 24 20)"/>')

    # Bomb: a dark round bomb with a lit fuse and a warning band.
    write("objects/bomb.svg",
          '<path d="M40 14 Q46 6 52 8" fill="none" stroke="#7A5A3A" stroke-width="3.5" stroke-linecap="round"/>' +
          glyph("star", 53, 8, 4.5, YELLOW) +
          '<rect x="34" y="12" width="10" height="8" rx="2" fill="%s" stroke="%s" stroke-width="2.4" transform="rotate(30 39 16)"/>' % (STEEL_D, OUT) +
          ball(30, 37, 21, "#3A3D52") +
          '<path d="M14 41 Q30 49 46 41" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % VERM +
          '<path d="M27 27 L33 27 L30 35 Z" fill="%s"/><circle cx="30" cy="38" r="1.8" fill="%s"/>' % (YELLOW, YELLOW))

    # Remote trigger: a square plunger box, handle up, lightning glyph.
    write("objects/bomb_remote.svg",
          '<rect x="29" y="6" width="6" height="18" fill="%s" stroke="%s" stroke-width="2.4"/>' % (STEEL_D, OUT) +
          '<rect x="18" y="4" width="28" height="7" rx="3.5" fill="%s" stroke="%s" stroke-width="2.6"/>' % (VERM, OUT) +
          plate(10, 24, 44, 32, VERM, 6) + bolt(15, 29) + bolt(49, 29) + bolt(15, 51) + bolt(49, 51) +
          '<path d="M35 29 L25 42 L32 42 L29 52 L40 37 L33 37 Z" fill="%s" stroke="%s" stroke-width="1.8" stroke-linejoin="round"/>' % (YELLOW, OUT))

    # Apple: round and red-orange (vermillion), brown stem, no green leaf.
    write("objects/apple.svg",
          '<path d="M32 18 Q31 10 36 6" fill="none" stroke="#6B4226" stroke-width="4" stroke-linecap="round"/>' +
          '<path d="M34 12 Q44 6 50 12 Q42 18 34 12 Z" fill="%s" stroke="%s" stroke-width="2.2"/>' % (ORANGE, OUT) +
          (lambda g: g[0] + '<path d="M32 19 C22 12 8 18 9 34 C10 50 22 60 32 56 C42 60 54 50 55 34 C56 18 42 12 32 19 Z" fill="%s" stroke="%s" stroke-width="%g"/>' % (g[1], OUT, SW))(
              rad([(0, "#FF9A66"), (0.55, VERM), (1, "#8F3A00")], 24, 28, 34, 20, 24)) +
          '<ellipse cx="20" cy="28" rx="5" ry="8" fill="#FFFFFF" fill-opacity="0.5" transform="rotate(20 20 28)"/>')

    # VIP apple: golden, with a crown and a sparkle.
    write("objects/apple_vip.svg",
          (lambda g: g[0] + '<path d="M32 24 C22 17 8 23 9 38 C10 53 22 62 32 58 C42 62 54 53 55 38 C56 23 42 17 32 24 Z" fill="%s" stroke="%s" stroke-width="%g"/>' % (g[1], OUT, SW))(
              rad([(0, "#FFF7B0"), (0.5, YELLOW), (1, ORANGE)], 24, 32, 34, 20, 28)) +
          '<ellipse cx="20" cy="33" rx="5" ry="8" fill="#FFFFFF" fill-opacity="0.6" transform="rotate(20 20 33)"/>' +
          '<path d="M18 22 L16 6 L25 14 L32 3 L39 14 L48 6 L46 22 Z" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>' % (ORANGE, OUT) +
          '<circle cx="32" cy="15" r="2.6" fill="%s" stroke="%s" stroke-width="1.2"/>' % (VERM, OUT) +
          glyph("star", 50, 44, 4, WHITE))

    # Exit portal: a golden arch with a blue swirl and a flag (80 x 80 overhang).
    g1 = rad([(0, "#FFFFFF"), (0.35, SKY), (1, BLUE)], 40, 44, 24)
    swirl = "".join('<path d="M40 44 m%g 0 a%g %g 0 0 1 %g 0" fill="none" stroke="#FFFFFF" stroke-opacity="%g" stroke-width="3" stroke-linecap="round" transform="rotate(%d 40 44)"/>'
                    % (-r, r, r, 2 * r, 0.8 - i * 0.15, i * 70) for i, r in enumerate([6, 11, 16, 20]))
    write("objects/portal.svg", g1[0] +
          '<path d="M14 70 L14 40 A26 26 0 0 1 66 40 L66 70 Z" fill="%s" stroke="%s" stroke-width="%g"/>' % (ORANGE, OUT, SW + 1) +
          '<path d="M21 70 L21 42 A19 19 0 0 1 59 42 L59 70 Z" fill="%s" stroke="%s" stroke-width="2"/>' % (g1[1], OUT) + swirl +
          '<rect x="10" y="66" width="60" height="8" rx="3" fill="%s" stroke="%s" stroke-width="2.4"/>' % (dark(ORANGE, 0.2), OUT) +
          '<path d="M40 14 L40 2" stroke="%s" stroke-width="2.4"/><path d="M40 2 L52 6 L40 10 Z" fill="%s" stroke="%s" stroke-width="2"/>' % (OUT, VERM, OUT) +
          glyph("star", 24, 24, 3, YELLOW) + glyph("star", 58, 28, 2.5, YELLOW), vb=(0, 0, 80, 80))

    # Spikes: saw teeth on a base plate; named by the side the base sits on.
    teeth = ""
    for i in range(4):
        x0 = 4 + i * 14
        teeth += '<path d="M%g 52 L%g 20 L%g 52 Z" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>' % (x0, x0 + 7, x0 + 14, "URL", OUT)
        teeth += '<path d="M%g 50 L%g 24 L%g 50 Z" fill="#FFFFFF" fill-opacity="0.55"/>' % (x0 + 2.5, x0 + 7, x0 + 6)
    d, f = lin([(0, "#FFFFFF"), (1, STEEL_D)], 0, 20, 0, 52)
    spike = d + teeth.replace("URL", f) + \
        '<rect x="1" y="50" width="62" height="10" rx="3" fill="%s" stroke="%s" stroke-width="%g"/>' % (VERM, OUT, SW) + \
        ''.join('<path d="M%g 51 L%g 59" stroke="%s" stroke-width="3"/>' % (x, x - 5, YELLOW) for x in (12, 24, 36, 48, 60))
    for side in DIRS:
        # Drawn for a floor ("down": teeth up); turned for the other sides.
        deg = {"down": 0, "up": 180, "left": 90, "right": 270}[side]
        write("objects/spike_%s.svg" % side, rot(spike, deg))

    # Toxic water: magenta liquid that bubbles; four frames of its surface.
    for fr in range(4):
        ph = fr * math.pi / 2
        pts = ["M0 64 L0 %g" % (16 + 2.5 * math.sin(ph))]
        for i in range(1, 17):
            x = i * 4
            pts.append("L%g %.2f" % (x, 16 + 2.5 * math.sin(ph + x / 64 * 2 * math.pi * 2)))
        pts.append("L64 64 Z")
        d, f = lin([(0, TOXIC_L), (0.25, TOXIC), (1, TOXIC_D)], 0, 14, 0, 64)
        bub = ""
        for bx, by0, br in ((14, 50, 3.2), (34, 56, 4.2), (50, 44, 2.6), (24, 36, 2.2)):
            by = 20 + (by0 - 20 - fr * 7) % 40
            bub += '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="#FFFFFF" stroke-opacity="0.75" stroke-width="1.6"/>' % (bx, by, br)
        # Skull-less danger mark: small drip spots on the surface.
        drip = '<path d="M%g %g q3 6 0 8 q-3 -2 0 -8 z" fill="%s" stroke="%s" stroke-width="1"/>' % (40 + fr * 3 % 12, 10 + fr, TOXIC_L, OUT)
        write("objects/toxic_%d.svg" % fr, d +
              '<path d="%s" fill="%s"/>' % (" ".join(pts), f) +
              '<path d="%s" fill="none" stroke="%s" stroke-width="2.4"/>' % (" ".join(pts[:17]), OUT) + bub + drip)
    # The open right edge of a pool: a glassy side wall.
    write("objects/toxic_edge.svg",
          '<rect x="0" y="16" width="12" height="48" fill="%s" fill-opacity="0.6"/><path d="M10 16 L10 64" stroke="%s" stroke-width="3"/>' % (TOXIC_L, OUT),
          vb=(0, 0, 12, 64))

    # Laser gun: a square housing with bolts and a nozzle pointing left (-x).
    write("objects/laser_gun.svg",
          '<rect x="2" y="22" width="20" height="20" rx="3" fill="%s" stroke="%s" stroke-width="%g"/>' % (STEEL_D, OUT, SW) +
          '<rect x="0" y="26" width="6" height="12" rx="2" fill="%s" stroke="%s" stroke-width="2"/>' % (VERM, OUT) +
          plate(18, 12, 42, 40, "#4E5470", 6) + bolt(23, 17) + bolt(55, 17) + bolt(23, 47) + bolt(55, 47) +
          '<path d="M26 32 L52 32" stroke="%s" stroke-width="2" stroke-opacity="0.6"/>' % OUT +
          '<circle cx="44" cy="32" r="7" fill="%s" stroke="%s" stroke-width="2.4"/><circle cx="42" cy="30" r="2.5" fill="#FFFFFF" fill-opacity="0.8"/>' % (VERM, OUT) +
          # The way the beam goes, as a shape that turns with the gun.
          '<path d="M34 24 L26 32 L34 40" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>' % OUT +
          '<path d="M34 24 L26 32 L34 40" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>' % WHITE +
          '<path d="M30 44 L48 44" stroke="%s" stroke-width="3" stroke-dasharray="4 3"/>' % YELLOW)
    # Beam tiles: a jagged vermillion bolt with a white core, three frames.
    for fr in range(3):
        pts = []
        for i in range(9):
            x = i * 8
            y = 32 + (6 if (i + fr) % 2 else -6) * (0.6 + 0.4 * ((i * 7 + fr * 3) % 5) / 4)
            pts.append("%g,%.1f" % (x, y))
        zig = " ".join(pts)
        write("objects/laser_beam_%d.svg" % fr,
              '<rect x="0" y="22" width="64" height="20" fill="%s" fill-opacity="0.28"/>' % VERM +
              '<polyline points="%s" fill="none" stroke="%s" stroke-width="11" stroke-linejoin="bevel"/>' % (zig, OUT) +
              '<polyline points="%s" fill="none" stroke="%s" stroke-width="7" stroke-linejoin="bevel"/>' % (zig, VERM) +
              '<polyline points="%s" fill="none" stroke="%s" stroke-width="2.5" stroke-linejoin="bevel"/>' % (zig, "#FFE9C2"))

    # Teleports: a machine frame set into its wall, a swirl opening, and the
    # family glyph (ring for family a, diamond for family b; teleports() adds
    # c and d). Drawn facing a wall on the right; the arrow shows the way in.
    teleports((("a", "ring", SKY), ("b", "diamond", ORANGE)))


def teleports(families):
    for fam, glyph_kind, col in families:
        g = lin([(0, light(col, 0.6)), (1, dark(col, 0.3))], 40, 0, 64, 0)
        body = (g[0] + '<rect x="40" y="2" width="22" height="60" rx="5" fill="%s" stroke="%s" stroke-width="%g"/>' % (STEEL_D, OUT, SW) +
                bolt(56, 8) + bolt(56, 56) +
                '<ellipse cx="44" cy="32" rx="8" ry="24" fill="%s" stroke="%s" stroke-width="%g"/>' % (g[1], OUT, SW) +
                '<ellipse cx="45" cy="32" rx="4" ry="16" fill="#FFFFFF" fill-opacity="0.7"/>' +
                '<path d="M14 32 L30 32 M24 25 L31 32 L24 39" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>' % OUT +
                '<path d="M14 32 L30 32 M24 25 L31 32 L24 39" fill="none" stroke="%s" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>' % col)
        # Pictures are placed unrotated; the file is drawn for each wall side.
        for side in DIRS:
            deg = {"right": 0, "down": 90, "left": 180, "up": 270}[side]
            b = rot(body, deg)
            # The glyph stays upright whichever way the frame faces.
            gx, gy = {"right": (20, 12), "down": (52, 20), "left": (44, 52), "up": (12, 44)}[side]
            write("teleport/teleport_%s_%s.svg" % (fam, side), b + glyph(glyph_kind, gx, gy, 6, col))


def objects_rest():

    # Door buttons and doors: one colour band and glyph per pair.
    pairs = [(ORANGE, "circle"), (SKY, "triangle"), (RPURP, "square"), (YELLOW, "star")]
    for k, (col, gk) in enumerate(pairs):
        for pressed in (False, True):
            top = 40 if pressed else 30
            body = ('<rect x="4" y="50" width="56" height="12" rx="3" fill="%s" stroke="%s" stroke-width="%g"/>' % (STEEL_D, OUT, SW) +
                    bolt(10, 56) + bolt(54, 56) +
                    '<rect x="14" y="%g" width="36" height="%g" rx="5" fill="%s" stroke="%s" stroke-width="%g"/>' % (top, 52 - top, col, OUT, SW) +
                    '<rect x="18" y="%g" width="28" height="3" rx="1.5" fill="#FFFFFF" fill-opacity="0.6"/>' % (top + 3) +
                    glyph(gk, 32, top + (52 - top) / 2 + 1, 4 if not pressed else 3.2, WHITE))
            write("door/door_button_%d%s.svg" % (k, "_on" if pressed else ""), body)
        # The lock at the end of a door: closed (shackle down) or open.
        for opened in (False, True):
            sh = ('<path d="M22 30 L22 20 A10 10 0 0 1 42 20 L42 %s" fill="none" stroke="%s" stroke-width="8" stroke-linecap="round"/>'
                  '<path d="M22 30 L22 20 A10 10 0 0 1 42 20 L42 %s" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>') % (
                "22" if opened else "30", OUT, "22" if opened else "30", STEEL)
            if opened:
                sh = '<g transform="translate(0 -6) rotate(-20 22 30)">%s</g>' % sh
            write("door/door_lock_%d%s.svg" % (k, "_open" if opened else ""), sh + plate(14, 28, 36, 28, col, 6) +
                  glyph(gk, 32, 42, 5, WHITE))
        # The door bar in the pair's colour: bands along it, so it can stretch.
        d, f = lin([(0, "#C9D1E0"), (0.5, "#7D879C"), (1, "#4A5166")], 0, 0, 0, 64)
        write("door/door_bar_%d.svg" % k, d +
              '<rect x="0" y="8" width="64" height="48" fill="%s" stroke="%s" stroke-width="%g"/>' % (f, OUT, SW + 1) +
              '<rect x="0" y="14" width="64" height="5" fill="#FFFFFF" fill-opacity="0.45"/>'
              '<rect x="0" y="27" width="64" height="10" fill="%s" stroke="%s" stroke-width="2"/>' % (col, OUT) +
              '<rect x="0" y="46" width="64" height="3" fill="%s" fill-opacity="0.5"/>' % OUT)

    # The hinge where a door is anchored (arrow points where it reaches).
    write("door/door_hinge.svg", plate(4, 6, 28, 52, "#4E5470", 5) + bolt(11, 13) + bolt(11, 51) +
          '<path d="M18 32 L30 32 M25 26 L31 32 L25 38" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>' % YELLOW)

    # Slide bar: a steel beam with hazard stripes, its rail, and its buttons.
    d, f = lin([(0, "#E2E7F0"), (1, "#7D879C")], 0, 0, 0, 16)
    stripes = "".join('<path d="M%g 3 L%g 13" stroke="%s" stroke-width="5"/>' % (x, x - 6, YELLOW) for x in range(12, 128, 16))
    write("slidebar/slidebar_bar.svg", d +
          '<rect x="1.5" y="1.5" width="125" height="13" rx="5" fill="%s" stroke="%s" stroke-width="%g"/>' % (f, OUT, SW) + stripes +
          '<rect x="1.5" y="1.5" width="125" height="13" rx="5" fill="none" stroke="%s" stroke-width="%g"/>' % (OUT, SW),
          vb=(0, 0, 128, 16))
    write("slidebar/slidebar_rail.svg",
          '<rect x="2" y="0" width="12" height="64" fill="%s" fill-opacity="0.85" stroke="%s" stroke-width="2"/>' % ("#4A5166", OUT) +
          '<path d="M8 0 L8 64" stroke="%s" stroke-width="2" stroke-dasharray="5 4"/>' % YELLOW, vb=(0, 0, 16, 64))
    for name, on in (("slidebar_button_updown", False), ("slidebar_button_updown_on", True),
                     ("slidebar_button_leftright", False), ("slidebar_button_leftright_on", True)):
        col = YELLOW if on else SKY
        arrows = ('<path d="M32 %g L24 %g L40 %g Z M32 %g L24 %g L40 %g Z" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
                  % (28, 36, 36, 52, 44, 44, WHITE, OUT)) if "updown" in name else \
                 ('<path d="M16 40 L24 34 L24 46 Z M48 40 L40 34 L40 46 Z" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % (WHITE, OUT))
        top = 32 if on else 24
        write(name + ".svg",
              '<rect x="4" y="50" width="56" height="12" rx="3" fill="%s" stroke="%s" stroke-width="%g"/>' % (STEEL_D, OUT, SW) +
              bolt(10, 56) + bolt(54, 56) +
              '<rect x="10" y="%g" width="44" height="%g" rx="6" fill="%s" stroke="%s" stroke-width="%g"/>' % (top, 52 - top, col, OUT, SW) +
              '<g transform="translate(0 %g)">%s</g>' % ((top - 24) * 0.6 - 4, arrows))

    # Spider net: a web spanning the cell, tied at the corners.
    web = ""
    for a in range(8):
        ang = a * math.pi / 4
        web += "M32 32 L%.1f %.1f " % (32 + 34 * math.cos(ang), 32 + 34 * math.sin(ang))
    rings = ""
    for r in (9, 18, 27):
        pts = ["%.1f %.1f" % (32 + r * math.cos(a * math.pi / 4), 32 + r * math.sin(a * math.pi / 4)) for a in range(9)]
        rings += "M" + " Q32 32 ".join(pts[:1]) + "".join(" Q%.1f %.1f %s" % (32 + r * 0.8 * math.cos((a + 0.5) * math.pi / 4),
                                                                         32 + r * 0.8 * math.sin((a + 0.5) * math.pi / 4), pts[a + 1]) for a in range(8)) + " "
    write("objects/spider_net.svg",
          '<path d="%s%s" fill="none" stroke="%s" stroke-width="4.5" stroke-opacity="0.8" stroke-linecap="round"/>' % (web, rings, OUT) +
          '<path d="%s%s" fill="none" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round"/>' % (web, rings) +
          '<circle cx="48" cy="14" r="5" fill="%s" stroke="%s" stroke-width="2"/><path d="M44 10 L40 6 M52 10 L56 6 M44 18 L40 22 M52 18 L56 22" stroke="%s" stroke-width="1.6"/>' % (OUT, WHITE, OUT))

    # Hint arrow: a bright rounded arrow pointing right.
    write("hint_arrow.svg",
          '<path d="M8 26 L36 26 L36 12 L58 32 L36 52 L36 38 L8 38 Z" fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round"/>' % (YELLOW, OUT, SW + 1) +
          '<path d="M12 29 L38 29" stroke="#FFFFFF" stroke-width="3" stroke-opacity="0.7" stroke-linecap="round"/>')

    # Reversed gravity marker: an arrow up through a ring.
    write("objects/gravity_reversed.svg", plate(4, 4, 56, 56, BLUE, 12) +
          '<path d="M32 50 L32 18 M20 28 L32 14 L44 28" fill="none" stroke="%s" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/>' % OUT +
          '<path d="M32 50 L32 18 M20 28 L32 14 L44 28" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>' % YELLOW)


# ---------------------------------------------------------------- effects
def effects():
    write("fx/explosion_0.svg", glyph("star", 32, 32, 20, YELLOW) + glyph("star", 32, 32, 10, WHITE))
    pts = []
    for i in range(16):
        a = i * math.pi / 8
        r = 30 if i % 2 == 0 else 18
        pts.append("%.1f,%.1f" % (32 + r * math.cos(a), 32 + r * math.sin(a)))
    write("fx/explosion_1.svg", '<polygon points="%s" fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round"/>' % (" ".join(pts), ORANGE, OUT, SW) +
          glyph("star", 32, 32, 13, YELLOW) + '<circle cx="32" cy="32" r="6" fill="#FFFFFF"/>')
    write("fx/explosion_2.svg", "".join('<circle cx="%g" cy="%g" r="%g" fill="#8E8A99" fill-opacity="0.8" stroke="%s" stroke-width="2"/>' % (x, y, r, OUT)
                                        for x, y, r in ((22, 26, 12), (40, 22, 10), (44, 40, 13), (24, 44, 10), (32, 32, 9))))
    write("fx/booster_hint.svg", ball(32, 32, 24, YELLOW, True) +
          '<path d="M26 24 Q26 16 32 16 Q39 16 39 23 Q39 28 33 31 L33 36" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/><circle cx="33" cy="45" r="3.2" fill="%s"/>' % (OUT, OUT))
    write("fx/booster_undo.svg", ball(32, 32, 24, SKY, True) +
          '<path d="M22 24 L22 34 L32 34 M22 33 A14 14 0 1 1 27 44" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>' % OUT)
    write("fx/booster_skip.svg", ball(32, 32, 24, ORANGE, True) +
          '<path d="M20 20 L32 32 L20 44 M32 20 L44 32 L32 44" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>' % OUT)


# ---------------------------------------------------------------- worm
WORM_SKINS = [
    # name, (type 1 tone, type 0 tone), neck, head extra
    ("classic", ("#3DAA4B", "#7CD65A"), "#2C7A37", None),
    ("sunny", ("#E69F00", "#F7D548"), "#A86F00", "cap"),
    ("ocean", ("#0072B2", "#56B4E9"), "#004D7A", None),
    ("berry", ("#C2306B", "#F08FB7"), "#85204A", None),
    ("zebra", ("#3A3D52", "#F4F4F8"), "#2B2B3A", None),
    ("royal", ("#5B3FA8", "#F0C419"), "#3B2870", "crown"),
]


def worm_piece(path_kind, own, other, neck, d, tail=False):
    """One crawl frame: beads travel from the tail side (s=0) to the head side (s=1)."""
    L = 64.0

    def point(s):
        if path_kind == "straight":
            return (s * L, 32.0)
        # corner: from the bottom edge (s=0) round to the right edge (s=1)
        if s < 0:
            return (32.0, 64.0 - s * L)
        if s > 1:
            return (64.0 + (s - 1) * L, 32.0)
        th = math.pi + s * math.pi / 2
        return (64 + 32 * math.cos(th), 64 + 32 * math.sin(th))

    def poly(s0, s1, n=16):
        return " ".join("%.2f,%.2f" % point(s0 + (s1 - s0) * i / n) for i in range(n + 1))

    beads = []
    for k in (-2, -1, 0, 1):
        if tail and k < 0:
            continue
        s = k + 0.5 + d
        col = own if k % 2 == 0 else other
        beads.append((s, col, tail and k == 0))
    s0 = (0.5 + d) if tail else -0.6
    out = '<polyline points="%s" fill="none" stroke="%s" stroke-width="34" stroke-linecap="butt"/>' % (poly(s0, 1.6), OUT)
    fills = '<polyline points="%s" fill="none" stroke="%s" stroke-width="28" stroke-linecap="butt"/>' % (poly(s0, 1.6), neck)
    for s, col, tip in beads:
        x, y = point(s)
        if tip:
            # The tail's last bead tapers towards the tail side.
            x2, y2 = point(s - 0.45)
            out += '<polyline points="%s" fill="none" stroke="%s" stroke-width="22" stroke-linecap="round"/>' % (poly(s - 0.4, s, 6), OUT)
            fills += '<polyline points="%s" fill="none" stroke="%s" stroke-width="16" stroke-linecap="round"/>' % (poly(s - 0.4, s, 6), col)
        r = 26  # the same size in every piece, so a bead crossing a cell edge matches
        out += '<circle cx="%.2f" cy="%.2f" r="%g" fill="%s"/>' % (x, y, r + SW, OUT)
        g = rad([(0, light(col, 0.55)), (0.5, col), (1, dark(col, 0.22))], x, y, r * 1.1, x, y)
        fills += g[0] + '<circle cx="%.2f" cy="%.2f" r="%g" fill="%s"/>' % (x, y, r, g[1])
        fills += '<circle cx="%.2f" cy="%.2f" r="%g" fill="none" stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="2"/>' % (x, y, r * 0.55)
    return out + fills


def worm_head(skin):
    name, (t1, t0), neck, hat = skin
    g = rad([(0, light(t0, 0.5)), (0.55, t1 if name != "zebra" else "#8A8DA0"), (1, dark(t1, 0.25))], 32, 30, 40, 26, 24)
    # A neck stub behind the head joins it to the first bead.
    body = '<rect x="-4" y="22" width="30" height="28" fill="%s" stroke="%s" stroke-width="%g"/>' % (neck, OUT, SW)
    body += g[0] + '<circle cx="36" cy="36" r="28" fill="%s" stroke="%s" stroke-width="%g"/>' % (g[1], OUT, SW)
    body += '<ellipse cx="26" cy="20" rx="9" ry="5" fill="#FFFFFF" fill-opacity="0.4" transform="rotate(-30 26 20)"/>'
    # cheek
    body += '<circle cx="52" cy="46" r="5" fill="%s" fill-opacity="0.45"/>' % RPURP
    if hat == "crown":
        body += '<path d="M20 14 L18 0 L27 7 L34 -2 L41 7 L50 0 L48 14 Z" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round" transform="translate(0 4)"/>' % (YELLOW, OUT)
    if hat == "cap":
        body += '<path d="M14 20 Q32 -2 52 14 L66 14 Q68 20 60 20 Z" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>' % (VERM, OUT)
    if hat == "bow":
        body += ('<path d="M34 8 L22 0 L22 16 Z M34 8 L46 0 L46 16 Z" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>'
                 '<circle cx="34" cy="8" r="4" fill="%s" stroke="%s" stroke-width="2"/>') % (RPURP, OUT, RPURP, OUT)
    if hat == "beanie":
        body += ('<path d="M12 22 Q14 -2 36 -2 Q58 -2 60 22 Z" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>'
                 '<circle cx="36" cy="-4" r="5" fill="#FFFFFF" stroke="%s" stroke-width="2"/>') % (BLUE, OUT, OUT)
    if hat == "flower":
        petals = "".join('<circle cx="%.1f" cy="%.1f" r="4.2" fill="#FFFFFF" stroke="%s" stroke-width="1.6"/>' % (
            46 + 6 * math.cos(math.radians(a)), 8 + 6 * math.sin(math.radians(a)), OUT) for a in range(0, 360, 72))
        body += petals + '<circle cx="46" cy="8" r="3.6" fill="%s" stroke="%s" stroke-width="1.6"/>' % (YELLOW, OUT)
    if hat == "horns":
        body += ('<path d="M18 14 Q10 2 16 -2 Q20 6 26 10 Z M54 14 Q62 2 56 -2 Q52 6 46 10 Z" fill="#F4F4F8" '
                 'stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>') % OUT
    if hat == "star":
        pts = " ".join("%.1f,%.1f" % (36 + (9 if k % 2 == 0 else 4) * math.cos(math.radians(-90 + 36 * k)),
                                      4 + (9 if k % 2 == 0 else 4) * math.sin(math.radians(-90 + 36 * k))) for k in range(10))
        body += '<polygon points="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % (pts, YELLOW, OUT)
    write("worms/%s/head.svg" % name, body, vb=(-4, -4, 80, 80))


def face_parts():
    # Eyes: open, closed in joy, squinting, dizzy X. Pupils look right (ahead).
    write("worms/face/eye_open.svg", '<circle cx="16" cy="16" r="13" fill="#FFFFFF" stroke="%s" stroke-width="%g"/>'
          '<circle cx="20" cy="16" r="6.5" fill="%s"/><circle cx="22" cy="13" r="2.2" fill="#FFFFFF"/>' % (OUT, SW, OUT), vb=(0, 0, 32, 32))
    write("worms/face/eye_closed.svg", '<path d="M5 20 Q16 6 27 20" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>' % OUT, vb=(0, 0, 32, 32))
    write("worms/face/eye_blink.svg", '<path d="M4 16 L28 16" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>' % OUT, vb=(0, 0, 32, 32))
    write("worms/face/eye_squint.svg", '<path d="M4 11 L28 15 M4 22 L28 18" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>' % OUT, vb=(0, 0, 32, 32))
    write("worms/face/eye_x.svg", '<path d="M7 7 L25 25 M25 7 L7 25" fill="none" stroke="%s" stroke-width="4.5" stroke-linecap="round"/>' % OUT, vb=(0, 0, 32, 32))
    # Mouths, drawn facing right.
    write("worms/face/mouth_smile.svg", '<path d="M4 10 Q18 24 30 8" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>' % OUT, vb=(0, 0, 32, 32))
    write("worms/face/mouth_open.svg", '<path d="M4 8 Q16 30 30 6 Z" fill="#7A1F2B" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
          '<path d="M12 18 Q18 24 24 16" fill="%s"/>' % (OUT, "#F08FB7"), vb=(0, 0, 32, 32))
    write("worms/face/mouth_wide.svg", '<ellipse cx="17" cy="16" rx="12" ry="12" fill="#7A1F2B" stroke="%s" stroke-width="3"/>'
          '<ellipse cx="17" cy="22" rx="7" ry="4" fill="%s"/><path d="M8 7 L12 11 L16 7 M18 7 L22 11 L26 7" fill="#FFFFFF" stroke="%s" stroke-width="1.2"/>' % (OUT, "#F08FB7", OUT), vb=(0, 0, 32, 32))
    write("worms/face/mouth_flat.svg", '<path d="M6 16 Q12 12 18 16 Q24 20 28 15" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>' % OUT, vb=(0, 0, 32, 32))
    write("worms/face/mouth_grin.svg", '<path d="M3 8 Q17 34 31 8 Z" fill="#7A1F2B" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
          '<path d="M5 9 L29 9 L27 13 L7 13 Z" fill="#FFFFFF"/>' % OUT, vb=(0, 0, 32, 32))
    write("worms/face/dizzy.svg", '<path d="M16 16 m-10 0 a10 10 0 1 1 20 0 a7 7 0 1 1 -14 0 a4 4 0 1 1 8 0" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % YELLOW, vb=(0, 0, 32, 32))


# More skins, drawn after every other picture so the first ones keep their
# gradient names. Two tones that differ in lightness, not only in hue, and a
# hat on many, so each reads apart also to colour-blind eyes.
WORM_SKINS_MORE = [
    ("sky", ("#56B4E9", "#FFFFFF"), "#2F7FAE", None),
    ("lava", ("#D55E00", "#F0E442"), "#8F3F00", "horns"),
    ("night", ("#1B2A4A", "#56B4E9"), "#111B30", "star"),
    ("candy", ("#CC79A7", "#FFFFFF"), "#8E4C72", "bow"),
    ("tiger", ("#E69F00", "#2B2B3A"), "#9A6A00", None),
    ("ghost", ("#B9BDCC", "#FFFFFF"), "#858A9C", None),
    ("choco", ("#6B3E26", "#D9A066"), "#45271A", "beanie"),
    ("mint", ("#009E73", "#BFF0DC"), "#006B4E", "flower"),
    ("peach", ("#F08A5D", "#FDE0C8"), "#B05E3A", "bow"),
    ("plum", ("#5E2A6E", "#CC79A7"), "#3C1A47", "crown"),
    ("sand", ("#8C6A3A", "#F3E3B5"), "#5E4626", None),
    ("coal", ("#2B2B3A", "#7A7F99"), "#1A1A24", "cap"),
    ("lemon", ("#F0E442", "#FFFBD0"), "#B3A81E", "flower"),
    ("denim", ("#0072B2", "#F4F4F8"), "#004D7A", "beanie"),
    ("cherry", ("#9E1B32", "#F2B6C1"), "#6A1121", "star"),
    ("forest", ("#1E5E3A", "#9BD77B"), "#123D25", "horns"),
    ("sunset", ("#D55E00", "#CC79A7"), "#8F3F00", "crown"),
    ("ice", ("#8CCBEB", "#E8F7FF"), "#4F93B8", "cap"),
]


def worms(skins=None):
    if skins is None:
        face_parts()
    catalogue = []
    for skin in (WORM_SKINS if skins is None else skins):
        name, (t1, t0), neck, _ = skin
        tone = {1: t1, 0: t0}
        lists = {}
        for t in (1, 0):
            own, oth = tone[t], tone[1 - t]
            suffix = "1" if t == 1 else "2"
            for kind, lname in (("body", "listBodySprite"), ("tail", "listTailSprite")):
                names = []
                for f in range(8):
                    rel = "worms/%s/%s_t%d_%d.svg" % (name, kind, t, f)
                    write(rel, worm_piece("straight", own, oth, neck, f / 7.0, tail=(kind == "tail")))
                    names.append("Sprites/" + rel)
                lists[lname + suffix] = names
            # Corners of codes 1-4 at rest turn from the tail below to the head on the right.
            names = []
            for f in range(8):
                rel = "worms/%s/corner_a_t%d_%d.svg" % (name, t, f)
                write(rel, worm_piece("corner", own, oth, neck, f / 7.0))
                names.append("Sprites/" + rel)
            lists["listCornerSprite" + ("1" if t == 1 else "2")] = names
            # Codes 5-8 walk the same bend the other way round and play their
            # frames backwards on the other stripe's list, so entry j of this
            # list shows the other stripe's bead (7 - j) / 7 of the way along.
            names = []
            for j in range(8):
                rel = "worms/%s/corner_b_t%d_%d.svg" % (name, t, j)
                # Head below (s=1), tail on the right (s=0): drawn mirrored on the diagonal.
                body = worm_piece("corner", oth, own, neck, (7 - j) / 7.0)
                write(rel, '<g transform="matrix(0 1 1 0 0 0)">%s</g>' % body)
                names.append("Sprites/" + rel)
            lists["listCornerSprite" + ("3" if t == 1 else "4")] = names
        worm_head(skin)
        entry = {"name": name, "headSprite": "Sprites/worms/%s/head.svg" % name}
        entry.update(lists)
        catalogue.append(entry)
    return catalogue


# ---------------------------------------------------------------- blocks
BLOCK_SKINS = [
    # name, body, body dark, layer line, surface, surface dark, surface kind
    ("garden", "#B07A4F", "#7A4E30", "#94643F", "#F0C95A", "#C7932A", "straw"),
    ("stone", "#8F98A8", "#5E6677", "#7A8394", "#F4F6FA", "#B9C2D3", "snow"),
    ("candy", "#7B4A3A", "#4E2C22", "#925E4C", "#F49AC2", "#CC79A7", "frosting"),
]

# Layout number -> (left, right, top, bottom) neighbours.
LAYOUTS = {1: (0, 1, 0, 1), 2: (1, 1, 0, 1), 3: (1, 0, 0, 1), 4: (0, 1, 1, 1), 5: (1, 1, 1, 1), 6: (1, 0, 1, 1),
           7: (0, 1, 1, 0), 8: (1, 1, 1, 0), 9: (1, 0, 1, 0), 10: (0, 0, 0, 1), 11: (0, 0, 1, 1), 12: (0, 0, 1, 0),
           13: (0, 0, 0, 0), 14: (0, 1, 0, 0), 15: (1, 1, 0, 0), 16: (1, 0, 0, 0)}


def block_body(skin, n, variant):
    name, body, bodyd, layer, surf, surfd, kind = skin
    left, right, top, bot = LAYOUTS[n]
    # Rounded where two open sides meet.
    r = 12
    x0, y0, x1, y1 = 0, 0, 64, 64
    tl = r if not left and not top else 0
    tr = r if not right and not top else 0
    br = r if not right and not bot else 0
    bl = r if not left and not bot else 0
    p = "M%g %g " % (x0 + tl, y0)
    p += "L%g %g " % (x1 - tr, y0) + ("A%g %g 0 0 1 %g %g " % (tr, tr, x1, y0 + tr) if tr else "")
    p += "L%g %g " % (x1, y1 - br) + ("A%g %g 0 0 1 %g %g " % (br, br, x1 - br, y1) if br else "")
    p += "L%g %g " % (x0 + bl, y1) + ("A%g %g 0 0 1 %g %g " % (bl, bl, x0, y1 - bl) if bl else "")
    p += "L%g %g " % (x0, y0 + tl) + ("A%g %g 0 0 1 %g %g " % (tl, tl, x0 + tl, y0) if tl else "") + "Z"
    g = lin([(0, light(body, 0.12)), (1, dark(body, 0.12))], 0, 0, 24, 64)
    s = g[0] + '<path d="%s" fill="%s"/>' % (p, g[1])
    # Layers: wavy lines across, offset by variant so a wall does not repeat.
    for i, yy in enumerate((20, 40, 58)):
        ph = variant * 11 + i * 7
        s += '<path d="M0 %g Q16 %g 32 %g T64 %g" fill="none" stroke="%s" stroke-width="3" stroke-opacity="0.7"/>' % (
            yy, yy - 4 + (ph % 5), yy, yy, layer)
    for (cx, cy, rr) in ((14 + variant * 9 % 30, 30, 3.5), (44 - variant * 5 % 20, 50, 2.6), (36, 12 + variant * 3 % 8, 2.2)):
        s += '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s" fill-opacity="0.8"/>' % (cx, cy, rr * 1.4, rr, bodyd)
    # Shade on open right and bottom sides (light comes from the top left).
    if not right:
        s += '<path d="M56 %g L56 %g" stroke="%s" stroke-width="8" stroke-opacity="0.35"/>' % (tr + 2, 64 - br - 2, bodyd)
    if not bot:
        s += '<path d="M%g 56 L%g 56" stroke="%s" stroke-width="8" stroke-opacity="0.35"/>' % (bl + 2, 64 - br - 2, bodyd)
    # Outline on every open side.
    edge = ""
    if not top:
        edge += "M%g 1.5 L%g 1.5 " % (tl, 64 - tr)
    if not right:
        edge += "M62.5 %g L62.5 %g " % (tr, 64 - br)
    if not bot:
        edge += "M%g 62.5 L%g 62.5 " % (bl, 64 - br)
    if not left:
        edge += "M1.5 %g L1.5 %g " % (tl, 64 - bl)
    for (on, cx, cy, a0) in ((tl, tl, tl, 180), (tr, 64 - tr, tr, 270), (br, 64 - br, 64 - br, 0), (bl, bl, 64 - bl, 90)):
        if on:
            rr = on - 1.5
            a1 = a0 + 90
            edge += "M%.2f %.2f A%g %g 0 0 1 %.2f %.2f " % (cx + rr * math.cos(math.radians(a0)), cy + rr * math.sin(math.radians(a0)), rr, rr,
                                                          cx + rr * math.cos(math.radians(a1)), cy + rr * math.sin(math.radians(a1)))
    if edge:
        s += '<path d="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round"/>' % (edge, OUT, SW)
    return s


def surface_strip(skin, end):
    """The top surface: 64 x 13, overhanging the tile's top edge. end: left/mid/right."""
    name, body, bodyd, layer, surf, surfd, kind = skin
    lx = 3 if end == "left" else 0
    rx = 61 if end == "right" else 64
    g = lin([(0, light(surf, 0.35)), (1, surfd)], 0, 0, 0, 13)
    wave = ""
    # Drips or tufts hanging down.
    for x in range(4, 64, 10):
        if lx <= x <= rx - 4:
            if kind == "straw":
                wave += "M%g 9 L%g 13 L%g 9 " % (x, x + 2.5, x + 5)
            else:
                wave += "M%g 9 Q%g 15 %g 9 " % (x, x + 2.5, x + 5)
    s = g[0] + '<path d="M%g 1.5 L%g 1.5 Q%g 1.5 %g 6 L%g 10 L%g 10 Q%g 10 %g 6 Q%g 1.5 %g 1.5 Z" fill="%s"/>' % (
        lx + 4, rx - 4, rx, rx, rx, lx, lx, lx, lx, lx + 4, g[1])
    s += '<path d="%s" fill="%s"/>' % (wave, surfd) if wave else ""
    if kind == "straw":
        for x in range(6, 60, 7):
            if lx + 2 <= x <= rx - 2:
                s += '<path d="M%g 5 L%g 0.5" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>' % (x, x + 1.5, surfd)
    elif kind == "frosting":
        for x, c in ((10, SKY), (26, YELLOW), (42, WHITE), (56, ORANGE)):
            if lx + 2 <= x <= rx - 2:
                s += '<rect x="%g" y="3" width="4" height="2" rx="1" fill="%s" transform="rotate(30 %g 4)"/>' % (x, c, x)
    else:
        s += '<path d="M%g 4 L%g 4" stroke="#FFFFFF" stroke-width="2" stroke-opacity="0.8"/>' % (lx + 5, rx - 5)
    outline = "M%g 10 L%g 6 Q%g 1.5 %g 1.5 L%g 1.5 Q%g 1.5 %g 6 L%g 10" % (lx, lx, lx, lx + 4, rx - 4, rx, rx, rx)
    if end == "mid":
        outline = "M0 1.5 L64 1.5"
    elif end == "left":
        outline = "M%g 10 L%g 6 Q%g 1.5 %g 1.5 L64 1.5" % (lx, lx, lx, lx + 4)
    elif end == "right":
        outline = "M0 1.5 L%g 1.5 Q%g 1.5 %g 6 L%g 10" % (rx - 4, rx, rx, rx)
    s += '<path d="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round"/>' % (outline, OUT, SW)
    return s


BLOCK_SKINS_MORE = [
    ("desert", "#D9B26F", "#A8803F", "#C49A55", "#F3E3B5", "#CDB47E", "straw"),
    ("ice", "#9FC6E0", "#6F96B3", "#86AECB", "#FFFFFF", "#C9DCEB", "snow"),
    ("lava", "#5A3A3A", "#3A2222", "#704848", "#E69F00", "#D55E00", "frosting"),
    ("night", "#2E3550", "#1C2134", "#3E4768", "#56B4E9", "#0072B2", "frosting"),
    ("brick", "#B5533C", "#7E3626", "#9C4632", "#E0D4C0", "#B3A58E", "snow"),
    ("choco", "#6B3E26", "#43251A", "#7F4B30", "#F5E6C8", "#CFB990", "frosting"),
    ("slate", "#4F5666", "#343A47", "#626A7C", "#F0E442", "#C8BC2E", "straw"),
    ("rose", "#A8577F", "#7A3B5A", "#BF6E96", "#FFFFFF", "#E5C6D6", "snow"),
    ("ocean", "#2F6F9F", "#1D4A6D", "#3C80B3", "#F4F4F8", "#BFD3E4", "frosting"),
]


def blocks(skins=None):
    catalogue = []
    for skin in (BLOCK_SKINS if skins is None else skins):
        name = skin[0]
        base = "blocks/%s/" % name
        entry = {"name": name}
        for n in range(1, 17):
            names = []
            for v in range(2 if n == 5 else 1):
                rel = base + "body_%d_%d.svg" % (n, v)
                write(rel, block_body(skin, n, v + n))
                names.append("Sprites/" + rel)
            entry["listBody%d" % n] = names
        # Top surface pieces (64 x 13) and the left side pieces (13 x 64).
        for key, end in (("TopLeft", "left"), ("TopMid", "mid"), ("TopRight", "right")):
            rel = base + "top_%s.svg" % end
            write(rel, surface_strip(skin, end), vb=(0, 0, 64, 13))
            entry[key] = "Sprites/" + rel
        _, body, bodyd, layer, surf, surfd, kind = skin
        for key, part in (("LeftTop", "top"), ("LeftMid", "mid"), ("LeftBot", "bot")):
            y0 = 10 if part == "top" else 0
            y1 = 54 if part == "bot" else 64
            g = lin([(0, light(body, 0.3)), (1, body)], 0, 0, 13, 0)
            s = g[0] + '<rect x="3" y="%g" width="8" height="%g" fill="%s"/>' % (y0, y1 - y0, g[1])
            s += '<path d="M3 %g L3 %g" stroke="%s" stroke-width="%g" stroke-linecap="round"/>' % (y0, y1, OUT, SW)
            rel = base + "left_%s.svg" % part
            write(rel, s, vb=(0, 0, 13, 64))
            entry[key] = "Sprites/" + rel
        # Corner dots that round off the surface's right end and a lone bottom-left corner.
        g = lin([(0, light(surf, 0.35)), (1, surfd)], 0, 0, 0, 13)
        write(base + "corner_top_right.svg", g[0] + '<circle cx="5" cy="6" r="4.5" fill="%s" stroke="%s" stroke-width="2.4"/>' % (g[1], OUT), vb=(0, 0, 13, 13))
        write(base + "corner_bot_left.svg", '<path d="M3 0 L3 4 Q3 10 9 10 L13 10" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" stroke-opacity="0"/>' % (OUT, SW), vb=(0, 0, 13, 13))
        entry["TopRightCorner"] = "Sprites/" + base + "corner_top_right.svg"
        entry["BotLeftCorner"] = "Sprites/" + base + "corner_bot_left.svg"
        catalogue.append(entry)
    return catalogue


# ---------------------------------------------------------------- backgrounds
BACKGROUNDS = [
    ("sky", "#BFE6FA", "#EAF6FD", [("hill", "#A9C7DB"), ("hill2", "#93B6CD"), ("cloud", "#FFFFFF")]),
    ("dusk", "#F6B48A", "#FCE3C4", [("sun", "#FFF1B8"), ("hill", "#C9A0B8"), ("cloud", "#FFE9D6")]),
    ("deep", "#1F4E79", "#4B87B8", [("bubble", "#8EC3E6"), ("hill", "#2A5F8C"), ("hill2", "#356D9B")]),
]


BACKGROUNDS_MORE = [
    ("dawn", "#FCD5CE", "#FFF4E6", [("sun", "#FFE3A3"), ("hill", "#E8B4B8"), ("cloud", "#FFFFFF")]),
    ("night", "#0B1D3A", "#2E4A7A", [("bubble", "#F0E442"), ("hill", "#1A2E52"), ("hill2", "#243B66")]),
    ("meadow", "#CDEBF7", "#F6F3E1", [("hill", "#D8CFA0"), ("hill2", "#C4B98A"), ("cloud", "#FFFFFF")]),
    ("desert", "#F9D9A6", "#FCEBD0", [("sun", "#FFF4C2"), ("hill", "#E2B77A"), ("hill2", "#D09C5C")]),
    ("snow", "#DCEBF5", "#FFFFFF", [("hill", "#C3D6E6"), ("hill2", "#E6EEF5"), ("cloud", "#FFFFFF")]),
    ("sea", "#7CC6E8", "#D6F0FA", [("bubble", "#FFFFFF"), ("hill", "#4E9CC4"), ("hill2", "#3B87B0")]),
    ("candy", "#F8C8DC", "#FFF0F6", [("cloud", "#FFFFFF"), ("hill", "#E3A3C4"), ("hill2", "#D58DB3")]),
    ("storm", "#5C6677", "#A7B0BF", [("cloud", "#D5DAE3"), ("hill", "#4A5262"), ("hill2", "#3C4352")]),
    ("lilac", "#CBB8E8", "#F1EAFB", [("sun", "#FFF1B8"), ("hill", "#AF98D6"), ("cloud", "#FFFFFF")]),
]


def backgrounds(sets=None):
    catalogue = []
    for name, top, bottom, shapes in (BACKGROUNDS if sets is None else sets):
        g = lin([(0, top), (1, bottom)], 0, 0, 0, 1920)
        s = g[0] + '<rect x="0" y="0" width="1080" height="1920" fill="%s"/>' % g[1]
        for kind, col in shapes:
            if kind == "hill":
                s += '<path d="M-40 1920 L-40 1500 Q200 1300 480 1460 Q760 1620 1120 1380 L1120 1920 Z" fill="%s" fill-opacity="0.7"/>' % col
            elif kind == "hill2":
                s += '<path d="M-40 1920 L-40 1680 Q300 1560 620 1700 Q900 1800 1120 1640 L1120 1920 Z" fill="%s" fill-opacity="0.75"/>' % col
            elif kind == "cloud":
                for cx, cy, k in ((220, 320, 1.0), (820, 520, 0.8), (480, 180, 0.6)):
                    s += '<g fill="%s" fill-opacity="0.75"><ellipse cx="%g" cy="%g" rx="%g" ry="%g"/><circle cx="%g" cy="%g" r="%g"/><circle cx="%g" cy="%g" r="%g"/></g>' % (
                        col, cx, cy, 150 * k, 50 * k, cx - 50 * k, cy - 30 * k, 60 * k, cx + 50 * k, cy - 40 * k, 75 * k)
            elif kind == "sun":
                s += '<circle cx="780" cy="360" r="170" fill="%s" fill-opacity="0.8"/>' % col
            elif kind == "bubble":
                for cx, cy, r in ((160, 300, 60), (900, 500, 90), (520, 160, 40), (300, 900, 50), (820, 1100, 36)):
                    s += '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-opacity="0.5" stroke-width="10"/>' % (cx, cy, r, col)
        rel = "backgrounds/%s.svg" % name
        write(rel, s, vb=(0, 0, 1080, 1920))
        catalogue.append({"name": name, "BackgroundSprite": "Sprites/" + rel})
    return catalogue


def main():
    objects()
    objects_rest()
    effects()
    worm_skins = worms()
    block_skins = blocks()
    bgs = backgrounds()
    # Teleport families c and d (a triangle, a star): a level with four pairs
    # still tells them apart in grey. Drawn last so the other pictures keep
    # their gradient names.
    teleports((("c", "triangle", RPURP), ("d", "star", YELLOW)))
    worm_skins += worms(WORM_SKINS_MORE)
    block_skins += blocks(BLOCK_SKINS_MORE)
    bgs += backgrounds(BACKGROUNDS_MORE)
    data = {
        "about": "Skins drawn by scripts/make_art.py; entry 0 of each list is the default.",
        "wormSkins": worm_skins,
        "blockSkins": block_skins,
        "backgrounds": bgs,
    }
    with open(os.path.join(ROOT, "skins.json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    # Every picture the generator owns, for the contact sheet and the asset check.
    with open(os.path.join(ROOT, "art_index.txt"), "w") as f:
        f.write("\n".join(sorted(written)) + "\n")
    print("wrote %d pictures" % len(written))


if __name__ == "__main__":
    main()
