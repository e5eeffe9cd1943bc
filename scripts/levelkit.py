#!/usr/bin/env python3
"""Writes hand-made levels from their rows and checks each with `wriggle play`.

    scripts/levelkit.py scripts/teaching_levels.py [--only N]

A level source is a dict: mode ("normal"/"challenge"), number, rows (top row
first), moves (a winning move string: the design's intended solution) and the
optional lists of the level file; seed=True marks a layout the climber grew
the shipped level from, written only when --only names it. Each level is
written to its asset path and played with its moves; then the solver
stores a shortest solution as its hint.
"""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRIGGLE = os.environ.get("WRIGGLE", os.path.join(ROOT, "build", "wriggle"))


def asset_path(mode, number):
    if mode == "normal":
        return os.path.join(ROOT, "assets", "RoridAdove", "Easy", f"Level {number}.json")
    return os.path.join(ROOT, "assets", "Challenge", f"Level {number}.json")


def level_text(src, hint=None):
    rows = src["rows"]
    m = {
        "SizeX": len(rows[0]),
        "SizeY": len(rows),
        "Data": rows,
        "mapOffset": [0, -len(rows) / 2, 0],
        "mapScale": [1, 1, 1],
        "IsGravityReversed": src.get("reversed", False),
        "listTeleportPos": [],
        "TeleportDirection": "",
        "listOpenDoorPos": src.get("doors", []),
        "listOpenDoorStateClose": src.get("doorsClosed", [True] * len(src.get("doors", []))),
        "listButtonOpenDoorPos": src.get("buttons", []),
        "listButtonOpenDoorPosData": [],
        "listSlideBarPos": src.get("bars", []),
        "listSlideBarDirectionHorzontal": src.get("barsHorizontal", [False] * (len(src.get("bars", [])) // 2)),
    }
    for r in rows:
        assert len(r) == len(rows[0]), (src["number"], r)
    return json.dumps({"mapData": m, "hintData": hint or {"allStep": []}}, indent=1)


FLIP = dict(zip("ghqrcdCDLMQRlm", "hgrqdcDCMLRQml"))


def flipped(src):
    """The level drawn with normal gravity, turned upside down with gravity reversed."""
    out = dict(src)
    h = len(src["rows"])
    out["rows"] = ["".join(FLIP.get(c, c) for c in row) for row in reversed(src["rows"])]
    out["moves"] = src["moves"].translate(str.maketrans("UD", "DU"))
    out["reversed"] = True
    for key in ("doors", "buttons"):
        if key in src:
            out[key] = [[x, h - 1 - y] for x, y in src[key]]
    assert "bars" not in src, "flip a level with slide bars by hand"
    return out


def build(src):
    if src.get("flip"):
        src = flipped(src)
    path = asset_path(src["mode"], src["number"])
    with open(path, "w") as f:
        f.write(level_text(src) + "\n")
    with tempfile.TemporaryDirectory() as tmp:
        hint_file = os.path.join(tmp, "hint.json")
        out = subprocess.run([WRIGGLE, "play", "--level", path, "--moves", src["moves"], "--record", hint_file],
                             capture_output=True, text=True)
        if out.returncode != 0:
            return f"{path}: {out.stderr.strip()}"
        result = json.loads(out.stdout)
        if result["outcome"] != "won":
            return f"{src['mode']} {src['number']}: {result['outcome']} after {result['movesPlayed']} moves, refused {result['refused']}\n  " + "\n  ".join(result["rows"])
        with open(hint_file) as f:
            hint = json.load(f)
    with open(path, "w") as f:
        f.write(level_text(src, hint) + "\n")
    # The shipped hint is a shortest solution: the solver's.
    out = subprocess.run([WRIGGLE, "solve", "--level", path, "--write-hint"], capture_output=True, text=True)
    if out.returncode != 0 or not json.loads(out.stdout).get("solvable"):
        return f"{path}: the solver does not prove it: {out.stdout.strip()} {out.stderr.strip()}"
    return None


def main():
    source = sys.argv[1]
    only = None
    if "--only" in sys.argv:
        only = int(sys.argv[sys.argv.index("--only") + 1])
    scope = {}
    with open(source) as f:
        exec(f.read(), scope)
    failures = 0
    for src in scope["LEVELS"]:
        if only is not None and src["number"] != only:
            continue
        if only is None and src.get("seed"):
            continue  # the shipped level was grown from it
        err = build(src)
        if err:
            failures += 1
            print(err)
        else:
            print(f"{src['mode']} {src['number']}: ok ({len(src['moves'])} moves)")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
