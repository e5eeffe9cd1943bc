#!/usr/bin/env python3
"""Writes docs/campaign_plan.csv: the curve of the campaign, one line per level.

Columns: mode, number, source (hand: scripts/teaching_levels.py; gen: made by
`wriggle generate` from this line), mechanisms, size, difficulty (target of
the generator's combined figure), idea.

Each mechanism is introduced alone in a hand-made level, used in the levels
after it, then mixed with the others; every fifth level is a breather; the
milestones that open challenge blocks (10, 30, 50, ...) are a little harder.
A challenge block is harder than the normal levels around its milestone and
uses only what the player has met by then.
"""
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Where each mechanism is first met (hand-made levels).
INTRO = [
    (1, "apple"), (2, "climb"), (4, "fall"), (7, "spike"), (11, "rock"), (14, "rock-on-spike"),
    (17, "vip"), (21, "net"), (26, "toxic"), (31, "teleport"), (36, "teleport2"), (41, "door"),
    (51, "laser"), (60, "bomb"), (66, "slidebar"), (101, "reversed"),
]
HAND = {1: "the first apple (right only)", 2: "the first climb (right and up)", 3: "an apple behind the worm",
        4: "down through a hole", 5: "two apples for a high step", 6: "grow to bridge a gap",
        7: "spikes (overlay): climb over them", 11: "a rock as a step", 14: "a rock onto spikes",
        17: "the VIP apple", 21: "a net over a gap", 26: "toxic water", 31: "a teleport through a wall and back for the apple",
        36: "two teleport pairs: the left one leads right", 41: "a door held open long enough to pass", 42: "a door held open by a rock",
        44: "a floor door that closes into a bridge", 52: "a beam along the floor stopped by a dropped rock", 51: "a rock pushed along a beam as a shield and a step", 60: "a bomb pushed to the wall and set off from afar",
        66: "a button in a dip slides a bridge over a gap", 101: "reversed gravity (overlay)"}
# Levels first planned as generated, then made by hand.
LATE_HAND = {52}
MILESTONES = [10, 30, 50, 70, 90, 110, 130, 150, 170, 190]
# Challenge blocks: (first, last, milestone).
BLOCKS = [(1, 6, 10), (7, 12, 30), (13, 18, 50), (19, 24, 70), (25, 30, 90), (31, 36, 110), (37, 42, 130),
          (43, 48, 150), (49, 54, 170), (55, 70, 190)]


def available(n):
    return [m for first, m in INTRO if first <= n]


def base_difficulty(n):
    return 24 + 80 * (n / 275) ** 0.7


def size_for(n, rng, breather):
    if n <= 100:
        w = min(16, 10 + n // 15 + rng.randint(0, 2))
        h = min(12, 7 + n // 30 + rng.randint(0, 1))
    else:
        w = min(20, 14 + (n - 100) // 40 + rng.randint(0, 2))
        h = min(14, 9 + (n - 100) // 50 + rng.randint(0, 1))
    if breather:
        w, h = max(10, w - 3), max(7, h - 1)
    return w, h


def mechs_for(n, rng, breather):
    avail = [m for m in available(n) if m not in ("climb", "fall")]
    recent = [m for first, m in INTRO if first <= n and n - first < 6 and m not in ("climb", "fall", "apple")]
    if breather:
        return [rng.choice(avail)]
    picks = []
    if recent:
        picks.append(recent[-1])
    # Older mechanisms come back so nothing is forgotten.
    extra = 0 if n < 20 else 1 if n < 80 else rng.choice([1, 2])
    pool = [m for m in avail if m not in picks and m != "reversed"]
    rng.shuffle(pool)
    picks += pool[:extra]
    if not picks:
        picks = [rng.choice(avail)]
    if "reversed" in avail and "reversed" not in picks and n > 101 and rng.random() < 0.22 and "bomb" not in picks:
        picks.append("reversed")
    if rng.random() < 0.5 and "apple" not in picks:
        picks.append("apple")
    return picks


def idea(mechs):
    return " + ".join(mechs)


def main():
    rng = random.Random(275)
    lines = ["mode,number,source,mechanisms,size,difficulty,idea"]
    for n in range(1, 276):
        if n in HAND:
            if n in LATE_HAND:  # keeps the random choices of the lines after it
                b = n % 5 == 0 and n not in MILESTONES
                mechs_for(n, rng, b), size_for(n, rng, b)
            mech = [m for first, m in INTRO if first == n]
            lines.append(f"normal,{n},hand,{'+'.join(mech) if mech else '-'},-,-,{HAND[n]}")
            continue
        breather = n % 5 == 0 and n not in MILESTONES
        mechs = mechs_for(n, rng, breather)
        w, h = size_for(n, rng, breather)
        d = base_difficulty(n) * (0.75 if breather else 1.12 if n in MILESTONES else 1.0)
        note = "breather" if breather else "milestone" if n in MILESTONES else idea(mechs)
        lines.append(f"normal,{n},gen,{'+'.join(mechs)},{w}x{h},{d:.0f},{note}")
    for first, last, milestone in BLOCKS:
        for c in range(first, last + 1):
            mechs = mechs_for(milestone, rng, False)
            extra = [m for m in available(milestone) if m not in mechs and m not in ("climb", "fall", "reversed")]
            if extra and rng.random() < 0.6:
                mechs.insert(0, rng.choice(extra))
            w, h = size_for(milestone + 15, rng, False)
            if milestone <= 90:
                w, h = min(w, 16), min(h, 12)
            d = base_difficulty(milestone) * 1.35 + (c - first) * 2
            lines.append(f"challenge,{c},gen,{'+'.join(mechs)},{w}x{h},{d:.0f},harder than normal {milestone}")
    with open(os.path.join(ROOT, "docs", "campaign_plan.csv"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
