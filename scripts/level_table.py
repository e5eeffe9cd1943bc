#!/usr/bin/env python3
"""Measures every shipped level and draws the difficulty curve.

    scripts/level_table.py [--jobs 6]       # docs/levels.csv and docs/levels.png
    scripts/level_table.py --plot-only      # redraw docs/levels.png from the table

    scripts/level_table.py --report FILE    # from a `check-levels --analyze --out FILE` run

The figures come from `wriggle check-levels --analyze` (the analyser on the
game's own rules; the README's "Solving levels" describes each): shortest
length, states, dead-end share, trap steps, mistake depth, extra moves over
the straight line, shortest solutions, whether the greedy player wins, the
random players' win rate, idle tools and the difficulty score. The plot is a
PNG written with the standard library only.
"""
import argparse
import csv
import json
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRIGGLE = os.environ.get("WRIGGLE", os.path.join(ROOT, "build", "wriggle"))
TABLE = os.path.join(ROOT, "docs", "levels.csv")
PLOT = os.path.join(ROOT, "docs", "levels.png")
MILESTONES = [10, 30, 50, 70, 90, 110, 130, 150, 170, 190]
BLOCKS = [(1, 6, 10), (7, 12, 30), (13, 18, 50), (19, 24, 70), (25, 30, 90), (31, 36, 110), (37, 42, 130),
          (43, 48, 150), (49, 54, 170), (55, 70, 190)]


MECHS = [("apple", "2"), ("vip", "8"), ("spike", "ghij"), ("rock", "5"), ("net", "A"), ("toxic", "6"),
         ("teleport", "cdef"), ("teleport2", "CDEF"), ("door", "lmnoLMNO"), ("laser", "qrst"), ("bomb", "Kk"),
         ("slidebar", "QRST")]
COLUMNS = ["length", "states", "deadShare", "trapSteps", "mistakeDepth", "extraMoves", "shortestSolutions",
           "greedyWins", "randomWinRate", "idleTools", "difficulty"]


def asset(mode, n):
    if mode == "normal":
        return os.path.join(ROOT, "assets", "RoridAdove", "Easy", f"Level {n}.json")
    return os.path.join(ROOT, "assets", "Challenge", f"Level {n}.json")


def mechanisms(d):
    cells = "".join(d["Data"])
    names = [name for name, codes in MECHS if any(c in cells for c in codes)]
    if d.get("IsGravityReversed"):
        names.append("reversed")
    return "+".join(names) or "-"


def fmt(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "yes" if v else "no"
    if isinstance(v, float):
        return f"{v:.3f}" if v < 10 else f"{v:.1f}"
    return str(v)


def write_table(jobs, report=None):
    if report is None:
        report = os.path.join(ROOT, "build", "level_report.jsonl")
        p = subprocess.run([WRIGGLE, "check-levels", "--analyze", "--jobs", str(jobs), "--out", report],
                           capture_output=True, text=True)
        sys.stderr.write(p.stderr)
    rows = []
    with open(report) as f:
        for line in f:
            j = json.loads(line)
            if "analysis" in j:
                rows.append(j)
    rows.sort(key=lambda j: (j["mode"] != "normal", j["level"]))
    with open(TABLE, "w") as f:
        f.write("mode,number,size,mechanisms," + ",".join(COLUMNS) + "\n")
        for j in rows:
            with open(asset(j["mode"], j["level"])) as lf:
                d = json.load(lf)["mapData"]
            a = j["analysis"]
            f.write(",".join([j["mode"], str(j["level"]), f"{d['SizeX']}x{d['SizeY']}", mechanisms(d)] +
                             [fmt(a.get(k)) for k in COLUMNS]) + "\n")
    return all(j.get("ok") for j in rows)


# --- a small PNG plot -------------------------------------------------------

FONT = {  # 3x5 digits and a few letters
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001001001001",
    "8": "111101111101111", "9": "111101111001111", " ": "000000000000000", "N": "101111111111101",
    "C": "111100100100111", "D": "110101101101110", "L": "100100100100111", "E": "111100111100111",
    "V": "101101101101010", "I": "111010010010111", "F": "111100111100100", "R": "110101110101101",
    "O": "111101101101111", "M": "101111111101101", "A": "010101111101101", "H": "101101111101101",
    "G": "111100101101111", "U": "101101101101111", "T": "111010010010010", "Y": "101101010010010",
    "S": "111100111001111", "P": "111101111100100", "-": "000000111000000", "B": "110101110101110",
    "K": "101110100110101", "W": "101101111111101", "X": "101101010101101",
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(b"\xff\xff\xff" * (w * h))

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def text(self, x, y, s, c, scale=2):
        for ch in s.upper():
            glyph = FONT.get(ch, FONT[" "])
            for i, bit in enumerate(glyph):
                if bit == "1":
                    self.rect(x + (i % 3) * scale, y + (i // 3) * scale, x + (i % 3) * scale + scale - 1,
                              y + (i // 3) * scale + scale - 1, c)
            x += 4 * scale

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def plot():
    with open(TABLE) as f:
        rows = list(csv.DictReader(f))
    normal = {int(r["number"]): float(r["difficulty"]) for r in rows if r["mode"] == "normal"}
    challenge = {int(r["number"]): float(r["difficulty"]) for r in rows if r["mode"] == "challenge"}
    W, H, L, R, T, B = 1100, 520, 60, 20, 40, 50
    c = Canvas(W, H)
    top = max(list(normal.values()) + list(challenge.values()) + [50])
    top = (int(top) // 25 + 1) * 25
    xmax = 275

    def X(n):
        return L + round((n - 1) * (W - L - R) / (xmax - 1))

    def Y(d):
        return H - B - round(d * (H - T - B) / top)

    grey, dark, blue, red, green = (225, 225, 225), (60, 60, 60), (40, 90, 200), (210, 60, 40), (40, 160, 80)
    for d in range(0, top + 1, 25):
        c.line(L, Y(d), W - R, Y(d), grey)
        c.text(L - 8 - 8 * len(str(d)), Y(d) - 5, str(d), dark)
    for n in range(25, 276, 25):
        c.line(X(n), H - B, X(n), H - B + 5, dark)
        c.text(X(n) - 4 * len(str(n)), H - B + 10, str(n), dark)
    for m in MILESTONES:
        c.line(X(m), T, X(m), H - B, (200, 230, 200))
    c.line(L, H - B, W - R, H - B, dark)
    c.line(L, T, L, H - B, dark)
    last = None
    for n in sorted(normal):
        p = (X(n), Y(normal[n]))
        if last:
            c.line(last[0], last[1], p[0], p[1], (150, 170, 220))
        c.rect(p[0] - 1, p[1] - 1, p[0] + 1, p[1] + 1, blue)
        last = p
    # Challenge levels drawn at their milestone, spread over the block.
    for first, lastc, m in BLOCKS:
        for k in range(first, lastc + 1):
            if k in challenge:
                x = X(m) + (k - first) * 3
                y = Y(challenge[k])
                c.rect(x - 2, y - 2, x + 2, y + 2, red)
    c.text(L, 12, "DIFFICULTY SCORE BY LEVEL", dark)
    c.rect(L + 370, 14, L + 378, 22, blue)
    c.text(L + 385, 12, "NORMAL", dark)
    c.rect(L + 450, 14, L + 458, 22, red)
    c.text(L + 465, 12, "CHALLENGE AT ITS MILESTONE", dark)
    c.line(L + 690, 18, L + 710, 18, (200, 230, 200))
    c.text(L + 717, 12, "MILESTONES", dark)
    c.save(PLOT)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--plot-only", action="store_true")
    ap.add_argument("--report")
    args = ap.parse_args()
    ok = True
    if not args.plot_only:
        ok = write_table(args.jobs, args.report)
    plot()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
