#!/usr/bin/env python3
"""Collects the captions the game shows into assets/lang/wriggle.pot.

A caption is a string literal in the screens, the flow and the shop that a
player reads: button captions, titles, messages. Node names, log lines,
store keys and analytics names are left out by the rules below. Counted texts
are written as "{0}" patterns (the label's number fills the hole, see
engine/Captions.h); plural entries come from PLURALS. Run after adding a
caption, then bring every .po up to date with msgmerge (`--check` only says
whether the template is up to date):

    scripts/extract_captions.py && for f in assets/lang/*.po; do msgmerge -q -U --backup=none "$f" assets/lang/wriggle.pot; done
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = ["ui", "flow", "shop", "fx", "app/GameCommand.cpp"]
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Lines that never carry a caption.
NOT_CAPTION_LINE = re.compile(r'#include|Log\(|LogError|LogEvent|fprintf|Fail\(|GetInt|SetInt|GetString|SetString|'
                              r'GetFloat|SetFloat|HasKey|DeleteKey|ReadInt|ReadFloat|ReadCount|AddToInt|Trigger\(|PlaySFX|ReportOnce|'
                              r'throw|static_assert|Usage\(|params|Param\(')
# Texts that are shown but come from code that builds them: the patterns.
PATTERNS = [
    "LEVEL {0}", "CHALLENGE {0}", "TEST {0}", "LEVEL {0}/{1}", "Version {0}", "Reward in {0} s",
    "+{0} hints +{1} undos +{2} skips", "Bundle: {0} coins, {1} hints, {2} undos, {3} skips", "My level {0}",
    "Delete {0}? This cannot be undone.", "Saved as {0}, checked.", "Saved as {0}, unchecked.",
    "Saved as {0}, unchecked: the check is still running.",
    # The editor's check measures and the level reader's reasons a painted level can fail with.
    "difficulty {0}, {1}, greedy player wins, random players win {2}%",
    "difficulty {0}, {1}, greedy player loses, random players win {2}%",
    "the grid has {0} worm heads '9' ({1} and {2}); a level has exactly one",
    "the worm head '9' at {0} has no body segment '3' next to it",
    "the teleport at {0} has no partner ({1} teleports of its family \"{2}\")",
    "the level has {0} {1} but the scene can show only {2}",
    "the level has {0} {1}; a level may have at most {2}",
    "row {0}, column {1}",
]
# Counted texts with a plural: (singular, plural).
PLURALS = [
    ("{0} coin", "{0} coins"),
    ("{0} hint", "{0} hints"),
    ("{0} undo", "{0} undos"),
    ("{0} skip", "{0} skips"),
    ("{0} move", "{0} moves"),
    ("{0} position", "{0} positions"),
    ("{0} trap step", "{0} trap steps"),
]
# Texts of other files the game shows.
EXTRA_FILES = [("assets/shop_catalogue.json", "name")]
# Shown captions a rule would miss, and literals that look like captions but are not.
EXTRA = ["WRIGGLE", "LANGUAGE", "REDUCE MOTION", "GAME SPEED", "LARGER TEXT", "MOVE PAD", "RIGHT", "LEFT",
         "CENTRE", "CONTROLS", "ACCESSIBILITY", "RESET TO DEFAULTS", "PRESS A KEY...", "PRESS A BUTTON...",
         "KEYBOARD", "GAMEPAD", "MOVE UP", "MOVE DOWN", "MOVE LEFT", "MOVE RIGHT", "UNDO", "HINT", "RESTART", "BACK",
         "CONFIRM", "ON", "OFF", "SYSTEM", "That key already does something else.", "1x", "1.5x", "2x",
         # The editor's pens and the level reader's words, shown inside sentences.
         "empty", "wall", "worm head", "worm body", "portal", "apple", "VIP apple", "rock", "bomb", "remote trigger",
         "spider net", "toxic water", "spikes", "laser gun", "teleport", "door button", "door", "slide-bar button", "code",
         "the grid has no worm head '9'", "teleports", "doors", "door buttons", "lasers", "slide bars", "slide-bar buttons"]
NOT_CAPTIONS = {"X", "N/A", "...", "Version", "GEM", "IQ", "DESIGNER", "SKIN", "BG", "BLOCK", "CL", "CR", "LC", "RC",
                "AD", "LEVEL N", "Complete7Day", "Rate", "PlayTime", "Main Camera", "<svg", "H+", "H-", "W+", "W-",
                # Pieces of texts built around a level's name: shown only inside the whole text.
                ", checked.", ", unchecked.", ", unchecked: the check is still running.", "? This cannot be undone.",
                ". The solution is its hint.",
                # Pieces of error lines written to the log.
                "; default level counts", "; only the default looks are kept"}


def looks_like_caption(s):
    if not re.search(r"[A-Za-z]", s) or s in NOT_CAPTIONS or re.match(r"[#%<)\"-]|wriggle", s) and not s.startswith("<s"):
        return False
    if "%" in s.replace("%>", "") or "=\"" in s:
        return False
    if re.search(r"[_/\\]|\.(svg|json|png|ogg|txt|db)\b|^[a-z]|::|%[sd]", s.replace("<br>", "").replace("</s>", "").replace("</size>", "")):
        return False
    if re.fullmatch(r"[A-Z][a-z]+(?:[A-Z][a-z0-9]*)+", s):  # CamelCase: a node name
        return False
    if re.fullmatch(r"[A-Z][a-z]+", s):  # one capitalised word: a node name ("Title", "Shadow")
        return False
    if s.strip() != s or s.endswith(": ") or len(s) < 2:
        return False
    return True


def unescape(s):
    out, i = "", 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            c = s[i + 1]
            if c == "u":
                out += chr(int(s[i + 2:i + 6], 16))
                i += 6
                continue
            out += {"n": "\n", "t": "\t"}.get(c, c)
            i += 2
            continue
        out += s[i]
        i += 1
    return out


def literals():
    for src in SOURCES:
        path = os.path.join(ROOT, src)
        files = [path] if os.path.isfile(path) else [
            os.path.join(d, f) for d, _, fs in os.walk(path) for f in sorted(fs) if f.endswith((".cpp", ".h"))]
        for f in sorted(files):
            for n, line in enumerate(open(f, encoding="utf-8"), 1):
                if NOT_CAPTION_LINE.search(line) or line.strip().startswith("//"):
                    continue
                for m in LITERAL.finditer(line):
                    s = unescape(m.group(1))
                    if looks_like_caption(s):
                        yield s, "%s:%d" % (os.path.relpath(f, ROOT), n)


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    seen = {}
    for s, where in literals():
        seen.setdefault(s, []).append(where)
    # A literal that a pattern shows (with its numbers) needs no entry of its own.
    def pattern_re(p):
        return re.compile("^" + re.sub(r"\\\{\d\\\}", "[^A-Za-z]+", re.escape(p)) + "$")
    shown_by_pattern = [pattern_re(p) for p in PATTERNS] + [pattern_re(x) for pair in PLURALS for x in pair]
    for s in list(seen):
        if any(r.match(s) for r in shown_by_pattern) or not re.search(r"[A-Za-z]", re.sub(r"<[^>]*>", "", s)):
            del seen[s]
    for s in PATTERNS + EXTRA:
        seen.setdefault(s, [])
    for f, field in EXTRA_FILES:
        data = json.load(open(os.path.join(ROOT, f), encoding="utf-8"))
        stack = [data]
        while stack:
            x = stack.pop()
            if isinstance(x, dict):
                if isinstance(x.get(field), str) and x[field]:
                    seen.setdefault(x[field], []).append(f)
                stack.extend(x.values())
            elif isinstance(x, list):
                stack.extend(x)
    out = ['# Captions of Wriggle. Each message id is the English text as shown.',
           '# "{0}" and "{1}" stand for numbers the game fills in; keep them in the translation.',
           '# "<br>" breaks a line, "<size=N>" and "<sprite=0>" (the coin) are markup: keep them.',
           'msgid ""', 'msgstr ""', '"Project-Id-Version: Wriggle 1.0\\n"', '"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n"',
           '"Last-Translator: \\n"', '"Language-Team: \\n"', '"Language: \\n"', '"MIME-Version: 1.0\\n"',
           '"Content-Type: text/plain; charset=UTF-8\\n"', '"Content-Transfer-Encoding: 8bit\\n"',
           '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"', '']
    for s in sorted(seen):
        for where in sorted(set(seen[s]))[:3]:
            out.append("#: " + where)
        out += ["msgid " + quote(s), 'msgstr ""', ""]
    for one, many in PLURALS:
        out += ["msgid " + quote(one), "msgid_plural " + quote(many), 'msgstr[0] ""', 'msgstr[1] ""', ""]
    path = os.path.join(ROOT, "assets/lang/wriggle.pot")
    if "--check" in sys.argv[1:]:
        def ids(lines):
            return {l for l in lines if l.startswith(("msgid", "msgctxt"))}
        have = ids(open(path, encoding="utf-8").read().split("\n"))
        want = ids(out)
        for l in sorted(want - have):
            print("missing from the template: " + l)
        for l in sorted(have - want):
            print("no longer shown: " + l)
        if have != want:
            print("run scripts/extract_captions.py, then msgmerge every catalogue")
            return 1
        return 0
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print("%d captions" % (len(seen) + len(PLURALS)))


if __name__ == "__main__":
    sys.exit(main())
