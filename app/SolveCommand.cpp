// wriggle solve --level FILE [--max-states N] [--max-memory MB] [--max-seconds S] [--all] [--write-hint]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "core/LevelFile.h"
#include "engine/Assets.h"
#include "game/Solver.h"
#include "game/PlayableLevel.h"
#include "undo_hint/HintManager.h"

namespace {

// Returns the status for bad input, so callers can report and leave in one statement.
int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle solve: %s\n", message.c_str());
    return 2;
}

// A large open level would otherwise take the machine's memory: the search
// stops here unless told otherwise (0: no bound).
constexpr size_t kDefaultMaxStates = 10'000'000;
// Counted in megabytes and shifted by 20 bits where it is used: 1024 becomes 1,073,741,824 bytes.
constexpr size_t kDefaultMaxMegabytes = 1024;

const char* kUsage =
    "usage: wriggle solve --level FILE [--max-states N] [--max-memory MB] [--max-held MB] [--max-seconds S] [--all]"
    " [--write-hint] [--progress] (--max-states defaults to 10000000 and --max-memory to 1024 MB, 0 lifts either;"
    " --max-held bounds what the search itself holds, as the editor's check does with 64; at a bound the"
    " search stops with solvable null; --all searches every state and counts the dead ends; --write-hint stores the"
    " solution as the level's hint)";

// Interrupted while the hint is written: the temporary goes, then the signal acts.
void OnSignal(int sig) {
    // The default action has to be restored before raise, or the signal would come back to this
    // handler. Ending by the signal itself lets the parent process see an interruption and not a
    // normal exit.
    RemovePendingTemporary();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Refuses an empty word, trailing characters, negative numbers, NaN and infinity. The upper bound
// keeps the callers' conversion to a 64-bit size_t in range. Fractions pass, as --max-seconds
// allows them; options that need whole numbers test for that themselves.
bool ParseCount(const std::string& v, double& out) {
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    return !v.empty() && !*end && out >= 0 && out < 1e15;
}

}  // namespace

// Parses the options, reads the level, searches, prints the result as JSON and, if asked, stores
// the hint. Bad arguments or an unreadable level give 2, a hint that was not stored gives 1. A
// search that stopped at a bound still gives 0 without --write-hint, so callers must look at
// "solvable".
int RunSolve(int argc, char** argv) {
    std::string levelPath;
    SolveLimits limits;
    limits.maxStates = kDefaultMaxStates;
    limits.maxBytes = kDefaultMaxMegabytes << 20;
    bool writeHint = false, progressLines = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option; false when the
        // command line ends first.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        double n = 0;
        if (a == "--level") {
            if (!value(levelPath) || levelPath.empty()) return Bad("--level needs a file");
        } else if (a == "--max-states") {
            // ParseCount has to come first, as it sets n and bounds it for the conversion. 2.5
            // converts to 2, which differs from 2.5, and is refused.
            if (!value(v) || !ParseCount(v, n) || n != double(size_t(n))) return Bad("--max-states needs a whole number");
            limits.maxStates = size_t(n);
        } else if (a == "--max-memory") {
            if (!value(v) || !ParseCount(v, n) || n != double(size_t(n)) || n > 1e9)
                return Bad("--max-memory needs a whole number of megabytes");
            // With at most 1e9 megabytes the shift gives about 1.05e15 bytes, well inside 64 bits.
            limits.maxBytes = size_t(n) << 20;
        } else if (a == "--max-held") {
            if (!value(v) || !ParseCount(v, n) || n != double(size_t(n)) || n > 1e9)
                return Bad("--max-held needs a whole number of megabytes");
            limits.maxHeldBytes = size_t(n) << 20;
        } else if (a == "--max-seconds") {
            if (!value(v) || !ParseCount(v, n)) return Bad("--max-seconds needs a number of seconds");
            limits.maxSeconds = n;
        } else if (a == "--all") {
            limits.countDeadEnds = true;
        } else if (a == "--write-hint") {
            writeHint = true;
        } else if (a == "--progress") {
            progressLines = true;  // for a program that runs the search: "progress STATES DEPTH SECONDS" lines
        } else {
            return Bad("unknown argument '" + a + "'; " + kUsage);
        }
    }
    if (levelPath.empty()) return Bad(std::string("--level is required; ") + kUsage);
    // Found once and kept in the limits; reading the level, the search and the hint all use this
    // same folder.
    limits.assets = engine::Assets::FindRoot(argv[0]);

    LevelFile level;
    std::string error;
    if (!ReadPlayableLevel(levelPath, limits.assets, level, error)) return Bad(error);

    // The live counter is for a person at a terminal, so it is off when standard error is
    // redirected or when --progress asks for whole lines.
    const bool terminal = isatty(2) && !progressLines;
    if (progressLines)
        limits.progress = [](const SolveProgress& p) {
            std::fprintf(stderr, "progress %zu %zu %.2f\n", p.states, p.depth, p.seconds);
            std::fflush(stderr);
        };
    else if (terminal)
        limits.progress = [](const SolveProgress& p) {
            // The carriage return makes each report overwrite the last one. The rate is shown as 0
            // until some time has passed, which avoids a division by zero.
            std::fprintf(stderr, "\r%zu states, depth %zu, %.0f states/s   ", p.states, p.depth,
                         p.seconds > 0 ? double(p.states) / p.seconds : 0.0);
        };
    const SolveResult r = SolveLevel(level, limits);
    // Sixty blanks between two carriage returns wipe the counter before other output follows.
    if (terminal && r.seconds >= 0.25) std::fprintf(stderr, "\r%60s\r", "");

    nlohmann::ordered_json j;
    // Three outcomes: true, false when the search gave a definite no, and null when it ended
    // without an answer.
    j["solvable"] = r.solvable ? nlohmann::ordered_json(*r.solvable) : nlohmann::ordered_json();
    j["moves"] = r.moves;
    j["length"] = r.moves.size();
    j["states"] = r.states;
    if (limits.countDeadEnds)
        j["deadEnds"] = r.deadEndsCounted ? nlohmann::ordered_json(r.deadEnds) : nlohmann::ordered_json();
    j["seconds"] = r.seconds;
    if (!r.error.empty()) j["error"] = r.error;
    // The first bound that applies is named, with memory as what remains. The words double as the
    // ends of the option names in the message below, so they must stay in step with --max-held,
    // --max-states, --max-seconds and --max-memory.
    if (!r.solvable) {
        // Which bound stopped it, so the caller knows what to raise.
        const char* bound = r.heldBytesReached                                           ? "held"
                            : r.maxStatesReached                                          ? "states"
                            : limits.maxSeconds > 0 && r.seconds >= limits.maxSeconds ? "seconds"
                                                                                       : "memory";
        j["stoppedBy"] = bound;
        std::fprintf(stderr, "wriggle solve: stopped at the %s bound before an answer (raise it with --max-%s)\n",
                     bound, bound);
    }
    // Standard output gets the JSON alone, and before the hint is written, so the result is not
    // lost if the write fails.
    std::printf("%s\n", j.dump().c_str());

    if (writeHint) {
        // The comparison is false both for an empty result and for a definite no, so the level
        // file is left alone in either case.
        if (r.solvable != true) {
            std::fprintf(stderr, "wriggle solve: no solution found; %s was not changed\n", levelPath.c_str());
            return 1;
        }
        level.hintData = HintOfMoves(level, r.moves, limits.assets);
        // Installed after the search, so until here an interrupt simply ends the program; no
        // temporary of the level has been started yet.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, OnSignal);
        std::string writeError;
        // The whole level is written out again from what was read, with the new hint in it, not
        // just the hint patched into the old text.
        if (!WriteFileAtomically(levelPath, WriteLevel(level), writeError)) {
            std::fprintf(stderr, "wriggle solve: cannot write the hint: %s\n", writeError.c_str());
            return 1;
        }
    }
    return 0;
}
