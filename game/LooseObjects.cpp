/*
 * Finds the rocks and bombs that would drop as a level opens and lowers them in the map data. The
 * rules are asked afresh after each one-cell move, so an object that loses its support to an
 * earlier move is found in turn. The moves are made on a copy, which replaces the caller's map
 * only once nothing is loose.
 */
#include "game/LooseObjects.h"

#include <map>

#include "core/ZindleData.h"
#include "rules/Rules.h"

using Z = ZindleData;

namespace levelgen {

std::vector<LooseObject> LooseAtTheStart(const MapData& m) {
    rules::RuleLevel level;
    rules::RuleState start;
    std::vector<LooseObject> out;
    if (!rules::SetUp(m, level, start)) return out;
    const int rocks = int(start.rocks.size());
    for (int id : rules::Loose(level, start)) {
        // Ids count the rocks first and the bombs after them: with 2 rocks, id 1 is rocks[1] and
        // id 3 is bombs[1].
        const bool bomb = id >= rocks;
        out.push_back({level.PosOf(bomb ? start.bombs[size_t(id - rocks)] : start.rocks[size_t(id)]), bomb});
    }
    return out;
}

namespace {

std::string Where(engine::Vec2Int p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// What a cell shows once the object on it has gone.
char16_t Uncovered(char16_t c) {
    // The combined code does not tell which spike code lay beneath, so the first one is used.
    if (c == Z::VAL_ROCKNSPIKE) return Z::VALS_SPIKE[0];
    if (c == Z::VAL_ROCKNTOXIC) return Z::VAL_TOXIC;
    return Z::VAL_FREE;
}

}  // namespace

bool SettleOpening(MapData& m, std::string* why) {
    MapData work = m;
    const engine::Vec2Int g{0, work.IsGravityReversed ? -1 : 1};
    // Each step moves one object one cell; no fall is longer than the board.
    const int limit = work.SizeX * work.SizeY * work.SizeY + 1;
    // What the file held under an object that has fallen into it.
    std::map<int, char16_t> under;
    for (int steps = 0;; ++steps) {
        const std::vector<LooseObject> loose = LooseAtTheStart(work);
        if (loose.empty()) break;
        const LooseObject& o = loose.front();
        const char16_t here = work.Get(o.cell.x, o.cell.y);
        const engine::Vec2Int to = o.cell + g;
        const char16_t there = work.Get(to.x, to.y);
        // Reaching the outermost row already counts as falling out: on a board 8 high that is y 7,
        // or y 0 with gravity reversed.
        const bool edge = work.IsGravityReversed ? to.y <= 0 : to.y >= work.SizeY - 1;
        std::string problem;
        if (steps > limit) problem = "does not come to rest";
        else if (edge) problem = "would fall out of the level";
        else if (there != Z::VAL_FREE && there != Z::VAL_TOXIC && !Z::Matches(Z::VALS_SPIKE, there))
            problem = "would fall into a cell its code cannot cover";
        else if (o.bomb && there != Z::VAL_FREE) problem = "would fall onto a hazard";
        if (!problem.empty()) {
            if (why) *why = std::string(o.bomb ? "the bomb" : "the rock") + " at " + Where(o.cell) + " " + problem;
            return false;
        }
        const int from = o.cell.y * work.SizeX + o.cell.x;
        const auto was = under.find(from);
        // A cell entered during settling gets back the exact code it held, so a spike keeps its
        // variant. An object still on its opening cell has no entry, and its own code decides.
        work.Set(o.cell.x, o.cell.y, was != under.end() ? was->second : Uncovered(here));
        if (was != under.end()) under.erase(was);
        under[to.y * work.SizeX + to.x] = there;
        char16_t placed = o.bomb ? Z::VAL_BOMB : Z::VAL_ROCK;
        if (!o.bomb && there == Z::VAL_TOXIC) placed = Z::VAL_ROCKNTOXIC;
        if (!o.bomb && Z::Matches(Z::VALS_SPIKE, there)) placed = Z::VAL_ROCKNSPIKE;
        work.Set(to.x, to.y, placed);
    }
    m = std::move(work);
    return true;
}

}  // namespace levelgen
