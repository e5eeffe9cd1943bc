#!/usr/bin/env python3
"""Remakes the campaign's levels with the climbing generator.

    scripts/remake_campaign.py [--jobs 5] [--only normal:201-275,challenge:1-70] [--scale 1.0]
    scripts/remake_campaign.py --install      # sound remade levels replace the shipped ones

Each level of docs/campaign_plan.csv is grown by `wriggle generate --climb`
into build/remake/ (three climbs from different seed layouts per level,
the best kept): generated slots from the builder's layouts at the plan's
mechanisms and a phone-sized board, hand-made slots from their own layout so
the lesson stays. The first lessons (1-30) and, with or without --polish,
each mechanism's first meeting from 31 on stay as made. Targets (moves,
states, trap steps) rise through the campaign; milestones, the last ten of
each mode and the challenge blocks get more time and higher targets; the three
levels after a first meeting are held under a cap rising from 80. A level
that cannot be made sound is named, with the rule it breaks, and the shipped
one stays.
"""
import argparse
import concurrent.futures
import csv
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRIGGLE = os.environ.get("WRIGGLE", os.path.join(ROOT, "build", "wriggle"))
OUT = os.path.join(ROOT, "build", "remake")
MILESTONES = {10, 30, 50, 70, 90, 110, 130, 150, 170, 190, 210}
BLOCKS = [(1, 6, 10), (7, 12, 30), (13, 18, 50), (19, 24, 70), (25, 30, 90), (31, 36, 110), (37, 42, 130),
          (43, 48, 150), (49, 54, 170), (55, 70, 190)]


def asset(mode, n):
    if mode == "normal":
        return os.path.join(ROOT, "assets", "RoridAdove", "Easy", f"Level {n}.json")
    return os.path.join(ROOT, "assets", "Challenge", f"Level {n}.json")


def targets(n):
    """(moves, states, traps) for normal level n."""
    if n <= 30:
        return 8 + n // 3, 0, 1
    if n <= 100:
        return 18 + (n - 31) // 8, 1500, 2
    if n <= 200:
        return 28 + (n - 100) // 10, 5000, 3
    return 46 + (n - 200) // 10, 30000, 5


def plan():
    with open(os.path.join(ROOT, "docs", "campaign_plan.csv")) as f:
        return list(csv.DictReader(f))


def around_milestones(report):
    """The median difficulty of the normal levels within 5 of each milestone."""
    d = {}
    with open(report) as f:
        for line in f:
            j = json.loads(line)
            if j.get("mode") == "normal" and isinstance(j.get("analysis"), dict):
                d[j["level"]] = j["analysis"]["difficulty"]
    out = {}
    for _, _, m in BLOCKS:
        v = sorted(d[n] for n in range(m - 5, m + 6) if n in d)
        out[m] = v[len(v) // 2] if v else 0
    return out


OPTIONS = {"states": None, "difficulty": {}, "curve": False, "target": None, "seed": 0}


def gentle(n):
    """The most difficulty early level n may have: a slow rise out of the tutorial."""
    d = 45 + (n - 8) * 3
    if n in MILESTONES:
        d += 10
    elif n % 5 == 0:
        d *= 0.8  # a breather
    return round(d, 1)


# Where a mechanism is first met from 31 on (hand-made, short by design).
FIRST_MEETINGS = [31, 36, 41, 51, 60, 66, 101]


def ramp(n):
    """The most difficulty normal level n may have when it is one of the three
    after a first meeting: the arc climbs from the lesson, not from a wall."""
    for first in FIRST_MEETINGS:
        k = n - first
        if 1 <= k <= 3 and n not in MILESTONES:
            return 80 + 12.5 * (k - 1)
    return None


def job(row, scale, attempt=0, polish=False, drop=None):
    mode, n = row["mode"], int(row["number"])
    milestone = n
    if mode == "challenge":
        milestone = next(m for a, b, m in BLOCKS if a <= n <= b)
    moves, states, traps = targets(milestone)
    seconds = 25 if milestone <= 100 else 35 if milestone <= 200 else 50
    hard = (mode == "normal" and (n in MILESTONES or n > 265)) or (mode == "challenge" and n > 60)
    if mode == "challenge":
        moves, traps, seconds = int(moves * 1.3), traps + 1, 45
        states = max(states, 3000)
    elif n % 5 == 0 and n not in MILESTONES and n < 266:
        moves, states, traps = int(moves * 0.75), states // 3, max(1, traps - 1)  # a breather
    if hard:
        moves, traps, seconds = int(moves * 1.2), traps + 1, seconds * 2
        states = states * 2
    if OPTIONS["states"]:
        states = OPTIONS["states"]
    limit = (12, 10) if mode == "normal" and n <= 100 else (16, 12)
    args = [WRIGGLE, "generate", "--climb", "--seed", str(n * 7 + (1000 if mode == "challenge" else 0) + 100003 * attempt + 7919 * OPTIONS["seed"]),
            "--restarts", "3", "--seconds", str(seconds * scale), "--target-length", str(moves),
            "--target-states", str(states), "--target-traps", str(traps),
            "--max-states", str(150000 if milestone > 200 else 60000)]
    if OPTIONS["target"]:
        args += ["--target-difficulty", str(OPTIONS["target"])]
    if OPTIONS["curve"] and mode == "normal" and n <= 30:
        args += ["--max-difficulty", str(gentle(n))]
    if mode == "challenge" and OPTIONS["difficulty"]:
        # Well past the bar the block must clear.
        args += ["--target-difficulty", str(round(1.45 * OPTIONS["difficulty"][milestone], 1))]
    if mode == "normal" and n <= 30:
        args += ["--greedy-may-win", "--max-random", "0.4"]
    if mode == "normal" and ramp(n):
        args += ["--max-difficulty", str(ramp(n))]
    if mode == "normal" and row["source"] == "hand" and n >= 31 and row["mechanisms"] != "-":
        # A mechanism's first meeting is short by design; a climb would grow
        # it into a full puzzle.
        return None
    if polish:
        # Climb on from what ships: its lesson and look stay, its faults go.
        args += ["--from", asset(mode, n)]
        if drop:
            args += ["--drop", drop]
    elif row["source"] == "hand":
        args += ["--from", asset(mode, n)]
        if mode == "normal" and n < 31:
            return None  # the first lessons stay as they are
    else:
        w, h = (int(v) for v in row["size"].split("x"))
        w, h = min(w, limit[0]), min(h, limit[1])
        args += ["--size", f"{max(w, 10)}x{max(h, 8)}", "--mechanisms", row["mechanisms"].replace("+", ",")]
    os.makedirs(os.path.join(OUT, mode), exist_ok=True)
    out = os.path.join(OUT, mode, f"{n}.json")
    final = out
    if attempt:
        out = os.path.join(OUT, mode, f"{n}.try{attempt}.json")
    args += ["--out", out]
    p = subprocess.run(args, capture_output=True, text=True)
    report = {"mode": mode, "level": n, "status": p.returncode, "error": p.stderr.strip(), "attempt": attempt}
    try:
        j = json.loads(p.stdout)
        report["rejected"] = j.get("rejected")
        a = j["analysis"]
        report.update({k: a.get(k) for k in ("length", "states", "trapSteps", "greedyWins", "randomWinRate",
                                               "idleTools", "difficulty")})
    except (ValueError, KeyError):
        pass
    if attempt:
        # A retry replaces the first try only when it is sound.
        if p.returncode != 0 or report.get("rejected"):
            return report
        shutil.move(out, final)
    with open(os.path.join(OUT, mode, f"{n}.log"), "w") as f:
        f.write(json.dumps(report) + "\n")
    return report


def refused():
    """The plan rows whose remade level is not sound."""
    out = []
    for row in plan():
        log = os.path.join(OUT, row["mode"], f"{row['number']}.log")
        if os.path.exists(log):
            with open(log) as f:
                r = json.loads(f.readline())
            if r["status"] != 0 or r.get("rejected"):
                out.append(row)
    return out


def parse_only(text):
    out = set()
    for part in text.split(","):
        mode, span = part.split(":")
        a, _, b = span.partition("-")
        for n in range(int(a), int(b or a) + 1):
            out.add((mode, n))
    return out


def install(fallback=False):
    done = bad = 0
    for mode in ("normal", "challenge"):
        d = os.path.join(OUT, mode)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if not name.endswith(".log"):
                continue
            with open(os.path.join(d, name)) as f:
                r = json.loads(f.readline())
            n = r["level"]
            # With --fallback a level refused only for a door or slide bar its
            # solution never works still beats the shipped one, which has that
            # fault and more.
            weak = fallback and r.get("rejected", "") and ("door" in r["rejected"] or "slidebar" in r["rejected"])
            if (r["status"] == 0 and not r.get("rejected")) or weak:
                shutil.copyfile(os.path.join(d, f"{n}.json"), asset(mode, n))
                done += 1
            else:
                bad += 1
                print(f"{mode} {n}: kept the shipped level: {r.get('rejected') or r.get('error')}")
    print(f"installed {done}, kept {bad}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--only")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--install", action="store_true")
    ap.add_argument("--fallback", action="store_true", help="with --install: also levels refused only for an idle door or slide bar")
    ap.add_argument("--retry", type=int, default=0, help="climb the refused levels again (attempt number)")
    ap.add_argument("--polish", action="store_true", help="climb from the shipped levels instead of new seed layouts")
    ap.add_argument("--drop", help="with --polish: mechanisms the shipped level shows that may go (slidebar)")
    ap.add_argument("--target-difficulty", type=float, help="the difficulty every chosen level should reach")
    ap.add_argument("--seed", type=int, default=0, help="another run of the same levels climbs other ways")
    ap.add_argument("--curve", action="store_true", help="levels 8-30 are held under a gently rising difficulty")
    ap.add_argument("--out", help="where the remade levels go (default build/remake)")
    ap.add_argument("--states", type=int, help="the states target for every level")
    ap.add_argument("--difficulty-from", help="a check-levels report: challenge levels aim well above the levels around their milestone")
    args = ap.parse_args()
    OPTIONS["states"] = args.states
    OPTIONS["curve"] = args.curve
    OPTIONS["seed"] = args.seed
    OPTIONS["target"] = args.target_difficulty
    if args.out:
        global OUT
        OUT = os.path.abspath(args.out)
    if args.difficulty_from:
        OPTIONS["difficulty"] = around_milestones(args.difficulty_from)
    if args.install:
        return install(args.fallback)
    rows = refused() if args.retry else plan()
    if args.only:
        want = parse_only(args.only)
        rows = [r for r in rows if (r["mode"], int(r["number"])) in want]
    # The bands that fail worst first: the finale, the late levels, the challenge blocks.
    def priority(r):
        n = int(r["number"])
        if r["mode"] == "challenge":
            return (1 if n > 54 else 3, n)
        return (0 if n > 250 else 2 if n > 200 else 4 if n > 100 else 5, -n)
    rows.sort(key=priority)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for r in pool.map(lambda row: job(row, args.scale, args.retry, args.polish, args.drop), rows):
            if r:
                print(json.dumps(r), flush=True)


if __name__ == "__main__":
    sys.exit(main())
