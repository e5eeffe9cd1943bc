// Moves per second of the pure rule step on the settled-moves level (the
// staircase cycle of PlayBench: 45 moves, two falls, back at its start), alone
// and with each state kept for undo in a ring of 16.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "rules/Rules.h"

namespace {

MapData Stairs() {
    const int w = 20, h = 15;
    std::vector<std::string> g(h, std::string(w, '0'));
    for (int x = 0; x < w; ++x) g[0][x] = g[h - 1][x] = '1';
    for (int y = 0; y < h; ++y) g[y][0] = g[y][w - 1] = '1';
    // The steps rise to the right, from row 12, column 10 (k = 0) to row 7, column 15 (k = 5).
    for (int k = 0; k < 6; ++k) g[12 - k][10 + k] = '1';
    for (int x = 2; x < 9; ++x) g[13][x] = '3';
    g[13][9] = '9';
    MapData m;
    m.SizeX = w;
    m.SizeY = h;
    for (auto& row : g)
        for (char c : row) m.Data.push_back(char16_t(c));
    return m;
}

std::string Cycle() {
    // The lengths add up to 3 + 5 * 2 + 8 + 16 + 1 + 7 = 45 moves; the route must end where it
    // began, since Run repeats it without resetting the state.
    std::string c = "UUR";
    for (int i = 0; i < 5; ++i) c += "UR";
    c += "RRRDDDDD" + std::string(16, 'L') + "U" + std::string(7, 'R');
    return c;
}

void Run(benchmark::State& st, bool keepUndo) {
    rules::RuleLevel level;
    rules::RuleState start;
    rules::SetUp(Stairs(), level, start);
    rules::RuleState state = start;
    std::array<rules::RuleState, 16> ring;
    // Fills every slot beforehand, so saves in the timed loop overwrite a populated state from the
    // first one on.
    ring.fill(start);
    size_t next = 0;
    rules::Events events;
    std::vector<rules::Move> moves;
    for (char c : Cycle()) moves.push_back(rules::MoveOfLetter(c));
    int64_t n = 0;
    bool refused = false;
    for (auto _ : st) {
        for (rules::Move m : moves) {
            if (keepUndo) {
                ring[next] = state;
                // The mask wraps 15 + 1 to 0 and works because 16 is a power of two; resizing the
                // ring means changing it.
                next = (next + 1) & 15;
            }
            // Step runs for every move, even after a refusal, and one refusal stays recorded until
            // the check after the loop.
            refused |= !rules::Step(level, state, m, &events);
        }
        n += int64_t(moves.size());
    }
    if (refused || state.grid != start.grid) st.SkipWithError("the cycle did not come back to its start");
    st.SetItemsProcessed(n);
}

void BM_PureStep(benchmark::State& st) { Run(st, false); }
void BM_PureStepWithUndo(benchmark::State& st) { Run(st, true); }

}  // namespace

BENCHMARK(BM_PureStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PureStepWithUndo)->Unit(benchmark::kMicrosecond);
