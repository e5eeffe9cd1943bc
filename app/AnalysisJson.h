/*
 * Turns one LevelAnalysis into a JSON object whose keys keep the order they are assigned in.
 * Figures the search could not settle become null, so a reader cannot take them for real numbers.
 * Some need a found solution, some the complete graph, some both.
 */
#pragma once
// A level analysis as JSON, as `wriggle analyze --json` and `check-levels --analyze` print it.
#include <nlohmann/json.hpp>

#include "game/LevelAnalysis.h"

inline nlohmann::ordered_json AnalysisJson(const LevelAnalysis& r) {
    using J = nlohmann::ordered_json;
    J j;
    auto known = [&](bool ok, auto v) { return ok ? J(v) : J(); };
    const bool solved = r.solvable == true;
    const bool full = r.complete && solved;
    j["complete"] = r.complete;
    if (!r.complete) j["stopped"] = r.stopped;
    j["solvable"] = r.solvable ? J(*r.solvable) : J();
    j["moves"] = r.moves;
    j["length"] = known(solved, r.length);
    j["shortestSolutions"] = known(full, r.shortestSolutions);
    j["straightLine"] = r.straightLine;
    j["extraMoves"] = known(solved, r.extraMoves);
    j["states"] = r.states;
    j["deadEnds"] = known(r.complete, r.deadEnds);
    j["deadShare"] = known(r.complete, r.deadShare);
    j["trapSteps"] = known(full, r.trapSteps);
    j["trapMoves"] = known(full, r.trapMoves);
    j["mistakeDepth"] = known(full, r.mistakeDepth);
    // A win stands even if the graph search stopped early. A loss counts only when the greedy run
    // was not cut: greedyWins false with greedyCut true gives null, with greedyCut false it gives
    // false.
    j["greedyWins"] = r.greedyWins || !r.greedyCut ? J(r.greedyWins) : J();
    j["greedyMoves"] = known(r.greedyWins, r.greedyMoves);
    j["randomWinRate"] = r.randomWinRate;
    j["randomTries"] = r.randomTries;
    if (r.randomCut) j["randomStopped"] = r.randomCut;
    J tools = J::array();
    for (const ToolEffect& t : r.tools)
        tools.push_back({{"tool", t.tool}, {"cell", {t.x, t.y}}, {"without", t.effect}, {"length", known(t.length >= 0, t.length)}});
    j["tools"] = tools;
    j["idleTools"] = r.idleTools;
    j["difficulty"] = r.difficulty;
    if (!r.error.empty()) j["error"] = r.error;
    return j;
}
