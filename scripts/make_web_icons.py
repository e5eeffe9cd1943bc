#!/usr/bin/env python3
"""The web app's icons, drawn from the game's own art.

The mascot of the home screen on the sky and hills of the backdrop, as SVG
(web/icons/icon.svg, the favicon of browsers that take SVG) and rasterised by
the game's own picture library (SDL2_image) at the sizes browsers and phones
ask for: 192 and 512 px, a maskable 512 px one (the art inside the middle 80 %,
the square filled to its edges, for launchers that cut their own shape), the
180 px home-screen icon of iOS and a favicon.ico of 16, 32 and 48 px.

    scripts/make_web_icons.py        rewrites web/icons/ (needs libsdl2-image)
"""
import ctypes
import ctypes.util
import os
import re
import struct
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets", "ui")
OUT = os.path.join(ROOT, "web", "icons")


def mascot_body():
    """The mascot's drawing (its defs and shapes) without the outer <svg>."""
    with open(os.path.join(ASSETS, "worm_mascot.svg")) as f:
        svg = f.read()
    inner = re.search(r"<svg[^>]*>(.*)</svg>", svg, re.S).group(1)
    # Its ground shadow belongs to the home screen's floor, not to an icon.
    return re.sub(r'\s*<ellipse cx="300" cy="372"[^>]*/>', "", inner)


def icon_svg(size, maskable):
    """A square icon: sky, hills and the mascot; rounded unless maskable."""
    s = size
    # The maskable icon keeps its art inside the circle of 80 % that every launcher shape contains.
    art = 0.62 if maskable else 0.86
    scale = s * art / 520.0  # the mascot's drawing spans about 520 of its 600 units
    tx = s / 2 - 294 * scale
    ty = s * (0.50 if maskable else 0.47) - 215 * scale
    radius = 0 if maskable else s * 0.22
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">
  <defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="{s}" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#8FD3F5"/><stop offset="0.7" stop-color="#D7F0FA"/><stop offset="1" stop-color="#FFF4D6"/></linearGradient></defs>
  <rect width="{s}" height="{s}" rx="{radius:.1f}" fill="url(#sky)"/>
  <ellipse cx="{s * 0.18:.1f}" cy="{s * 1.02:.1f}" rx="{s * 0.62:.1f}" ry="{s * 0.24:.1f}" fill="#A9DDA0"/>
  <ellipse cx="{s * 0.86:.1f}" cy="{s * 1.06:.1f}" rx="{s * 0.58:.1f}" ry="{s * 0.28:.1f}" fill="#8FCF86"/>
  <g transform="translate({tx:.2f} {ty:.2f}) scale({scale:.4f})">{mascot_body()}</g>
</svg>
"""


class Sdl:
    def __init__(self):
        name = ctypes.util.find_library("SDL2_image-2.0") or "libSDL2_image-2.0.so.0"
        self.img = ctypes.CDLL(name)
        self.sdl = ctypes.CDLL(ctypes.util.find_library("SDL2-2.0") or "libSDL2-2.0.so.0")
        self.sdl.SDL_RWFromFile.restype = ctypes.c_void_p
        self.sdl.SDL_RWFromFile.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.sdl.SDL_FreeSurface.argtypes = [ctypes.c_void_p]
        self.img.IMG_LoadSizedSVG_RW.restype = ctypes.c_void_p
        self.img.IMG_LoadSizedSVG_RW.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.img.IMG_SavePNG.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.sdl.SDL_GetError.restype = ctypes.c_char_p

    def rasterise(self, svg_text, size, png):
        with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
            f.write(svg_text)
            path = f.name
        try:
            rw = self.sdl.SDL_RWFromFile(path.encode(), b"rb")
            surface = self.img.IMG_LoadSizedSVG_RW(rw, size, size) if rw else None
            if not surface:
                sys.exit(f"make_web_icons: cannot draw {png}: {self.sdl.SDL_GetError().decode()}")
            if self.img.IMG_SavePNG(surface, png.encode()) != 0:
                sys.exit(f"make_web_icons: cannot write {png}")
            self.sdl.SDL_FreeSurface(surface)
        finally:
            os.unlink(path)


def write_ico(pngs, out):
    """An .ico holding PNG images (every current browser reads those)."""
    data = [open(p, "rb").read() for p, _ in pngs]
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries = b""
    for (path, size), blob in zip(pngs, data):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(data))


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "icon.svg"), "w") as f:
        f.write(icon_svg(512, False))
    sdl = Sdl()
    for name, size, maskable in [("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("maskable-512.png", 512, True), ("apple-touch-icon.png", 180, True)]:
        # Each size drawn from vectors, so small ones stay crisp.
        sdl.rasterise(icon_svg(size, maskable), size, os.path.join(OUT, name))
    with tempfile.TemporaryDirectory() as tmp:
        small = []
        for size in (16, 32, 48):
            p = os.path.join(tmp, f"{size}.png")
            sdl.rasterise(icon_svg(size, False), size, p)
            small.append((p, size))
        write_ico(small, os.path.join(OUT, "favicon.ico"))
    print("wrote", ", ".join(sorted(os.listdir(OUT))))


if __name__ == "__main__":
    main()
