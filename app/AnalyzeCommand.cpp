// wriggle analyze LEVEL [--json] [--max-states N] [--max-seconds S] [--tries N] [--seed N] [--no-tools]
// What a level asks of the player, measured on its state graph (LevelAnalysis).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "app/AnalysisJson.h"
#include "core/LevelFile.h"
#include "engine/Assets.h"
#include "game/LevelAnalysis.h"
#include "game/PlayableLevel.h"

namespace {

int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle analyze: %s\n", message.c_str());
    return 2;
}

const char* kUsage =
    "usage: wriggle analyze LEVEL [--json] [--max-states N] [--max-seconds S] [--tries N] [--seed N] [--no-tools]"
    " (N states in the graph before it stops, default 300000; --tries random players, default 200;"
    " --no-tools skips solving again without each tool)";

// Reads through a double, so "1e3" is accepted as 1000 while "2.5" fails the floor test and "12x"
// leaves text at end. The empty string needs its own test, because strtod then leaves end on the
// terminator and returns 0. NaN fails both range comparisons. out is written even when the result
// is false, so use it only after true.
bool ParseWhole(const std::string& v, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    return !v.empty() && !*end && out >= lo && out <= hi && out == std::floor(out);
}

std::string Yes(bool b) { return b ? "yes" : "no"; }

}  // namespace

int RunAnalyze(int argc, char** argv) {
    std::string levelPath;
    bool json = false;
    AnalyzeLimits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read the value again as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        double n = 0;
        if (a == "--json") {
            json = true;
        } else if (a == "--level") {
            if (!value(levelPath) || levelPath.empty()) return Bad("--level needs a file");
        } else if (a == "--max-states") {
            // The upper bound is checked before the cast, so the double always fits the integer
            // type it is turned into. The same holds for --tries and --seed below.
            if (!value(v) || !ParseWhole(v, 0, 1e9, n)) return Bad("--max-states needs a whole number");
            limits.maxStates = size_t(n);
        } else if (a == "--max-seconds") {
            char* end = nullptr;
            if (!value(v)) return Bad("--max-seconds needs a number of seconds");
            limits.maxSeconds = std::strtod(v.c_str(), &end);
            // Written as a negated comparison so that NaN is refused along with negative numbers;
            // zero is accepted.
            if (v.empty() || *end || !(limits.maxSeconds >= 0)) return Bad("--max-seconds needs a number of seconds");
        } else if (a == "--tries") {
            if (!value(v) || !ParseWhole(v, 0, 1e6, n)) return Bad("--tries needs a whole number");
            limits.randomTries = int(n);
        } else if (a == "--seed") {
            if (!value(v) || !ParseWhole(v, 0, 1e18, n)) return Bad("--seed needs a whole number");
            limits.seed = uint64_t(n);
        } else if (a == "--no-tools") {
            limits.tools = false;
        } else if (!a.empty() && a[0] != '-' && levelPath.empty()) {
            levelPath = a;
        } else {
            return Bad("unknown argument '" + a + "'; " + kUsage);
        }
    }
    if (levelPath.empty()) return Bad(std::string("a level file is required; ") + kUsage);
    limits.assets = engine::Assets::FindRoot(argv[0]);

    LevelFile level;
    std::string error;
    if (!ReadPlayableLevel(levelPath, limits.assets, level, error)) return Bad(error);
    const LevelAnalysis r = AnalyzeLevel(level, limits);
    // An error ends the command only when no solution was found. With a solution the figures are
    // still worth printing, and the JSON form carries the error beside them.
    if (!r.error.empty() && r.solvable != true) return Bad(levelPath + ": " + r.error);

    if (json) {
        std::printf("%s\n", AnalysisJson(r).dump().c_str());
        // The exit code says that the analysis ran, not that the level can be solved: an
        // unsolvable level returns 0 as well.
        return 0;
    }
    std::printf("%s\n", levelPath.c_str());
    if (!r.complete)
        std::printf("  the search stopped at %s: %zu states; the figures below are of what it reached\n",
                    r.stopped.c_str(), r.states);
    // solvable has three states: yes, no, and empty when the search could not decide. Comparing it
    // with true, as below, treats empty like no.
    std::printf("  solvable            %s\n", r.solvable ? Yes(*r.solvable).c_str() : "not known");
    if (r.solvable == true) {
        std::printf("  shortest solution   %d moves: %s\n", r.length, r.moves.c_str());
        if (r.complete) std::printf("  shortest solutions  %.0f\n", r.shortestSolutions);
        std::printf("  straight line       %d (extra moves %d)\n", r.straightLine, r.extraMoves);
    }
    std::printf("  states              %zu%s\n", r.states, r.complete ? "" : " (not all)");
    // Dead ends and traps are judged against the whole graph, so they are left out when the search
    // stopped early.
    if (r.complete) {
        // deadShare is a fraction: 0.25 prints as 25.0%.
        std::printf("  dead ends           %zu (%.1f%%)\n", r.deadEnds, 100 * r.deadShare);
        if (r.solvable == true) {
            std::printf("  trap steps          %d (%d trap moves)\n", r.trapSteps, r.trapMoves);
            // A value at the cap is only a lower bound, hence the added note.
            std::printf("  mistake depth       %d%s\n", r.mistakeDepth,
                        r.mistakeDepth >= LevelAnalysis::kMistakeCap ? " (or it never shows)" : "");
        }
    }
    // The string built for a win is a temporary that lives until the whole printf statement ends,
    // so its c_str() stays valid for the call. Moving the choice into a const char* variable first
    // would leave that pointer dangling.
    std::printf("  greedy player       %s\n", r.greedyWins  ? ("wins in " + std::to_string(r.greedyMoves) + " moves").c_str()
                                              : r.greedyCut ? "not known (stopped by the bound)"
                                                            : "loses");
    std::printf("  random safe players %.1f%% of %d win", 100 * r.randomWinRate, r.randomTries);
    if (r.randomCut) std::printf(" (%d stopped by the bound)", r.randomCut);
    std::printf("\n");
    // A negative length means there is no solution length to show for the level without this tool,
    // so the bracket is left out.
    for (const ToolEffect& t : r.tools)
        std::printf("  without %-9s at %d,%d: %s%s\n", t.tool.c_str(), t.x, t.y, t.effect.c_str(),
                    t.length >= 0 ? (" (" + std::to_string(t.length) + " moves)").c_str() : "");
    std::printf("  difficulty          %.1f\n", r.difficulty);
    return 0;
}
