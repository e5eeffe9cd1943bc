#!/usr/bin/env python3
"""The analyser's figures per band of levels, as a Markdown table.

    build/wriggle check-levels --analyze --out report.jsonl
    scripts/level_bands.py report.jsonl [--band 25]

Per band of normal levels (and the challenge levels in bands of the same
size): median shortest length, states, trap steps, mistake depth, extra moves
and random-player win rate, how many levels the greedy player wins, how many
have an idle tool, and the median difficulty score.
"""
import json
import statistics
import sys


def load(path):
    out = []
    with open(path) as f:
        for line in f:
            j = json.loads(line)
            if "analysis" in j:
                out.append(j)
    return out


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def table(rows, band):
    head = ("| levels | length | states | traps | mistake | extra | random win | greedy wins | idle tool | difficulty |\n"
            "|---|---|---|---|---|---|---|---|---|---|")
    lines = [head]
    for mode in ("normal", "challenge"):
        levels = sorted((r for r in rows if r["mode"] == mode), key=lambda r: r["level"])
        for i in range(0, len(levels), band):
            chunk = levels[i:i + band]
            a = [r["analysis"] for r in chunk]
            name = f"{'' if mode == 'normal' else 'C'}{chunk[0]['level']}-{chunk[-1]['level']}"
            lines.append("| {} | {:.0f} | {:.0f} | {:.0f} | {:.0f} | {:.0f} | {:.1f}% | {} | {} | {:.0f} |".format(
                name, med(x["length"] for x in a), med(x["states"] for x in a), med(x["trapSteps"] for x in a),
                med(x["mistakeDepth"] for x in a), med(x["extraMoves"] for x in a),
                100 * med(x["randomWinRate"] for x in a), sum(1 for x in a if x["greedyWins"]),
                sum(1 for x in a if x["idleTools"]), med(x["difficulty"] for x in a)))
    return "\n".join(lines)


def main():
    band = 25
    if "--band" in sys.argv:
        band = int(sys.argv[sys.argv.index("--band") + 1])
    print(table(load(sys.argv[1]), band))


if __name__ == "__main__":
    main()
