#!/usr/bin/env python3
"""The game's include graph: file circles and folder-to-folder edges.

  include_graph.py            folder edges and every circle of files
  include_graph.py --folders  only the folder edges with one example each
"""
import os, re, sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DIRS = ["engine", "core", "rules", "mechanisms", "gameplay", "undo_hint", "scene", "fx", "audio",
        "services", "shop", "flow", "ui", "game", "app", "synth"]
INC = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

def files():
    for d in DIRS:
        for dp, _, fs in os.walk(os.path.join(ROOT, d)):
            for f in fs:
                if f.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dp, f), ROOT)

def graph():
    g = {}
    for f in files():
        incs = []
        with open(os.path.join(ROOT, f), errors="replace") as fh:
            for line in fh:
                m = INC.match(line)
                if m:
                    inc = m.group(1)
                    if not os.path.exists(os.path.join(ROOT, inc)):
                        local = os.path.normpath(os.path.join(os.path.dirname(f), inc))
                        if os.path.exists(os.path.join(ROOT, local)):
                            inc = local
                    incs.append(inc)
        g[f] = incs
    return g

def folder(f):
    return f.split("/")[0]

def sccs(g):
    # Tarjan, iterative; a .cpp and its .h count as one unit so that the
    # circle "A.cpp -> B.h -> A.h" shows up.
    unit = lambda f: os.path.splitext(f)[0]
    ug = defaultdict(set)
    for f, incs in g.items():
        for i in incs:
            if i in g and unit(i) != unit(f):
                ug[unit(f)].add(unit(i))
        ug[unit(f)]
    index, low, on, st, out, n = {}, {}, set(), [], [], [0]
    for v0 in list(ug):
        if v0 in index:
            continue
        stack = [(v0, iter(sorted(ug[v0])))]
        index[v0] = low[v0] = n[0]; n[0] += 1; st.append(v0); on.add(v0)
        while stack:
            v, it = stack[-1]
            w = next(it, None)
            if w is None:
                stack.pop()
                if stack:
                    low[stack[-1][0]] = min(low[stack[-1][0]], low[v])
                if low[v] == index[v]:
                    comp = []
                    while True:
                        x = st.pop(); on.discard(x); comp.append(x)
                        if x == v: break
                    if len(comp) > 1:
                        out.append(sorted(comp))
            elif w not in index:
                index[w] = low[w] = n[0]; n[0] += 1; st.append(w); on.add(w)
                stack.append((w, iter(sorted(ug[w]))))
            elif w in on:
                low[v] = min(low[v], index[w])
    return out, ug

def main():
    g = graph()
    edges = defaultdict(list)
    for f, incs in g.items():
        for i in incs:
            if i in g and folder(i) != folder(f):
                edges[(folder(f), folder(i))].append(f"{f} -> {i}")
    for (a, b), ex in sorted(edges.items()):
        print(f"{a:10} -> {b:10} {len(ex):3}  e.g. {ex[0]}")
    if "--folders" in sys.argv:
        return
    comps, ug = sccs(g)
    for c in comps:
        print(f"\ncircle of {len(c)} units:")
        cs = set(c)
        for u in c:
            print("  ", u, "->", ", ".join(sorted(x for x in ug[u] if x in cs)))
    # folder-level circles
    fg = defaultdict(set)
    for (a, b) in edges:
        fg[a].add(b)
    fcomps, _ = sccs({a + "/x.h": [b + "/x.h" for b in bs] for a, bs in fg.items()})
    for c in fcomps:
        print("\nfolder circle:", " ".join(x.split("/")[0] for x in c))

main()
