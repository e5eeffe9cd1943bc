#!/usr/bin/env python3
"""Makes the generated levels of docs/campaign_plan.csv with `wriggle generate`.

    scripts/generate_campaign.py [--jobs 6] [--only normal:8-100] [--force] [--candidates 150]
    scripts/generate_campaign.py --force --too-easy      # remake the challenge levels not harder than their milestone

Each plan line becomes one `wriggle generate` run (seeded by mode and number,
so a rerun makes the same level); lines whose level file exists are skipped
unless --force. A line with no accepted candidate is retried with other seeds,
then with its mechanisms pared down to the first one. Results go to
build/generate-log.jsonl.
"""
import argparse
import concurrent.futures
import csv
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRIGGLE = os.environ.get("WRIGGLE", os.path.join(ROOT, "build", "wriggle"))


def asset_path(mode, number):
    if mode == "normal":
        return os.path.join(ROOT, "assets", "RoridAdove", "Easy", f"Level {number}.json")
    return os.path.join(ROOT, "assets", "Challenge", f"Level {number}.json")


BLOCKS = [(1, 6, 10), (7, 12, 30), (13, 18, 50), (19, 24, 70), (25, 30, 90), (31, 36, 110), (37, 42, 130),
          (43, 48, 150), (49, 54, 170), (55, 70, 190)]


def challenge_floor(number, margin):
    """A challenge level must beat the normal levels around its milestone
    (their mean measured difficulty in docs/levels.csv, times the margin)."""
    path = os.path.join(ROOT, "docs", "levels.csv")
    if margin <= 0 or not os.path.exists(path):
        return 0
    with open(path) as f:
        normal = {int(r["number"]): float(r["difficulty"]) for r in csv.DictReader(f) if r["mode"] == "normal"}
    for first, last, m in BLOCKS:
        if first <= number <= last:
            near = [normal[n] for n in range(m - 5, m + 6) if n in normal]
            return margin * sum(near) / len(near) if near else 0
    return 0


def run(line, candidates, max_states, timeout, margin=0):
    mode, number = line["mode"], int(line["number"])
    out = asset_path(mode, number)
    mechs = line["mechanisms"].replace("+", ",")
    attempts = []
    base_seed = (1 if mode == "normal" else 100000) + number * 7919
    plans = [(mechs, base_seed + k) for k in range(3)]
    first = mechs.split(",")[0]
    if first != mechs:
        plans += [(first + ",apple", base_seed + 50), (first, base_seed + 51)]
    for m, seed in plans:
        cmd = [WRIGGLE, "generate", "--out", out, "--seed", str(seed), "--size", line["size"], "--mechanisms", m,
               "--difficulty", line["difficulty"], "--candidates", str(candidates), "--max-states", str(max_states)]
        if mode == "challenge" and margin > 0:
            cmd += ["--min-difficulty", f"{challenge_floor(number, margin):.1f}"]
        try:
            p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            attempts.append({"mode": mode, "number": number, "mechanisms": m, "seed": seed, "rejected": "timeout"})
            continue
        try:
            result = json.loads(p.stdout.strip().splitlines()[-1])
        except (json.JSONDecodeError, IndexError):
            result = {"error": p.stderr.strip()}
        result.update({"mode": mode, "number": number, "mechanisms": m, "seed": seed})
        attempts.append(result)
        if p.returncode == 0:
            return result, attempts
    return None, attempts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--only", default="")
    ap.add_argument("--force", action="store_true")
    ap.add_argument("--candidates", type=int, default=150)
    ap.add_argument("--max-states", type=int, default=30000)
    ap.add_argument("--timeout", type=int, default=90, help="seconds per attempt")
    ap.add_argument("--challenge-margin", type=float, default=1.15,
                    help="challenge levels at least this many times the normal difficulty at their milestone")
    ap.add_argument("--too-easy", action="store_true",
                    help="remake only the challenge levels below that floor (with --force)")
    args = ap.parse_args()
    with open(os.path.join(ROOT, "docs", "campaign_plan.csv")) as f:
        lines = [l for l in csv.DictReader(f) if l["source"] == "gen"]
    if args.only:
        mode, _, rng = args.only.partition(":")
        lo, _, hi = rng.partition("-")
        lines = [l for l in lines if l["mode"] == mode and int(lo) <= int(l["number"]) <= int(hi or lo)]
    if args.too_easy:
        with open(os.path.join(ROOT, "docs", "levels.csv")) as f:
            measured = {(r["mode"], int(r["number"])): float(r["difficulty"]) for r in csv.DictReader(f)}
        lines = [l for l in lines if l["mode"] == "challenge" and
                 measured.get(("challenge", int(l["number"])), 0) < challenge_floor(int(l["number"]), args.challenge_margin)]
    if not args.force:
        lines = [l for l in lines if not os.path.exists(asset_path(l["mode"], int(l["number"])))]
    os.makedirs(os.path.join(ROOT, "build"), exist_ok=True)
    failed = []
    with open(os.path.join(ROOT, "build", "generate-log.jsonl"), "a") as log, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run, l, args.candidates, args.max_states, args.timeout, args.challenge_margin): l for l in lines}
        for fut in concurrent.futures.as_completed(futures):
            l = futures[fut]
            result, attempts = fut.result()
            for a in attempts:
                log.write(json.dumps(a) + "\n")
            log.flush()
            tag = f"{l['mode']} {l['number']}"
            if result:
                print(f"{tag}: length {result['length']} states {result['states']} "
                      f"difficulty {result['difficulty']:.0f} (target {l['difficulty']}) uses {result['used']}", flush=True)
            else:
                failed.append(tag)
                print(f"{tag}: FAILED {attempts[-1].get('rejected', attempts[-1])}", flush=True)
    if failed:
        print("failed:", ", ".join(failed))
        sys.exit(1)


if __name__ == "__main__":
    main()
