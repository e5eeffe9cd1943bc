/*
 * Measures how hard a level is by exploring the positions its rules allow, then joining path
 * length, dead ends, traps, simulated players and tool use into one score.
 * LevelAnalysisSearch::Advance resumes the Analyze coroutine, which grows a Graph through
 * RuleSearch, works out distances backwards from the wins and walks the same graph with simulated
 * players. Last, JudgeTools solves the level again with its tools taken away. The phases share the
 * LevelAnalysis held by Run, so figures already found survive a pause. AnalyzeLevel is the same
 * search in one go.
 */
#include "game/LevelAnalysis.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string_view>
#include <unordered_map>

#include "core/ZindleData.h"
#include "engine/Log.h"
#include "game/RuleSearch.h"
#include "game/SliceTask.h"
#include "game/Solver.h"

using Z = ZindleData;

namespace {

constexpr char kLetters[4] = {'U', 'D', 'L', 'R'};
// Successor codes besides a state id.
constexpr int32_t kRefused = -1, kLost = -2, kWon = -3, kUnexpanded = -4;
// Stands for "no distance known": above any real distance, yet with room to add to it without
// overflowing an int.
constexpr int kFar = 1 << 30;

// Swaps the engine's log sink for null while it lives and puts the former one back, so nested uses
// unwind in order.
struct QuietLog {
    engine::LogSink previous = engine::SetLogSink(nullptr);
    ~QuietLog() { engine::SetLogSink(std::move(previous)); }
};

// The level's state graph, grown on demand: breadth-first up to the bound,
// then further only where a simulated player walks.
class Graph {
public:
    explicit Graph(RuleSearch& rs) : rs_(rs) {}

    // A key seen before returns its old id and keeps its first parent and move. During the
    // breadth-first pass that first parent lies on a shortest path from the start.
    int32_t Add(const std::string& key, int head, int32_t parent, uint8_t move) {
        auto it = ids_.find(key);
        if (it != ids_.end()) return it->second;
        const int32_t id = int32_t(keys_.size());
        keys_.push_back(key);
        // The map's key is a view into the string just stored. It stays valid because push_back on
        // a deque leaves existing elements in place; a vector would move them.
        ids_.emplace(std::string_view(keys_.back()), id);
        succ_.push_back({kUnexpanded, kUnexpanded, kUnexpanded, kUnexpanded});
        head_.push_back(head);
        parent_.push_back(parent);
        move_.push_back(move);
        return id;
    }
    // The first code is enough to tell, since Expand stores all four together.
    bool Expanded(int32_t id) const { return succ_[size_t(id)][0] != kUnexpanded; }
    void Expand(int32_t id) {
        if (Expanded(id)) return;
        std::array<int32_t, 4> out{};
        bool dirty = true;
        for (uint8_t d = 0; d < 4; ++d) {
            // A refused letter is taken to leave the position untouched, so the next letter needs
            // no restore. After any other outcome the rules have moved on and must go back to this
            // state's key.
            if (dirty) rs_.Restore(keys_[size_t(id)]);
            const RuleSearch::Outcome o = rs_.Play(kLetters[d]);
            dirty = o != RuleSearch::Outcome::Refused;
            switch (o) {
                case RuleSearch::Outcome::Refused: out[d] = kRefused; break;
                case RuleSearch::Outcome::Lost: out[d] = kLost; break;
                case RuleSearch::Outcome::Won: out[d] = kWon; break;
                case RuleSearch::Outcome::Moved: {
                    rs_.Key(scratch_);
                    out[d] = Add(scratch_, HeadNow(), id, d);
                    break;
                }
            }
        }
        // Stored only after the loop because Add may reallocate succ_ meanwhile, and a reference
        // into it would dangle.
        succ_[size_t(id)] = out;
    }
    // Packs the head's cell as y * 65536 + x, so x 3, y 2 gives 131075; -1 means no worm.
    // PortalDistance unpacks it, which needs x to stay below 65536.
    int HeadNow() const {
        const auto worm = rs_.Worm();
        if (worm.empty()) return -1;
        return worm[0].y * 65536 + worm[0].x;
    }
    size_t Size() const { return keys_.size(); }
    const std::array<int32_t, 4>& Succ(int32_t id) const { return succ_[size_t(id)]; }
    int Head(int32_t id) const { return head_[size_t(id)]; }
    // Follows the parents back to the start, whose parent is -1, so the letters come out last move
    // first and need reversing.
    std::string PathTo(int32_t id) const {
        std::string s;
        while (parent_[size_t(id)] >= 0) {
            s.push_back(kLetters[move_[size_t(id)]]);
            id = parent_[size_t(id)];
        }
        std::reverse(s.begin(), s.end());
        return s;
    }

private:
    RuleSearch& rs_;
    std::deque<std::string> keys_;
    std::unordered_map<std::string_view, int32_t> ids_;
    std::vector<std::array<int32_t, 4>> succ_;
    std::vector<int> head_;
    std::vector<int32_t> parent_;
    std::vector<uint8_t> move_;
    std::string scratch_;
};

std::vector<engine::Vec2Int> Portals(const MapData& m) {
    std::vector<engine::Vec2Int> out;
    for (int y = 0; y < m.SizeY; ++y)
        for (int x = 0; x < m.SizeX; ++x)
            if (m.Get(x, y) == Z::VAL_DESTINATION) out.push_back({x, y});
    return out;
}

// Counts columns plus rows to the nearest portal and ignores whatever stands between. From (3, 2)
// with portals at (5, 2) and (3, 8) it gives 2; without a head or a portal it gives 0.
int PortalDistance(const std::vector<engine::Vec2Int>& portals, int head) {
    if (head < 0 || portals.empty()) return 0;
    const int x = head & 0xffff, y = head >> 16;
    int best = kFar;
    for (auto p : portals) best = std::min(best, std::abs(p.x - x) + std::abs(p.y - y));
    return best;
}

bool In(std::u16string_view set, char16_t c) { return set.find(c) != std::u16string_view::npos; }

struct ToolCase {
    ToolEffect effect;
    std::vector<LevelFile> variants;  // all must change the solution for the tool to count
};

void Clear(MapData& m, engine::Vec2Int p) { m.Set(p, Z::VAL_FREE); }

// Builds copies of the level with one tool taken away, for JudgeTools to solve. Single objects get
// a case per cell and teleports one per pair or letter family, while all door buttons share one
// case, as do all slide bar buttons.
std::vector<ToolCase> ToolCases(const LevelFile& level) {
    std::vector<ToolCase> out;
    const MapData& m = level.mapData;
    struct Single {
        char16_t code;
        const char* name;
    };
    const Single singles[] = {{Z::VAL_APPLE, "apple"}, {Z::VAL_APPLEVIP, "vip"}, {Z::VAL_ROCK, "rock"},
                              {Z::VAL_BOMB, "bomb"},   {Z::VAL_BOMB_REMOTE, "remote"}, {Z::VAL_SPIDER_NET, "net"}};
    for (int y = 0; y < m.SizeY; ++y)
        for (int x = 0; x < m.SizeX; ++x)
            for (const Single& s : singles)
                if (m.Get(x, y) == s.code) {
                    ToolCase t;
                    t.effect.tool = s.name;
                    t.effect.x = x;
                    t.effect.y = y;
                    LevelFile v = level;
                    Clear(v.mapData, {x, y});
                    t.variants.push_back(std::move(v));
                    out.push_back(std::move(t));
                }

    // Teleports by pair: the two letter families of the grid form, or the
    // listed pairs of the list form.
    if (m.listTeleportPos.size() >= 3) {
        // An odd last entry has no partner and gets no case.
        for (size_t i = 0; i + 1 < m.listTeleportPos.size(); i += 2) {
            ToolCase t;
            t.effect.tool = "teleport";
            t.effect.x = m.listTeleportPos[i].x;
            t.effect.y = m.listTeleportPos[i].y;
            LevelFile v = level;
            MapData& d = v.mapData;
            Clear(d, m.listTeleportPos[i]);
            Clear(d, m.listTeleportPos[i + 1]);
            d.listTeleportPos.erase(d.listTeleportPos.begin() + long(i), d.listTeleportPos.begin() + long(i) + 2);
            // The directions run parallel to the positions, so the same two entries go, provided
            // the string reaches that far.
            if (d.TeleportDirection.size() >= i + 2) d.TeleportDirection.erase(i, 2);
            t.variants.push_back(std::move(v));
            out.push_back(std::move(t));
        }
    } else {
        for (std::u16string_view family : {Z::VALS_TELEPORT, Z::VALS_TELEPORT1}) {
            ToolCase t;
            t.effect.tool = "teleport";
            LevelFile v = level;
            for (int y = 0; y < m.SizeY; ++y)
                for (int x = 0; x < m.SizeX; ++x)
                    if (In(family, m.Get(x, y))) {
                        // The first cell in row order gives the tool's place; an x still negative
                        // after the scan means the level lacks this family.
                        if (t.effect.x < 0) t.effect.x = x, t.effect.y = y;
                        Clear(v.mapData, {x, y});
                    }
            if (t.effect.x < 0) continue;
            t.variants.push_back(std::move(v));
            out.push_back(std::move(t));
        }
    }

    // Doors with their buttons, slide bars with theirs: the buttons taken
    // away, each door or bar left as it starts. A door that must be opened
    // (or shut) is a tool; one the solution never works is not.
    if (!m.listButtonOpenDoorPos.empty()) {
        ToolCase t;
        t.effect.tool = "door";
        const auto first = !m.listOpenDoorPos.empty() ? m.listOpenDoorPos[0] : m.listButtonOpenDoorPos[0];
        t.effect.x = first.x;
        t.effect.y = first.y;
        LevelFile fixed = level;
        for (auto p : m.listButtonOpenDoorPos) Clear(fixed.mapData, p);
        fixed.mapData.listButtonOpenDoorPos.clear();
        fixed.mapData.listButtonOpenDoorPosData.clear();
        t.variants.push_back(std::move(fixed));
        out.push_back(std::move(t));
    }
    if (!m.listSlideBarPos.empty()) {
        ToolCase t;
        t.effect.tool = "slidebar";
        t.effect.x = m.listSlideBarPos[0].x;
        t.effect.y = m.listSlideBarPos[0].y;
        LevelFile fixed = level;
        for (int y = 0; y < m.SizeY; ++y)
            for (int x = 0; x < m.SizeX; ++x)
                if (In(Z::VALS_BUTTON2, m.Get(x, y))) Clear(fixed.mapData, {x, y});
        t.variants.push_back(std::move(fixed));
        out.push_back(std::move(t));
    }
    return out;
}

// Ranks run from a needless tool to an essential one. They are also the indices of kNames in
// JudgeTools, so the two must change together.
int EffectRank(const std::string& e) {
    if (e == "same-or-shorter") return 0;
    if (e == "unknown") return 1;
    if (e == "longer") return 2;
    return 3;  // unsolvable
}

}  // namespace

// A weighted sum; a level not known to be solvable scores 0. Length 20, 6 extra moves, 2 trap
// steps, mistake depth 3 and a dead share of 0.25 give 10 + 6 + 8 + 3 + 2.5 = 29.5, before the
// terms for players, narrowness and tools. One shortest solution adds 10 for narrowness, 32 or
// more add nothing.
double DifficultyScore(const LevelAnalysis& a) {
    if (a.solvable != true) return 0;
    double d = 0.5 * a.length;
    d += 1.0 * std::max(0, a.extraMoves);
    d += 4.0 * std::max(0, a.trapSteps);
    d += 1.0 * std::max(0, a.mistakeDepth);
    d += 10.0 * a.deadShare;
    if (!a.greedyWins) d += 10.0;
    // A win rate of 0 scores as one win short of a try more.
    const double tries = std::max(1, a.randomTries);
    // A tenfold drop in the win rate adds 6: a rate of 0.1 adds 6, and no win in 99 tries counts
    // as 1/100 and adds 12. The floor also keeps the logarithm finite.
    d += 6.0 * std::log10(1.0 / std::max(a.randomWinRate, 1.0 / (tries + 1)));
    // Few ways through: a narrow path.
    d += 2.0 * std::max(0.0, 5.0 - std::log2(std::max(1.0, a.shortestSolutions)));
    int needed = 0;
    for (const ToolEffect& t : a.tools)
        if (t.effect == "unsolvable" || t.effect == "longer") ++needed;
    // Tools past the fifth do not count, so this term stops at 10.
    d += 2.0 * std::min(needed, 5);
    return d;
}

// Holds what must outlive a slice. The suspended coroutine keeps references into this object, so
// it has to stay at one address while the task lives.
struct LevelAnalysisSearch::Run {
    LevelFile level;
    AnalyzeLimits limits;
    LevelAnalysis a;
    size_t states = 0;
    // Declared after the data the coroutine refers to, so it is destroyed before them.
    SliceTask<bool> task;
    bool started = false, done = false;
    // Seconds spent in earlier slices; this slice's start by the clock and
    // the spent time at which it ends.
    double spent = 0, sliceStart = 0, pauseAt = std::numeric_limits<double>::infinity();

    double Clock() const {
        if (limits.clock) return limits.clock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // Counts working time only: pauses between Advance calls use up nothing of maxSeconds.
    double Elapsed() const { return spent + (Clock() - sliceStart); }
    // Testing for infinity first spares the clock reading when the slice has no limit.
    bool TimeSpent() const { return pauseAt != std::numeric_limits<double>::infinity() && Elapsed() >= pauseAt; }
};

namespace {

// Loops over the graph look at the clock this often.
constexpr size_t kPiece = 16384;

// Gives control back wherever TimeSpent() holds and goes on from there at the next Advance. The
// backward distances need the successors of all states, so they follow the breadth-first pass and
// are skipped if it was cut short. The players come after that, as on an unfinished graph they add
// states.
SliceTask<bool> Analyze(LevelAnalysisSearch::Run& run) {
    const LevelFile& level = run.level;
    const AnalyzeLimits& limits = run.limits;
    LevelAnalysis& a = run.a;
    auto elapsed = [&] { return run.Elapsed(); };
    RuleSearch rs(level, limits.assets);
    if (!rs.Playable()) {
        a.error = "the level ends at its opening";
        a.solvable = false;
        a.complete = true;
        co_return true;
    }
    const auto portals = Portals(level.mapData);
    if (portals.empty()) a.error = "the level has no portal";

    Graph g(rs);
    // The root has no parent, which is where PathTo stops. Its head is read here, before Expand
    // plays any move.
    const int32_t s0 = g.Add(rs.StartKey(), g.HeadNow(), -1, 0);
    a.straightLine = PortalDistance(portals, g.Head(s0));

    // Breadth first: ids are found in order of depth.
    int32_t firstWinner = -1;
    // States below cur are expanded and those from cur on are waiting, so the growing list of ids
    // doubles as the queue.
    size_t cur = 0;
    for (; cur < g.Size(); ++cur) {
        // Checked before expanding, which can add four states, so the graph may end up to three
        // above the bound. A bound of 0 means none.
        if (limits.maxStates && g.Size() >= limits.maxStates) {
            a.stopped = "the state bound (" + std::to_string(limits.maxStates) + " states)";
            break;
        }
        // The clock is looked at once in 256 states, so a limit or a slice can be overrun by that
        // much work.
        if ((cur & 255) == 0) {
            if (limits.maxSeconds > 0 && elapsed() >= limits.maxSeconds) {
                a.stopped = "the time limit (" + std::to_string(limits.maxSeconds) + " s)";
                break;
            }
            run.states = g.Size();
            if (run.TimeSpent()) co_await std::suspend_always{};
        }
        g.Expand(int32_t(cur));
        // Expansion goes in order of depth, so the first state with a winning move gives a
        // shortest solution. The loop still goes on, because dead ends and traps need the whole
        // graph.
        if (firstWinner < 0)
            for (int32_t c : g.Succ(int32_t(cur)))
                if (c == kWon) firstWinner = int32_t(cur);
    }
    const size_t expanded = cur;
    // Running out of states proves the graph whole, and only then does a missing win mean
    // unsolvable. A search cut short without a win leaves solvable as it was.
    a.complete = expanded >= g.Size();
    a.states = g.Size();
    if (firstWinner >= 0) {
        a.solvable = true;
        const auto& s = g.Succ(firstWinner);
        int d = 0;
        while (s[size_t(d)] != kWon) ++d;
        a.moves = g.PathTo(firstWinner) + kLetters[d];
        a.length = int(a.moves.size());
        a.extraMoves = a.length - a.straightLine;
    } else if (a.complete) {
        a.solvable = false;
    }

    if (a.complete) {
        const size_t n = g.Size();
        // Distance to a win, backwards over the reversed edges.
        std::vector<uint32_t> first(n + 1, 0), from;
        // Incoming edges are counted one slot late, so after the running sum the predecessors of t
        // fill from[first[t]] up to, but not including, from[first[t + 1]]. In-degrees 2, 0 and 3
        // give 0, 2, 2, 5.
        for (size_t s = 0; s < n; ++s)
            for (int32_t c : g.Succ(int32_t(s)))
                if (c >= 0) ++first[size_t(c) + 1];
        for (size_t i = 1; i <= n; ++i) first[i] += first[i - 1];
        if (run.TimeSpent()) co_await std::suspend_always{};
        from.resize(first[n]);
        {
            // A copy of the starts serves as write cursors, so first keeps the ranges for both
            // backward searches.
            std::vector<uint32_t> fill(first.begin(), first.end() - 1);
            for (size_t s = 0; s < n; ++s)
                for (int32_t c : g.Succ(int32_t(s)))
                    if (c >= 0) from[fill[size_t(c)]++] = uint32_t(s);
        }
        if (run.TimeSpent()) co_await std::suspend_always{};
        // Moves to the nearest win: 1 where a move wins at once, kFar where no win can be reached.
        std::vector<int> h(n, kFar);
        std::vector<uint32_t> queue;
        for (size_t s = 0; s < n; ++s)
            for (int32_t c : g.Succ(int32_t(s)))
                if (c == kWon && h[s] == kFar) {
                    // The kFar test above lets a state with two winning moves into the queue only
                    // once.
                    h[s] = 1;
                    queue.push_back(uint32_t(s));
                }
        if (run.TimeSpent()) co_await std::suspend_always{};
        for (size_t q = 0; q < queue.size(); ++q) {
            // True once in kPiece entries; the mask works as a remainder only while kPiece is a
            // power of two.
            if ((q & (kPiece - 1)) == kPiece - 1 && run.TimeSpent()) co_await std::suspend_always{};
            const uint32_t t = queue[q];
            for (uint32_t e = first[t]; e < first[t + 1]; ++e)
                if (h[from[e]] == kFar) {
                    h[from[e]] = h[t] + 1;
                    queue.push_back(from[e]);
                }
        }
        // The queue holds each state that can still win exactly once, so the rest are dead ends.
        // With 200 states and 150 queued, 50 are dead and the share is 0.25.
        a.deadEnds = n - queue.size();
        a.deadShare = n ? double(a.deadEnds) / double(n) : 0;

        if (a.solvable == true) {
            // Shortest solutions: counted down the distance layers (queue is in
            // order of distance).
            std::vector<double> count(n, 0);
            size_t piece = 0;
            for (uint32_t s : queue) {
                if ((++piece & (kPiece - 1)) == 0 && run.TimeSpent()) co_await std::suspend_always{};
                double c = 0;
                // Adds up the moves that come one step nearer to the win; those states stand
                // earlier in the queue, so their counts are final. Two next states with counts 4
                // and 1 give 5, and two letters into the same state count twice.
                for (int32_t t : g.Succ(int32_t(s))) {
                    if (t == kWon && h[s] == 1) c += 1;
                    else if (t >= 0 && h[size_t(t)] == h[s] - 1) c += count[size_t(t)];
                }
                // Counts can multiply from layer to layer; the cap keeps them in the range where a
                // double still holds whole numbers exactly.
                count[s] = std::min(c, 1e15);
            }
            a.shortestSolutions = count[size_t(s0)];

            // Where a mistake first shows: a state in the lost part where no
            // move leads anywhere new.
            if (run.TimeSpent()) co_await std::suspend_always{};
            // For dead states, the moves to the nearest one with no way on; kFar if none can be
            // reached.
            std::vector<int> stuck(n, kFar);
            std::vector<uint32_t> sq;
            for (size_t s = 0; s < n; ++s) {
                if (h[s] != kFar) continue;
                // Refused and losing moves, and moves back onto the same state, are no way on.
                bool way = false;
                for (int32_t t : g.Succ(int32_t(s)))
                    if (t >= 0 && size_t(t) != s) way = true;
                if (!way) {
                    stuck[s] = 0;
                    sq.push_back(uint32_t(s));
                }
            }
            if (run.TimeSpent()) co_await std::suspend_always{};
            for (size_t q = 0; q < sq.size(); ++q) {
                if ((q & (kPiece - 1)) == kPiece - 1 && run.TimeSpent()) co_await std::suspend_always{};
                const uint32_t t = sq[q];
                for (uint32_t e = first[t]; e < first[t + 1]; ++e) {
                    const uint32_t f = from[e];
                    // States that can still win also have edges into the dead part, so h must be
                    // tested here to keep them out.
                    if (h[f] == kFar && stuck[f] == kFar) {
                        stuck[f] = stuck[t] + 1;
                        sq.push_back(f);
                    }
                }
            }
            // Along the solution.
            a.trapSteps = a.trapMoves = 0;
            a.mistakeDepth = 0;
            int32_t s = s0;
            for (char mv : a.moves) {
                // A step is a trap when some move from it enters a dead state. Two such moves add
                // 1 to trapSteps and 2 to trapMoves; a move that loses at once has a negative code
                // and adds nothing.
                bool trap = false;
                for (int32_t t : g.Succ(s))
                    if (t >= 0 && h[size_t(t)] == kFar) {
                        trap = true;
                        ++a.trapMoves;
                        // One move for the mistake plus those until no way on is left, so stuck 4
                        // gives 5 if the cap allows. A dead state that can only wander forever
                        // gets the cap itself.
                        const int depth = stuck[size_t(t)] == kFar ? LevelAnalysis::kMistakeCap
                                                                  : std::min(LevelAnalysis::kMistakeCap, 1 + stuck[size_t(t)]);
                        a.mistakeDepth = std::max(a.mistakeDepth, depth);
                    }
                if (trap) ++a.trapSteps;
                const int d = int(std::find(kLetters, kLetters + 4, mv) - kLetters);
                s = g.Succ(s)[size_t(d)];
                // The final letter leads to kWon, which is not a state to go on from.
                if (s < 0) break;
            }
        }
    }

    // Players walk the graph, growing it where they go (up to twice the bound).
    const size_t walkLimit = limits.maxStates ? limits.maxStates * 2 : 0;
    // Makes the successors of s readable; false when that would need a graph already at its limit
    // to grow. States expanded earlier stay walkable even then.
    auto step = [&](int32_t s) -> bool {
        if (g.Expanded(s)) return true;
        if (walkLimit && g.Size() >= walkLimit) return false;
        g.Expand(s);
        return true;
    };
    {
        // Greedy: the safe move into a new position nearest the portal.
        std::vector<char> seen(g.Size(), 0);
        int32_t s = s0;
        for (int moves = 0; moves < 5000; ++moves) {
            if ((moves & 63) == 63 && run.TimeSpent()) co_await std::suspend_always{};
            // Expanding may have added states since the marks were sized, so they are widened
            // before s is used as an index.
            if (size_t(s) >= seen.size()) seen.resize(g.Size(), 0);
            seen[size_t(s)] = 1;
            if (!step(s)) {
                a.greedyCut = true;
                break;
            }
            const auto succ = g.Succ(s);
            // A win is taken before distances are compared. moves starts at 0, so a win on the
            // first move is reported as 1.
            if (std::find(succ.begin(), succ.end(), kWon) != succ.end()) {
                a.greedyWins = true;
                a.greedyMoves = moves + 1;
                break;
            }
            int32_t best = -1;
            int bestDist = kFar;
            // The comparison is strict, so at equal distance the earlier letter in the order U, D,
            // L, R is kept.
            for (int32_t t : succ) {
                if (t < 0 || t == s) continue;
                if (size_t(t) < seen.size() && seen[size_t(t)]) continue;
                const int dist = PortalDistance(portals, g.Head(t));
                if (dist < bestDist) bestDist = dist, best = t;
            }
            // Visited positions are never entered again, so the walk gives up once nothing new is
            // in reach, even if a detour back would win.
            if (best < 0) break;
            s = best;
        }
    }
    {
        // Random safe players: any move that does not end the level at once.
        std::mt19937_64 rng(limits.seed);
        int wins = 0;
        for (int t = 0; t < limits.randomTries; ++t) {
            int32_t s = s0;
            for (int moves = 0; moves < limits.randomMoves; ++moves) {
                if ((moves & 63) == 63 && run.TimeSpent()) co_await std::suspend_always{};
                if (!step(s)) {
                    // A cut try still counts among the tries and so lowers the win rate; randomCut
                    // tells how many there were.
                    ++a.randomCut;
                    break;
                }
                int32_t options[4];
                int k = 0;
                // Unlike the greedy player, this one may return to earlier positions or stay where
                // it is, so randomMoves is what ends an aimless walk.
                for (int32_t c : g.Succ(s))
                    if (c >= 0 || c == kWon) options[k++] = c;
                if (!k) break;
                // mt19937_64 yields the same numbers for a seed on any platform, and a plain
                // remainder keeps the picks so too; the standard distributions do not promise
                // that.
                const int32_t pick = options[rng() % uint64_t(k)];
                if (pick == kWon) {
                    ++wins;
                    break;
                }
                s = pick;
            }
        }
        a.randomTries = limits.randomTries;
        a.randomWinRate = limits.randomTries ? double(wins) / limits.randomTries : 0;
    }

    // Needs a.length, so it must follow the search. It runs whole solver searches without
    // yielding, so this slice can last well beyond its time.
    if (limits.tools) JudgeTools(level, a, limits);
    // Scored here as well, because JudgeTools may be skipped or return early.
    a.difficulty = DifficultyScore(a);
    run.states = g.Size();
    co_return true;
}

}  // namespace

// Keeps its own copy of the level, so the caller's may go away; no work starts before the first
// Advance.
LevelAnalysisSearch::LevelAnalysisSearch(const LevelFile& level, AnalyzeLimits limits) : run_(std::make_unique<Run>()) {
    run_->level = level;
    run_->limits = std::move(limits);
}

// Defined here because unique_ptr needs the complete Run to delete it.
LevelAnalysisSearch::~LevelAnalysisSearch() = default;

// Runs one slice and returns true once the analysis is finished; later calls do nothing. Zero or
// fewer seconds run it to the end. With 2 s spent and 0.5 asked for, it pauses at the first check
// past 2.5.
bool LevelAnalysisSearch::Advance(double seconds) {
    Run& r = *run_;
    if (r.done) return true;
    // Held per slice, so the caller has its own log back between slices.
    QuietLog quiet;
    // The start and the pause time must be set before the coroutine runs, since its checks read
    // them.
    r.sliceStart = r.Clock();
    r.pauseAt = seconds > 0 ? r.spent + seconds : std::numeric_limits<double>::infinity();
    if (!r.started) {
        r.started = true;
        r.task = Analyze(r);
    }
    r.done = r.task.Resume();
    if (r.done) r.task.Reset();
    r.spent += r.Clock() - r.sliceStart;
    return r.done;
}

bool LevelAnalysisSearch::Done() const { return run_->done; }
// Refreshed once in 256 expansions and at the end, so it lags behind the true count during a
// search.
std::size_t LevelAnalysisSearch::States() const { return run_->states; }
const LevelAnalysis& LevelAnalysisSearch::Result() const { return run_->a; }

LevelAnalysis AnalyzeLevel(const LevelFile& level, const AnalyzeLimits& limits) {
    LevelAnalysisSearch search(level, limits);
    search.Advance();
    return search.Result();
}

// Solves the level without each tool and notes how the answer changes. Does nothing unless the
// level is known to be solvable, and clears former verdicts, so it can be run again on the same
// analysis.
void JudgeTools(const LevelFile& level, LevelAnalysis& a, const AnalyzeLimits& limits) {
    if (a.solvable != true) return;
    a.tools.clear();
    a.idleTools = 0;
    QuietLog quiet;
    {
        for (ToolCase& t : ToolCases(level)) {
            // Begins at "unsolvable", which stands if no variant can be read; solved variants can
            // only lower it.
            int rank = 3;
            int shortest = -1;
            for (const LevelFile& v : t.variants) {
                // A variant the reader refuses cannot exist without the tool.
                LevelFile check;
                std::string error;
                if (!ParseLevel(WriteLevel(v), "variant", check, error)) continue;
                SolveLimits sl;
                sl.maxStates = limits.maxStates;
                sl.assets = limits.assets;
                const SolveResult r = SolveLevel(v, sl);
                std::string effect;
                // No value means the solver ended without an answer; it is tested first because
                // the next test dereferences it.
                if (!r.solvable) effect = "unknown";
                else if (!*r.solvable) effect = "unsolvable";
                else if (int(r.moves.size()) > a.length) effect = "longer";
                else effect = "same-or-shorter";
                if (r.solvable == true && (shortest < 0 || int(r.moves.size()) < shortest)) shortest = int(r.moves.size());
                // The mildest verdict holds: "longer" (2) beside "same-or-shorter" (0) gives 0, so
                // a tool is essential only if all its variants say so.
                rank = std::min(rank, EffectRank(effect));
            }
            static const char* kNames[] = {"same-or-shorter", "unknown", "longer", "unsolvable"};
            t.effect.effect = kNames[rank];
            t.effect.length = shortest;
            if (t.effect.Idle()) ++a.idleTools;
            a.tools.push_back(t.effect);
        }
    }
    // Needed tools add to the score, so it is worked out anew now that they are known.
    a.difficulty = DifficultyScore(a);
}
