#include "game/LevelClimb.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include "core/ZindleData.h"
#include "game/LooseObjects.h"

using Z = ZindleData;

namespace levelgen {

namespace {

constexpr char16_t WALL = u'1', FREE = u'0';
// Codes that hang on a wall or are listed by cell: the walls next to them stay.
constexpr std::u16string_view kAnchored = u"ghijqrstcdefCDEFLMNOQRSTlmno6";
// Objects a mutation may move.
constexpr std::u16string_view kMovable = u"285KkAX";

bool In(std::u16string_view s, char16_t c) { return s.find(c) != std::u16string_view::npos; }

int Count(const MapData& m, char16_t c) { return int(std::count(m.Data.begin(), m.Data.end(), c)); }

bool NearAnchored(const MapData& m, int x, int y) {
    const int d[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& o : d)
        if (In(kAnchored, m.Get(x + o[0], y + o[1]))) return true;
    for (auto p : m.listSlideBarPos)
        if (std::abs(p.x - x) <= 1 && std::abs(p.y - y) <= 2) return true;
    return false;
}

bool NextToWall(const MapData& m, int x, int y) {
    return m.Get(x + 1, y) == WALL || m.Get(x - 1, y) == WALL || m.Get(x, y + 1) == WALL || m.Get(x, y - 1) == WALL;
}

class Mutator {
public:
    Mutator(const ClimbRequest& r, uint64_t seed) : req_(r), rng_(seed) {}

    int Range(int n) { return n <= 0 ? 0 : int(rng_() % uint64_t(n)); }
    double Value() { return double(rng_() >> 11) / double(1ull << 53); }

    // One to three changes; false when none could be made.
    bool Mutate(LevelFile& level) {
        int done = 0;
        const int want = 1 + Range(3);
        for (int tries = 0; tries < 40 && done < want; ++tries)
            if (One(level.mapData)) ++done;
        return done > 0;
    }

private:
    bool One(MapData& m) {
        const double r = Value();
        if (r < 0.30) return ToggleWall(m);
        if (r < 0.45) return Ledge(m);
        if (r < 0.55) return Dig(m);
        if (r < 0.74) return MoveObject(m);
        if (r < 0.79) return MoveButton(m);
        if (r < 0.85) return m.listSlideBarPos.empty() ? FlipStart(m) : (Value() < 0.75 ? MoveBar(m) : FlipStart(m));
        if (r < 0.93) return AddApple(m);
        return RemoveApple(m);
    }
    bool ToggleWall(MapData& m) {
        const int x = Range(m.SizeX), y = Range(m.SizeY);
        const char16_t c = m.Get(x, y);
        if (c != WALL && c != FREE) return false;
        // Walls that carry a spike, a button or a door stay; new walls may go anywhere.
        if (c == WALL && NearAnchored(m, x, y)) return false;
        // Terrain grows from terrain: a wall in open air is rarely useful.
        if (c == FREE && !NextToWall(m, x, y) && Value() < 0.85) return false;
        m.Set(x, y, c == WALL ? FREE : WALL);
        return true;
    }
    // A run of two or three walls out from a wall face: a ledge or an overhang.
    bool Ledge(MapData& m) {
        const int x = Range(m.SizeX), y = Range(m.SizeY);
        if (m.Get(x, y) != WALL) return false;
        const int dx = Value() < 0.5 ? -1 : 1;
        const int n = 2 + Range(2);
        for (int k = 1; k <= n; ++k)
            if (m.Get(x + dx * k, y) != FREE || NearAnchored(m, x + dx * k, y)) return false;
        for (int k = 1; k <= n; ++k) m.Set(x + dx * k, y, WALL);
        return true;
    }
    // Two cells out of solid ground: a pit, a chamber or a tunnel.
    bool Dig(MapData& m) {
        const int x = Range(m.SizeX), y = Range(m.SizeY);
        const bool across = Value() < 0.5;
        const int x2 = across ? x + 1 : x, y2 = across ? y : y + 1;
        for (auto [cx, cy] : {std::pair{x, y}, std::pair{x2, y2}})
            if (m.Get(cx, cy) != WALL || NearAnchored(m, cx, cy)) return false;
        if (!NextToWall(m, x, y)) return false;
        m.Set(x, y, FREE);
        m.Set(x2, y2, FREE);
        return true;
    }
    bool MoveObject(MapData& m) {
        std::vector<int> objects;
        for (size_t i = 0; i < m.Data.size(); ++i)
            if (In(kMovable, m.Data[i])) objects.push_back(int(i));
        if (objects.empty()) return false;
        const int from = objects[size_t(Range(int(objects.size())))];
        // Mostly a short way; sometimes anywhere.
        int x = from % m.SizeX, y = from / m.SizeX;
        if (Value() < 0.6) {
            x += Range(5) - 2;
            y += Range(5) - 2;
        } else {
            x = Range(m.SizeX);
            y = Range(m.SizeY);
        }
        if (m.Get(x, y) != FREE || NearAnchored(m, x, y)) return false;
        m.Set(x, y, m.Data[size_t(from)]);
        m.Data[size_t(from)] = FREE;
        return true;
    }
    // A floor (or, with gravity reversed, ceiling) button to another floor.
    bool MoveButton(MapData& m) {
        std::vector<int> buttons;
        for (size_t i = 0; i < m.Data.size(); ++i)
            if (In(u"LMQR", m.Data[i])) buttons.push_back(int(i));
        if (buttons.empty()) return false;
        const int from = buttons[size_t(Range(int(buttons.size())))];
        const char16_t code = m.Data[size_t(from)];
        const int support = (code == u'M' || code == u'Q') ? 1 : -1;
        const engine::Vec2Int old{from % m.SizeX, from / m.SizeX};
        int x = old.x, y = old.y;
        if (Value() < 0.6) {
            x += Range(7) - 3;
            y += Range(5) - 2;
        } else {
            x = Range(m.SizeX);
            y = Range(m.SizeY);
        }
        if (m.Get(x, y) != FREE || m.Get(x, y + support) != WALL) return false;
        if (In(u"LM", code)) {
            if (!m.listButtonOpenDoorPosData.empty()) return false;
            auto it = std::find(m.listButtonOpenDoorPos.begin(), m.listButtonOpenDoorPos.end(), old);
            if (it == m.listButtonOpenDoorPos.end()) return false;
            *it = {x, y};
        }
        m.Set(x, y, code);
        m.Set(old, FREE);
        return true;
    }
    // A slide bar shifted, its travel made longer or shorter, turned to run
    // the other way, or laid across the other edge: the way to make a bar
    // that the solution ignores into one it needs.
    bool MoveBar(MapData& m) {
        const size_t bars = m.listSlideBarPos.size() / 2;
        if (bars == 0 || m.listSlideBarDirectionHorzontal.size() < bars) return false;
        const size_t k = size_t(Range(int(bars)));
        engine::Vec2Int a = m.listSlideBarPos[2 * k], b = m.listSlideBarPos[2 * k + 1];
        bool horizontal = m.listSlideBarDirectionHorzontal[k];
        const double r = Value();
        if (r < 0.45) {
            const int dx = Range(3) - 1, dy = Range(3) - 1;
            if (dx == 0 && dy == 0) return false;
            a = {a.x + dx, a.y + dy};
            b = {b.x + dx, b.y + dy};
        } else if (r < 0.8) {
            const int d = Value() < 0.5 ? -1 : 1;
            if (a.x != b.x) b.x += d;
            else b.y += d;
            if (a == b) return false;
        } else if (r < 0.9) {
            const int len = std::abs(b.x - a.x) + std::abs(b.y - a.y);
            const int s = Value() < 0.5 ? -1 : 1;
            b = a.x != b.x ? engine::Vec2Int{a.x, a.y + s * len} : engine::Vec2Int{a.x + s * len, a.y};
        } else {
            horizontal = !horizontal;
        }
        // Both rest places on the board and in the open.
        for (auto p : {a, b}) {
            const engine::Vec2Int other = horizontal ? engine::Vec2Int{p.x - 1, p.y} : engine::Vec2Int{p.x, p.y + 1};
            if (!m.InBounds(p) || !m.InBounds(other)) return false;
            if (m.Get(p.x, p.y) == WALL && m.Get(other.x, other.y) == WALL) return false;
        }
        m.listSlideBarPos[2 * k] = a;
        m.listSlideBarPos[2 * k + 1] = b;
        m.listSlideBarDirectionHorzontal[k] = horizontal;
        return true;
    }
    // A door that starts shut starts open, a bar starts at its other end.
    bool FlipStart(MapData& m) {
        const size_t doors = m.listOpenDoorStateClose.size(), bars = m.listSlideBarPos.size() / 2;
        if (doors + bars == 0) return false;
        const size_t k = size_t(Range(int(doors + bars)));
        if (k < doors) {
            m.listOpenDoorStateClose[k] = !m.listOpenDoorStateClose[k];
        } else {
            const size_t b = k - doors;
            std::swap(m.listSlideBarPos[2 * b], m.listSlideBarPos[2 * b + 1]);
        }
        return true;
    }
    bool AddApple(MapData& m) {
        if (!req_.apples || Count(m, Z::VAL_APPLE) >= 4) return false;
        const int x = Range(m.SizeX), y = Range(m.SizeY);
        if (m.Get(x, y) != FREE || NearAnchored(m, x, y)) return false;
        m.Set(x, y, Z::VAL_APPLE);
        return true;
    }
    bool RemoveApple(MapData& m) {
        if (!req_.apples) return false;
        std::vector<size_t> apples;
        for (size_t i = 0; i < m.Data.size(); ++i)
            if (m.Data[i] == Z::VAL_APPLE) apples.push_back(i);
        if (apples.size() <= 1) return false;
        m.Data[apples[size_t(Range(int(apples.size())))]] = FREE;
        return true;
    }
    const ClimbRequest& req_;
    std::mt19937_64 rng_;
};

bool KeepsMechanisms(const MapData& m, const std::vector<std::u16string>& keep) {
    for (const auto& set : keep)
        if (std::none_of(m.Data.begin(), m.Data.end(), [&](char16_t c) { return In(set, c); })) return false;
    return true;
}

// Floating wall bits that carry nothing are removed before the climb.
void ClearFragments(MapData& m) {
    std::vector<int> comp(m.Data.size(), -1);
    for (int start = 0; start < int(m.Data.size()); ++start) {
        if (m.Data[size_t(start)] != WALL || comp[size_t(start)] >= 0) continue;
        std::vector<int> cells{start};
        comp[size_t(start)] = start;
        bool edge = false, anchored = false;
        for (size_t i = 0; i < cells.size(); ++i) {
            const int x = cells[i] % m.SizeX, y = cells[i] / m.SizeX;
            if (x == 0 || y == 0 || x == m.SizeX - 1 || y == m.SizeY - 1) edge = true;
            if (NearAnchored(m, x, y)) anchored = true;
            const int n[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& o : n) {
                const int nx = x + o[0], ny = y + o[1];
                if (!m.InBounds({nx, ny})) continue;
                const int j = ny * m.SizeX + nx;
                if (m.Data[size_t(j)] == WALL && comp[size_t(j)] < 0) {
                    comp[size_t(j)] = start;
                    cells.push_back(j);
                }
            }
        }
        if (!edge && !anchored && cells.size() <= 2)
            for (int c : cells) m.Data[size_t(c)] = FREE;
    }
}

}  // namespace

bool WormHangsAtTheStart(const MapData& m) {
    // A bar can hold a worm from the side; those levels are left to the rules.
    if (!m.listSlideBarPos.empty()) return false;
    const int g = m.IsGravityReversed ? -1 : 1;
    bool worm = false;
    for (int y = 0; y < m.SizeY; ++y)
        for (int x = 0; x < m.SizeX; ++x) {
            const char16_t c = m.Get(x, y);
            if (c != Z::VAL_SNAKE && c != Z::VAL_SNAKEHEAD) continue;
            worm = true;
            if (In(u"1X528pyzKk", m.Get(x, y + g))) return false;
        }
    return worm;
}

bool HasFloatingFragment(const MapData& m) {
    std::vector<char> seen(m.Data.size(), 0);
    for (int start = 0; start < int(m.Data.size()); ++start) {
        if (m.Data[size_t(start)] != WALL || seen[size_t(start)]) continue;
        std::vector<int> cells{start};
        seen[size_t(start)] = 1;
        bool edge = false;
        for (size_t i = 0; i < cells.size(); ++i) {
            const int x = cells[i] % m.SizeX, y = cells[i] / m.SizeX;
            if (x == 0 || y == 0 || x == m.SizeX - 1 || y == m.SizeY - 1) edge = true;
            const int n[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& o : n) {
                const int nx = x + o[0], ny = y + o[1];
                if (!m.InBounds({nx, ny})) continue;
                const int j = ny * m.SizeX + nx;
                if (m.Data[size_t(j)] == WALL && !seen[size_t(j)]) {
                    seen[size_t(j)] = 1;
                    cells.push_back(j);
                }
            }
        }
        if (!edge && cells.size() <= 2) return true;
    }
    return false;
}

double LookPenalty(const MapData& m) {
    double p = 0;
    auto wall = [&](int x, int y) { return m.Get(x, y) == WALL; };
    for (int y = 0; y < m.SizeY; ++y)
        for (int x = 0; x < m.SizeX; ++x) {
            if (!wall(x, y)) continue;
            const bool border = x == 0 || y == 0 || x == m.SizeX - 1 || y == m.SizeY - 1;
            const int n = wall(x + 1, y) + wall(x - 1, y) + wall(x, y + 1) + wall(x, y - 1);
            if (!border && n == 0) p += 3;
            else if (!border && n == 1) p += 0.7;
            // Walls touching only at a corner read as noise.
            if (wall(x + 1, y + 1) && !wall(x + 1, y) && !wall(x, y + 1)) p += 1.5;
            if (wall(x - 1, y + 1) && !wall(x - 1, y) && !wall(x, y + 1)) p += 1.5;
        }
    return p;
}

double ClimbScore(const LevelAnalysis& a, const ClimbTargets& t) {
    if (a.solvable != true || !a.complete) return -1e9;
    double s = a.difficulty;
    if (t.greedyMustLose && a.greedyWins) s -= 25;
    s -= 150 * std::max(0.0, a.randomWinRate - 0.01);
    if (t.states) {
        s += 6 * std::log2(double(std::min(a.states, t.states)) + 1);
        // Short of the target, room to think counts double: it is what a
        // climb on traps and length alone leaves out.
        s -= 8 * std::log2(double(t.states) / double(std::max<std::size_t>(a.states, 1)) > 1
                               ? double(t.states) / double(std::max<std::size_t>(a.states, 1))
                               : 1.0);
    }
    if (t.difficulty > 0) s -= 3.0 * std::max(0.0, t.difficulty - a.difficulty);
    if (t.maxDifficulty > 0) s -= 4.0 * std::max(0.0, a.difficulty - t.maxDifficulty);
    if (t.length) {
        s += 1.0 * std::min(a.length, t.length);
        // Past half again the target, length is only a longer walk.
        s -= 1.6 * std::max(0, a.length - t.length * 3 / 2) + 4.0 * std::max(0, a.trapSteps - 2 * std::max(2, t.traps));
    }
    if (t.traps) s += 3.0 * std::min(a.trapSteps, t.traps);
    s -= 20.0 * a.idleTools;
    // A walk straight to the portal asks nothing, however long it is.
    if (a.extraMoves <= 0) s -= 30;
    return s;
}

std::string Refusal(const LevelFile& level, const LevelAnalysis& a, const ClimbRequest& r) {
    if (a.solvable != true) return a.complete ? "unsolvable" : "past the bound";
    if (!a.complete) return "past the bound";
    if (r.targets.greedyMustLose && a.greedyWins) return "the greedy player wins";
    if (a.randomWinRate > r.targets.maxRandomWin) return "random players win too often";
    for (const ToolEffect& t : a.tools)
        if (t.Idle()) return "the " + t.tool + " at " + std::to_string(t.x) + "," + std::to_string(t.y) + " is idle";
    if (a.extraMoves <= 0) return "a straight walk to the portal";
    if (!KeepsMechanisms(level.mapData, r.keep)) return "a planned mechanism is missing";
    if (HasFloatingFragment(level.mapData)) return "a floating wall fragment";
    if (WormHangsAtTheStart(level.mapData)) return "the worm hangs in the air at the start";
    if (!LooseAtTheStart(level.mapData).empty()) return "a rock or bomb hangs in the air at the start";
    return {};
}

ClimbResult Climb(const ClimbRequest& request, const std::function<void(const ClimbResult&)>& progress) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    ClimbResult best;
    // Cheap evaluations in the climb; tools are judged too, since an idle
    // tool is what most often spoils a level.
    AnalyzeLimits cheap = request.analysis;
    cheap.tools = false;
    auto penalties = [&](const LevelFile& l) {
        return LookPenalty(l.mapData) + (KeepsMechanisms(l.mapData, request.keep) ? 0 : 1000) +
               (HasFloatingFragment(l.mapData) ? 1000 : 0) + (WormHangsAtTheStart(l.mapData) ? 1000 : 0) +
               (LooseAtTheStart(l.mapData).empty() ? 0 : 1000);
    };
    // The graph first; the tools (a search per tool) only for a level that
    // could be kept: most changes fall at the first test.
    auto evaluate = [&](const LevelFile& l, LevelAnalysis& a, double bar) {
        LevelFile check;
        std::string error;
        if (!ParseLevel(WriteLevel(l), "candidate", check, error)) return -1e18;
        a = AnalyzeLevel(l, cheap);
        const double s = ClimbScore(a, request.targets) - penalties(l);
        if (s < bar || a.solvable != true || !a.complete) return s - 1000;
        JudgeTools(l, a, request.analysis);
        return ClimbScore(a, request.targets) - penalties(l);
    };
    // Idle objects go, unless a planned mechanism would go with them.
    auto prune = [&](LevelFile l, const LevelAnalysis& a) {
        bool changed = false;
        for (const ToolEffect& t : a.tools) {
            if (!t.Idle() || t.x < 0) continue;
            if (t.tool == "slidebar") {
                // A bar nothing needs goes with its buttons, unless it is the level's lesson.
                LevelFile v = l;
                for (char16_t& c : v.mapData.Data)
                    if (In(u"QRST", c)) c = FREE;
                v.mapData.listSlideBarPos.clear();
                v.mapData.listSlideBarDirectionHorzontal.clear();
                if (!KeepsMechanisms(v.mapData, request.keep)) continue;
                l = std::move(v);
                changed = true;
                continue;
            }
            const char16_t c = l.mapData.Get(t.x, t.y);
            if (!In(u"285KkA", c)) continue;
            LevelFile v = l;
            v.mapData.Set(t.x, t.y, FREE);
            if (!KeepsMechanisms(v.mapData, request.keep)) continue;
            l = std::move(v);
            changed = true;
        }
        // What the removed piece held comes to rest.
        if (changed && !SettleOpening(l.mapData)) return std::optional<LevelFile>{};
        return changed ? std::optional<LevelFile>(std::move(l)) : std::nullopt;
    };
    const int restarts = std::max(1, request.restarts);
    for (int run = 0; run < restarts; ++run) {
        const double until = request.seconds * double(run + 1) / restarts;
        Mutator mutator(request, request.rngSeed * 7919 + uint64_t(run));
        LevelFile cur = request.seeds.empty() ? request.seed : request.seeds[size_t(run) % request.seeds.size()];
        cur.hintData.allStep.clear();
        ClearFragments(cur.mapData);
        SettleOpening(cur.mapData);
        LevelAnalysis curA;
        double curScore = evaluate(cur, curA, -1e17);
        auto offer = [&](const LevelFile& l, const LevelAnalysis& a, double s) {
            // Sound levels beat unsound ones whatever their scores.
            const bool sound = Refusal(l, a, request).empty();
            const bool bestSound = best.score > -1e17 && best.rejected.empty();
            if (best.score <= -1e17 || (sound && !bestSound) || (sound == bestSound && s > best.score)) {
                best.level = l;
                best.analysis = a;
                best.score = s;
                best.rejected = Refusal(l, a, request);
            }
        };
        if (auto p = prune(cur, curA)) {
            LevelAnalysis pa;
            const double ps = evaluate(*p, pa, -1e17);
            offer(*p, pa, ps);
            if (ps >= curScore) cur = *p, curA = pa, curScore = ps;
        }
        offer(cur, curA, curScore);
        ++best.tried;
        int steps = 0;
        while (elapsed() < until && (!request.maxSteps || steps < request.maxSteps)) {
            ++steps;
            LevelFile next = cur;
            // A rock or bomb moved into the air, or left there by a wall dug
            // away, opens where it would land; one that cannot is no change.
            if (!mutator.Mutate(next) || !SettleOpening(next.mapData)) continue;
            LevelAnalysis a;
            double s = evaluate(next, a, curScore);
            ++best.tried;
            if (a.idleTools > 0 && s > curScore - 20.0 * a.idleTools)
                if (auto p = prune(next, a)) {
                    LevelAnalysis pa;
                    const double ps = evaluate(*p, pa, -1e17);
                    // Without the idle piece the level may be sound where the climb is not.
                    offer(*p, pa, ps);
                    if (ps > s) next = *p, a = pa, s = ps;
                }
            if (s >= curScore) {
                cur = std::move(next);
                curA = a;
                curScore = s;
                ++best.accepted;
                offer(cur, curA, curScore);
                if (progress) progress(best);
            }
        }
    }
    // The shipped hint is the analyser's shortest solution.
    return best;
}

}  // namespace levelgen
