#include "game/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "engine/Random.h"
#include "game/LooseObjects.h"

namespace levelgen {

namespace {

struct MechInfo {
    Mech mech;
    const char* name;
};
constexpr MechInfo kMechs[] = {
    {Mech::Apple, "apple"},       {Mech::Climb, "climb"},       {Mech::Fall, "fall"},
    {Mech::Spike, "spike"},       {Mech::Rock, "rock"},         {Mech::RockOnSpike, "rock-on-spike"},
    {Mech::VipApple, "vip"},      {Mech::Net, "net"},           {Mech::Toxic, "toxic"},
    {Mech::Teleport, "teleport"}, {Mech::Teleport2, "teleport2"}, {Mech::Door, "door"},
    {Mech::Laser, "laser"},       {Mech::Bomb, "bomb"},         {Mech::SlideBar, "slidebar"},
    {Mech::Reversed, "reversed"},
};

engine::Vec2Int StepOfDirection(int direction) {
    switch (direction) {
        case 1: return {0, -1};
        case 2: return {0, 1};
        case 3: return {-1, 0};
        case 4: return {1, 0};
        default: return {0, 0};
    }
}

int Manhattan(engine::Vec2Int a, engine::Vec2Int b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

std::optional<engine::Vec2Int> FindCode(const MapData& d, char16_t code) {
    for (int y = 0; y < d.SizeY; ++y)
        for (int x = 0; x < d.SizeX; ++x)
            if (d.Get(x, y) == code) return engine::Vec2Int{x, y};
    return std::nullopt;
}

// Swaps the paired letters of a code (a mirror or a flip turns sided codes).
char16_t SwapPairs(char16_t c, const char16_t* pairs) {
    for (const char16_t* p = pairs; p[0] && p[1]; p += 2) {
        if (c == p[0]) return p[1];
        if (c == p[1]) return p[0];
    }
    return c;
}
// left <-> right: spikes i/j, lasers s/t, teleports e/f E/F, door buttons N/O,
// slide-bar buttons S/T, doors n/o.
constexpr char16_t kMirrorPairs[] = u"ijstefEFNOSTno";
// up <-> down: spikes g/h, lasers q/r, teleports c/d C/D, door buttons L/M,
// slide-bar buttons Q/R, doors l/m.
constexpr char16_t kFlipPairs[] = u"ghqrcdCDLMQRlm";

}  // namespace

const char* MechName(Mech m) {
    for (auto& i : kMechs)
        if (i.mech == m) return i.name;
    return "?";
}

std::optional<Mech> MechFromName(const std::string& name) {
    for (auto& i : kMechs)
        if (name == i.name) return i.mech;
    return std::nullopt;
}

bool ParseMechs(const std::string& list, std::vector<Mech>& out, std::string& bad) {
    out.clear();
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, ',')) {
        if (item.empty()) continue;
        auto m = MechFromName(item);
        if (!m) {
            bad = item;
            return false;
        }
        if (std::find(out.begin(), out.end(), *m) == out.end()) out.push_back(*m);
    }
    return true;
}

std::string MechList(const std::vector<Mech>& mechs) {
    std::string s;
    for (Mech m : mechs) {
        if (!s.empty()) s += ",";
        s += MechName(m);
    }
    return s;
}

double Difficulty(int length, long states, double deadShare, int awayMoves) {
    return length + 4.0 * std::log2(double(std::max(1L, states))) + 20.0 * deadShare + 3.0 * awayMoves;
}

std::vector<engine::Vec2Int> HeadPath(const LevelFile& level) {
    std::vector<engine::Vec2Int> path;
    const auto& steps = level.hintData.allStep;
    if (steps.empty()) return path;
    for (size_t k = 0; k < steps.size(); ++k)
        path.push_back(engine::Vec2Int{steps[k].PositionMapX, steps[k].PositionMapY} - StepOfDirection(steps[k].Direction));
    // The winning move ends on the portal.
    auto portal = FindCode(level.mapData, ZindleData::VAL_DESTINATION);
    path.push_back(portal ? *portal : engine::Vec2Int{steps.back().PositionMapX, steps.back().PositionMapY});
    return path;
}

int AwayMoves(const LevelFile& level, bool* teleported) {
    if (teleported) *teleported = false;
    const auto path = HeadPath(level);
    auto portal = FindCode(level.mapData, ZindleData::VAL_DESTINATION);
    if (path.size() < 2 || !portal) return 0;
    const auto& steps = level.hintData.allStep;
    int away = 0;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        if (Manhattan(path[k + 1], *portal) > Manhattan(path[k], *portal)) ++away;
        // The head landed somewhere other than the named cell or right below
        // it (a fall): the move went through a teleport.
        const engine::Vec2Int named{steps[k].PositionMapX, steps[k].PositionMapY};
        if (teleported && path[k + 1].x != named.x) *teleported = true;
        if (teleported && path[k + 1].x == named.x && Manhattan(path[k], named) != 1) *teleported = true;
    }
    return away;
}

bool IsStraightWalk(const LevelFile& level) {
    bool teleported = false;
    const int away = AwayMoves(level, &teleported);
    return away == 0 && !teleported;
}

// ---------------------------------------------------------------------------
// Mirror images and the canonical key.

LevelFile Mirror(const LevelFile& level) {
    LevelFile out = level;
    MapData& d = out.mapData;
    const int w = d.SizeX;
    for (int y = 0; y < d.SizeY; ++y)
        for (int x = 0; x < w; ++x) d.Set(x, y, SwapPairs(level.mapData.Get(w - 1 - x, y), kMirrorPairs));
    auto flipCells = [w](std::vector<engine::Vec2Int>& list) {
        for (auto& p : list) p.x = w - 1 - p.x;
    };
    flipCells(d.listButtonOpenDoorPos);
    flipCells(d.listButtonOpenDoorPosData);
    flipCells(d.listOpenDoorPos);
    flipCells(d.listTeleportPos);
    for (auto& c : d.TeleportDirection) c = SwapPairs(c, kMirrorPairs);
    // A bar lies on an edge of its anchor cell: mirrored, the edge belongs to the next column.
    for (auto& p : d.listSlideBarPos) p.x = w - p.x;
    for (auto& s : out.hintData.allStep) {
        s.PositionMapX = w - 1 - s.PositionMapX;
        if (s.Direction == 3) s.Direction = 4;
        else if (s.Direction == 4) s.Direction = 3;
    }
    return out;
}

LevelFile FlipGravity(const LevelFile& level) {
    LevelFile out = level;
    MapData& d = out.mapData;
    const int h = d.SizeY;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < d.SizeX; ++x) d.Set(x, y, SwapPairs(level.mapData.Get(x, h - 1 - y), kFlipPairs));
    auto flipCells = [h](std::vector<engine::Vec2Int>& list) {
        for (auto& p : list) p.y = h - 1 - p.y;
    };
    flipCells(d.listButtonOpenDoorPos);
    flipCells(d.listButtonOpenDoorPosData);
    flipCells(d.listOpenDoorPos);
    flipCells(d.listTeleportPos);
    for (auto& c : d.TeleportDirection) c = SwapPairs(c, kFlipPairs);
    for (size_t k = 0; k < d.listSlideBarPos.size(); ++k) {
        auto& p = d.listSlideBarPos[k];
        const bool horizontal = k / 2 < d.listSlideBarDirectionHorzontal.size() && d.listSlideBarDirectionHorzontal[k / 2];
        p.y = horizontal ? h - p.y : h - 2 - p.y;
    }
    d.IsGravityReversed = !d.IsGravityReversed;
    for (auto& s : out.hintData.allStep) {
        s.PositionMapY = h - 1 - s.PositionMapY;
        if (s.Direction == 1) s.Direction = 2;
        else if (s.Direction == 2) s.Direction = 1;
    }
    return out;
}

namespace {
std::string KeyOf(const LevelFile& level) {
    const MapData& d = level.mapData;
    std::string k = std::to_string(d.SizeX) + "x" + std::to_string(d.SizeY) + (d.IsGravityReversed ? "r" : "n") + ":";
    for (char16_t c : d.Data) k.push_back(char(c));
    k += "|";
    for (bool b : d.listOpenDoorStateClose) k.push_back(b ? '1' : '0');
    k += "|";
    for (auto p : d.listSlideBarPos) k += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    return k;
}
}  // namespace

std::string CanonicalKey(const LevelFile& level) {
    LevelFile plain = level;
    plain.hintData.allStep.clear();
    const LevelFile flipped = FlipGravity(plain);
    return std::min({KeyOf(plain), KeyOf(Mirror(plain)), KeyOf(flipped), KeyOf(Mirror(flipped))});
}

int CellDistance(const LevelFile& a, const LevelFile& b, int limit, int maxShift) {
    const MapData& A = a.mapData;
    if (A.IsGravityReversed != b.mapData.IsGravityReversed) return limit + 1;
    int best = limit + 1;
    for (const LevelFile& other : {b, Mirror(b)}) {
        const MapData& B = other.mapData;
        for (int dy = -maxShift; dy <= maxShift; ++dy)
            for (int dx = -maxShift; dx <= maxShift; ++dx) {
                // B's cell (x - dx, y - dy) lies over A's (x, y), over the union of both boards.
                const int x0 = std::min(0, dx), y0 = std::min(0, dy);
                const int x1 = std::max(A.SizeX, B.SizeX + dx), y1 = std::max(A.SizeY, B.SizeY + dy);
                int diff = 0;
                for (int y = y0; y < y1 && diff < best; ++y)
                    for (int x = x0; x < x1 && diff < best; ++x) {
                        const char16_t ca = A.InBounds({x, y}) ? A.Get(x, y) : u'1';
                        const char16_t cb = B.InBounds({x - dx, y - dy}) ? B.Get(x - dx, y - dy) : u'1';
                        diff += ca != cb;
                    }
                best = std::min(best, diff);
            }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Candidates.

namespace {

constexpr char16_t WALL = u'1', FREE = u'0';

class Builder {
public:
    Builder(const Request& r, uint64_t seed) : req_(r), rng_(seed), w_(std::max(6, r.width)), h_(std::max(5, r.height)) {
        d_.SizeX = w_;
        d_.SizeY = h_;
        d_.Data.assign(size_t(w_ * h_), FREE);
    }

    Candidate Build() {
        auto has = [&](Mech m) { return std::find(req_.mechs.begin(), req_.mechs.end(), m) != req_.mechs.end(); };
        const int wormLen = req_.wormLength > 0 ? req_.wormLength : rng_.Range(2, 4);
        // Features along the way, left to right, in a shuffled order.
        std::vector<Mech> feats;
        for (Mech m : req_.mechs)
            if (m != Mech::Reversed && m != Mech::Apple && m != Mech::VipApple) feats.push_back(m);
        // Two teleport families mean two pairs.
        if (has(Mech::Teleport2) && !has(Mech::Teleport)) feats.push_back(Mech::Teleport);
        for (size_t i = feats.size(); i > 1; --i) std::swap(feats[i - 1], feats[size_t(rng_.Range(0, int(i)))]);
        // A second obstacle of the same kind now and then on larger levels.
        if (!feats.empty() && w_ >= 14 && rng_.Value() < 0.35f) feats.push_back(feats[size_t(rng_.Range(0, int(feats.size())))]);

        // Ground profile: heights in wall rows from the bottom.
        ground_.assign(size_t(w_), 1);
        const int maxG = std::max(1, h_ - 5);
        int g = rng_.Range(1, std::min(3, maxG) + 1);
        for (int x = 0; x < w_; ++x) {
            if (x > wormLen + 1 && rng_.Value() < 0.25f) g = std::clamp(g + (rng_.Value() < 0.5f ? -1 : 1), 1, maxG);
            ground_[size_t(x)] = g;
        }
        // Segments: start, one per feature, end.
        const int start = wormLen + 1;
        const int end = w_ - 2;
        const int n = int(feats.size());
        std::vector<int> cut;
        for (int i = 0; i <= n; ++i) cut.push_back(start + (end - start) * i / std::max(1, n));
        for (int x = 0; x < w_; ++x) Fill(x);

        std::vector<Feature> features;
        for (int i = 0; i < n; ++i) {
            const int a = cut[size_t(i)], b = std::max(cut[size_t(i)] + 2, cut[size_t(i) + 1]);
            MakeFeature(feats[size_t(i)], std::min(a, w_ - 3), std::min(b, w_ - 2), features);
        }
        // Worm on the flat start, head to the right.
        const int s = Stand(0);
        for (int x = 0; x < wormLen; ++x) Set(x, s, x == wormLen - 1 ? ZindleData::VAL_SNAKEHEAD : ZindleData::VAL_SNAKE);
        // Portal at the far end, on its ground or up on a ledge.
        int px = w_ - 1 - rng_.Range(0, 2);
        int py = Stand(px);
        const float where = rng_.Value();
        if (where < 0.3f && py > 2) {
            // Up on a ledge at the far end.
            py -= rng_.Range(1, 3);
            Set(px, py + 1, WALL);
        } else if (where < 0.45f && py > 3) {
            // On a pillar back towards the start: length first, then back.
            px = rng_.Range(wormLen + 1, std::max(wormLen + 2, w_ / 2));
            py = Stand(px) - rng_.Range(2, 4);
            for (int y = py + 1; y < h_; ++y)
                if (Get(px, y) == FREE) Set(px, y, WALL);
        } else if (where < 0.6f) {
            // Under an overhang: reached from the side only.
            if (py >= 2) Set(px, py - 1, WALL);
            if (py >= 2 && px - 1 >= 0 && Get(px - 1, py - 1) == FREE && rng_.Value() < 0.5f) Set(px - 1, py - 1, WALL);
        }
        ClearColumnAbove(px, py);
        Set(px, py, ZindleData::VAL_DESTINATION);

        // Apples: enough to matter, each a feature of its own (the basic
        // mechanism, so they may help any level).
        int apples = has(Mech::Apple) ? rng_.Range(1, 4) : rng_.Value() < 0.5f ? rng_.Range(1, 3) : 0;
        for (int i = 0; i < apples; ++i) PlaceApple(ZindleData::VAL_APPLE, wormLen, features);
        if (has(Mech::VipApple)) PlaceApple(ZindleData::VAL_APPLEVIP, wormLen, features);

        OrientSpikes();
        // A teleport whose partner was built over leads nowhere: drop the family.
        for (std::u16string_view family : {ZindleData::VALS_TELEPORT, ZindleData::VALS_TELEPORT1}) {
            int count = 0;
            for (char16_t c : d_.Data) count += ZindleData::Matches(family, c);
            if (count % 2)
                for (auto& c : d_.Data)
                    if (ZindleData::Matches(family, c)) c = FREE;
        }
        LevelFile level;
        level.mapData = d_;
        level.mapData.mapOffset = {0, -float(h_) / 2.f, 0};
        Candidate c{level, features};
        // Half the levels run right to left.
        if (rng_.Value() < 0.5f) {
            c.level = Mirror(c.level);
            mirrored_ = true;
        }
        if (has(Mech::Reversed)) {
            c.level = FlipGravity(c.level);
            for (auto& f : c.features)
                for (auto& v : f.without) v = FlipGravity(v);
        }
        return c;
    }

private:
    int Stand(int x) const { return h_ - 1 - ground_[size_t(std::clamp(x, 0, w_ - 1))]; }
    void Fill(int x) {
        for (int y = 0; y < h_; ++y) Set(x, y, y >= h_ - ground_[size_t(x)] ? WALL : FREE);
    }
    void Set(int x, int y, char16_t c) { d_.Set(x, y, c); }
    char16_t Get(int x, int y) const { return d_.Get(x, y); }
    void ClearColumnAbove(int x, int y) {
        for (int yy = 0; yy < y; ++yy)
            if (Get(x, yy) == WALL) Set(x, yy, FREE);
    }
    // The level as it stands, with some cells changed (a feature taken away).
    LevelFile Variant(const std::vector<std::pair<engine::Vec2Int, char16_t>>& cells, bool dropDoors = false,
                      bool dropBars = false) const {
        LevelFile v;
        v.mapData = d_;
        for (auto& [p, c] : cells) v.mapData.Set(p, c);
        if (dropDoors) {
            v.mapData.listOpenDoorPos.clear();
            v.mapData.listOpenDoorStateClose.clear();
            v.mapData.listButtonOpenDoorPos.clear();
        }
        if (dropBars) {
            v.mapData.listSlideBarPos.clear();
            v.mapData.listSlideBarDirectionHorzontal.clear();
        }
        return v;
    }
    // Variants are made when the level is complete; keep a recipe instead.
    struct Pending {
        size_t feature;
        std::vector<std::pair<engine::Vec2Int, char16_t>> cells;
        bool dropDoors = false, dropBars = false;
    };

    void MakeFeature(Mech m, int a, int b, std::vector<Feature>& out) {
        const int width = b - a;
        switch (m) {
            case Mech::Climb: {
                const int up = rng_.Range(2, 4);
                for (int x = a + width / 2; x < w_; ++x) {
                    ground_[size_t(x)] = std::min(h_ - 4, ground_[size_t(x)] + up);
                    Fill(x);
                }
                break;
            }
            case Mech::Fall: {
                const int down = rng_.Range(2, 4);
                for (int x = a + width / 2; x < w_; ++x) {
                    ground_[size_t(x)] = std::max(1, ground_[size_t(x)] - down);
                    Fill(x);
                }
                // The start stands high to fall from.
                for (int x = 0; x < a + width / 2; ++x) {
                    ground_[size_t(x)] = std::min(h_ - 4, ground_[size_t(x)] + down);
                    Fill(x);
                }
                break;
            }
            case Mech::Spike:
            case Mech::Toxic: {
                const char16_t code = m == Mech::Spike ? u'h' : ZindleData::VAL_TOXIC;
                const int pw = std::clamp(rng_.Range(2, 4), 1, std::max(1, width - 1));
                const int x0 = a + rng_.Range(0, std::max(1, width - pw));
                Feature f{m == Mech::Spike ? "spikes" : "toxic", {}};
                std::vector<std::pair<engine::Vec2Int, char16_t>> filled, open;
                for (int x = x0; x < x0 + pw && x < w_ - 1; ++x) {
                    const int top = h_ - ground_[size_t(x)];
                    Set(x, top, code);
                    filled.push_back({{x, top}, WALL});
                    open.push_back({{x, top}, FREE});
                }
                // Spikes also sit on the riser of a step or hang under a ledge.
                if (m == Mech::Spike && rng_.Value() < 0.5f) {
                    for (int x = a; x + 1 < b; ++x) {
                        const int here = ground_[size_t(x)], next = ground_[size_t(x + 1)];
                        if (here == next || here == 0 || next == 0) continue;
                        const engine::Vec2Int cell = next > here ? engine::Vec2Int{x, Stand(x)} : engine::Vec2Int{x + 1, Stand(x + 1)};
                        if (Get(cell.x, cell.y) != FREE) continue;
                        Set(cell.x, cell.y, u'h');
                        filled.push_back({cell, FREE});
                        break;
                    }
                } else if (m == Mech::Spike && rng_.Value() < 0.4f) {
                    const int x = std::min(b - 1, x0 + pw);
                    const int y = Stand(x) - 2;
                    if (y >= 1 && Get(x, y) == FREE && Get(x, y - 1) == FREE) {
                        Set(x, y - 1, WALL);
                        Set(x, y, u'h');
                        filled.push_back({{x, y}, FREE});
                        filled.push_back({{x, y - 1}, FREE});
                    }
                }
                pending_.push_back({out.size(), filled});
                out.push_back(f);
                break;
            }
            case Mech::Rock:
            case Mech::RockOnSpike: {
                // A rock on the ground and a hole (or a spike pit) ahead for it.
                const int rx = a + rng_.Range(0, std::max(1, width / 2));
                const int hx = std::min(b - 1, rx + rng_.Range(2, 4));
                const int g = ground_[size_t(hx)];
                if (m == Mech::RockOnSpike) {
                    Set(hx, h_ - g, u'h');
                } else if (g > 1) {
                    ground_[size_t(hx)] = g - 1;
                    Fill(hx);
                    if (rng_.Value() < 0.4f && hx + 1 < w_ - 2 && ground_[size_t(hx + 1)] == g) {
                        ground_[size_t(hx + 1)] = g - 1;
                        Fill(hx + 1);
                    }
                } else {
                    // Too low for a hole: a wall to climb with the rock as a step.
                    for (int x = hx; x < w_; ++x) {
                        ground_[size_t(x)] = std::min(h_ - 4, ground_[size_t(x)] + rng_.Range(2, 4));
                        Fill(x);
                    }
                }
                const int ry = Stand(rx);
                Set(rx, ry, ZindleData::VAL_ROCK);
                Feature f{m == Mech::Rock ? "rock" : "rock-on-spike", {}};
                pending_.push_back({out.size(), {{{rx, ry}, FREE}}});
                out.push_back(f);
                if (m == Mech::RockOnSpike) {
                    pending_.push_back({out.size(), {{{hx, h_ - g}, WALL}}});
                    out.push_back(Feature{"spikes", {}});
                }
                break;
            }
            case Mech::Net: {
                // A hole to the bottom with a net over it.
                const int pw = std::clamp(rng_.Range(3, 5), 2, std::max(2, width));
                const int x0 = a + rng_.Range(0, std::max(1, width - pw));
                const int s = Stand(x0 - 1);
                for (int x = x0; x < x0 + pw && x < w_ - 2; ++x) {
                    ground_[size_t(x)] = 0;
                    Fill(x);
                }
                const int nx = std::min(w_ - 3, x0 + pw / 2);
                const int ny = std::clamp(s - rng_.Range(0, 2), 1, h_ - 2);
                Set(nx, ny, ZindleData::VAL_SPIDER_NET);
                pending_.push_back({out.size(), {{{nx, ny}, FREE}}});
                out.push_back(Feature{"net", {}});
                break;
            }
            case Mech::Teleport:
            case Mech::Teleport2: {
                // A wall from floor to ceiling; a teleport on each side.
                const int bx = a + width / 2;
                for (int y = 0; y < h_; ++y) Set(bx, y, WALL);
                const bool upper = m == Mech::Teleport2;
                const char16_t* fam = upper ? u"CDEF" : u"cdef";
                // Entry: left of the wall, into it (right); sometimes into the floor.
                int ex = bx - 1, ey = Stand(ex);
                char16_t entry = fam[3];
                const float pick = rng_.Value();
                if (pick < 0.3f && bx - 2 > a) {
                    ex = bx - 2 - rng_.Range(0, 2);
                    ey = Stand(ex);
                    entry = fam[1];  // down, into the ground
                } else if (pick < 0.5f && bx - 2 > a && Stand(bx - 2) >= 2) {
                    ex = bx - 2;
                    ey = Stand(ex);
                    Set(ex, ey - 1, WALL);  // up, into a low ceiling
                    entry = fam[0];
                }
                // Exit: right of the wall, out of it (the wall on its left),
                // or lying on the floor (leaving upwards).
                int xx = bx + 1, xy = Stand(xx);
                char16_t exit = fam[2];
                if (rng_.Value() < 0.4f && bx + 2 < w_ - 2) {
                    xx = bx + 2 + rng_.Range(0, 2);
                    xy = Stand(xx);
                    exit = fam[1];
                } else if (rng_.Value() < 0.3f && xy - 2 > 0) {
                    xy -= rng_.Range(1, 3);  // up on the wall's side
                }
                Set(ex, ey, entry);
                Set(xx, xy, exit);
                pending_.push_back({out.size(), {{{ex, ey}, FREE}, {{xx, xy}, FREE}}});
                out.push_back(Feature{upper ? "teleport2" : "teleport", {}});
                break;
            }
            case Mech::Door: {
                const int bx = a + width / 2 + rng_.Range(0, 2);
                const int s = Stand(bx);
                const int kind = rng_.Range(0, 5);
                Feature f{"door", {}};
                std::vector<std::pair<engine::Vec2Int, char16_t>> open, shut;
                engine::Vec2Int door{bx, s};
                char16_t letter = u'l';
                bool closed = true;
                if (kind <= 1) {
                    // A wall with a doorway: the door rises from the floor ('l')
                    // or hangs from the lintel ('m').
                    const int tall = rng_.Range(1, 3);
                    for (int y = 0; y <= s - tall; ++y) Set(bx, y, WALL);
                    if (kind == 0) {
                        door = {bx, s};
                        letter = u'l';
                    } else {
                        door = {bx, s - tall + 1};
                        letter = u'm';
                    }
                    for (int y = s - tall + 1; y <= s; ++y) {
                        open.push_back({{bx, y}, FREE});
                        shut.push_back({{bx, y}, WALL});
                    }
                } else {
                    // A floor door over a hole: closed it is a bridge ('n'/'o').
                    const int pw = rng_.Range(2, 4);
                    const int x0 = std::min(bx, w_ - 3 - pw);
                    for (int x = x0; x < x0 + pw; ++x) {
                        ground_[size_t(x)] = 0;
                        Fill(x);
                    }
                    const int row = s + 1;
                    letter = rng_.Value() < 0.5f ? u'o' : u'n';
                    door = letter == u'o' ? engine::Vec2Int{x0, row} : engine::Vec2Int{x0 + pw - 1, row};
                    closed = rng_.Value() < 0.5f;
                    for (int x = x0; x < x0 + pw; ++x) {
                        open.push_back({{x, row}, WALL});  // a plain bridge
                        shut.push_back({{x, row}, FREE});  // a plain hole
                    }
                    if (row >= h_ - 1) break;
                }
                Set(door.x, door.y, letter);
                // The button: on the floor before the door, or on a wall.
                int bxp = std::max(1, a + rng_.Range(0, std::max(1, width / 2)));
                if (bxp >= door.x - 1) bxp = std::max(1, door.x - 2);
                int byp = Stand(bxp);
                char16_t button = u'M';
                if (rng_.Value() < 0.3f) {
                    // Past the door (reached another way, or pressed by a rock).
                    bxp = std::min(w_ - 3, door.x + rng_.Range(2, 4));
                    byp = Stand(bxp);
                }
                if (Get(bxp, byp) != FREE) break;
                if (Get(bxp - 1, byp) == WALL) button = u'N';
                else if (Get(bxp + 1, byp) == WALL) button = u'O';
                else if (Get(bxp, byp - 1) == WALL) button = u'L';
                Set(bxp, byp, button);
                d_.listOpenDoorPos.push_back(door);
                d_.listOpenDoorStateClose.push_back(closed);
                d_.listButtonOpenDoorPos.push_back({bxp, byp});
                // Without the door: the way open, or the way shut for good
                // (the door's own cell is among the cells of either).
                open.push_back({{bxp, byp}, FREE});
                shut.push_back({{bxp, byp}, FREE});
                pending_.push_back({out.size(), open, true});
                pending_.push_back({out.size(), shut, true});
                out.push_back(f);
                break;
            }
            case Mech::Laser: {
                const int kind = rng_.Range(0, 4);
                const int lx = a + width / 2;
                const int s = Stand(lx);
                engine::Vec2Int gun{lx, s + 1};
                char16_t code = u'q';
                if (kind == 0) {
                    gun = {lx, s + 1};  // in the floor, firing up
                    code = u'q';
                } else if (kind == 1) {
                    // Hanging from a wall over the way, firing down.
                    for (int y = 0; y < std::max(1, s - 3); ++y) Set(lx, y, WALL);
                    gun = {lx, std::max(1, s - 3)};
                    code = u'r';
                } else {
                    // Across the way from a pillar, at head height.
                    const bool right = kind == 2;
                    const int px = right ? a : b;
                    const int row = s - rng_.Range(0, 2);
                    for (int y = row; y <= s; ++y) Set(px, y, WALL);
                    gun = {px, row - 1};
                    code = right ? u't' : u's';
                    if (gun.y < 1) break;
                }
                Set(gun.x, gun.y, code);
                pending_.push_back({out.size(), {{gun, WALL}}});
                out.push_back(Feature{"laser", {}});
                // A rock to block the beam with.
                if (rng_.Value() < 0.7f) {
                    const int rx = std::max(1, a + rng_.Range(0, 2));
                    const int ry = Stand(rx);
                    if (Get(rx, ry) == FREE) {
                        Set(rx, ry, ZindleData::VAL_ROCK);
                        pending_.push_back({out.size(), {{{rx, ry}, FREE}}});
                        out.push_back(Feature{"rock", {}});
                    }
                }
                break;
            }
            case Mech::Bomb: {
                // A wall across the way, a bomb against it, the remote behind.
                const int bx = a + width / 2 + 1;
                for (int y = 0; y < h_; ++y)
                    if (Get(bx, y) == FREE) Set(bx, y, WALL);
                const int kx = bx - 1, ky = Stand(kx);
                Set(kx, ky, ZindleData::VAL_BOMB);
                int rx = std::max(1, a - rng_.Range(0, 3));
                int ry = Stand(rx);
                if (rng_.Value() < 0.4f && ry > 2) ry -= 1;  // up on a step
                if (Get(rx, ry) == FREE) Set(rx, ry, ZindleData::VAL_BOMB_REMOTE);
                pending_.push_back({out.size(), {{{kx, ky}, FREE}, {{rx, ry}, FREE}}});
                out.push_back(Feature{"bomb", {}});
                break;
            }
            case Mech::SlideBar: {
                // A doorway closed by a vertical bar that slides up out of it.
                const int bx = a + width / 2 + 1;
                const int s = Stand(bx);
                if (s < 4) break;
                for (int y = 0; y <= s - 2; ++y) Set(bx, y, WALL);
                const bool opensUp = rng_.Value() < 0.7f;
                engine::Vec2Int closedAt{bx, s - 1}, openAt{bx, s - 3};
                if (!opensUp) std::swap(closedAt, openAt);
                d_.listSlideBarPos.push_back(closedAt);
                d_.listSlideBarPos.push_back(openAt);
                d_.listSlideBarDirectionHorzontal.push_back(false);
                int qx = std::max(1, a + rng_.Range(0, std::max(1, width / 2)));
                int qy = Stand(qx);
                if (Get(qx, qy) != FREE) break;
                char16_t button = u'Q';
                if (Get(qx - 1, qy) == WALL) button = u'S';
                else if (Get(qx + 1, qy) == WALL) button = u'T';
                Set(qx, qy, button);
                pending_.push_back({out.size(), {{{qx, qy}, FREE}}, false, true});
                pending_.push_back({out.size(), {{{qx, qy}, FREE}}, false, false});
                out.push_back(Feature{"slidebar", {}});
                break;
            }
            default: break;
        }
    }

    // A spike's letter is the side of its cell it sits on: the wall it grows from.
    void OrientSpikes() {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                if (!ZindleData::Matches(ZindleData::VALS_SPIKE, Get(x, y))) continue;
                char16_t c = u'h';
                if (Get(x, y + 1) == WALL) c = u'h';
                else if (Get(x, y - 1) == WALL) c = u'g';
                else if (Get(x + 1, y) == WALL) c = u'j';
                else if (Get(x - 1, y) == WALL) c = u'i';
                Set(x, y, c);
            }
    }

    void PlaceApple(char16_t code, int wormLen, std::vector<Feature>& out) {
        for (int tries = 0; tries < 30; ++tries) {
            const int x = rng_.Range(wormLen + 1, w_ - 2);
            int y = Stand(x) - (rng_.Value() < 0.3f ? rng_.Range(1, 3) : 0);
            if (y < 1 || Get(x, y) != FREE) continue;
            Set(x, y, code);
            pending_.push_back({out.size(), {{{x, y}, FREE}}});
            out.push_back(Feature{code == ZindleData::VAL_APPLEVIP ? "vip" : "apple", {}});
            return;
        }
    }

public:
    void FinishVariants(Candidate& c) const {
        for (const Pending& p : pending_) {
            LevelFile v = Variant(p.cells, p.dropDoors, p.dropBars);
            // Cells of the finished level that the recipe does not name stay.
            c.features[p.feature].without.push_back(v);
        }
    }

private:
    const Request& req_;
    engine::Random rng_;
    int w_, h_;
    MapData d_;
    std::vector<int> ground_;
    std::vector<Pending> pending_;

public:
    bool mirrored_ = false;
};

}  // namespace

Candidate BuildCandidate(const Request& request, uint64_t candidateSeed) {
    Builder b(request, candidateSeed);
    Candidate c = b.Build();
    const bool reversed = c.level.mapData.IsGravityReversed;
    b.FinishVariants(c);
    // The variants are made in the frame the level was built in.
    for (auto& f : c.features)
        for (auto& v : f.without) {
            if (b.mirrored_) v = Mirror(v);
            if (reversed) v = FlipGravity(v);
        }
    for (auto& f : c.features)
        for (auto& v : f.without) v.mapData.mapOffset = c.level.mapData.mapOffset;
    // Objects open at rest where the rules would drop them (the scorer
    // refuses one that cannot rest in the file).
    SettleOpening(c.level.mapData);
    for (auto& f : c.features)
        for (auto& v : f.without) SettleOpening(v.mapData);
    return c;
}

// ---------------------------------------------------------------------------
// Scoring.

Scored Score(Candidate candidate, const Request& request, const SolveFn& solve, const HintFn& hint) {
    Scored s;
    s.candidate = std::move(candidate);
    LevelFile& level = s.candidate.level;
    std::string error;
    // Must read back as a level the game accepts.
    LevelFile reread;
    if (!ParseLevel(WriteLevel(level), "candidate", reread, error)) {
        s.rejected = "unreadable: " + error;
        return s;
    }
    // A door or button that a later feature built over would work from a
    // cell that shows something else.
    for (auto p : level.mapData.listOpenDoorPos)
        if (!ZindleData::Matches(ZindleData::VALS_DOOR1, level.mapData.Get(p))) s.rejected = "door built over";
    for (auto p : level.mapData.listButtonOpenDoorPos)
        if (!ZindleData::Matches(ZindleData::VALS_BUTTON1, level.mapData.Get(p))) s.rejected = "door button built over";
    // A door bar is made to shut empty cells: one reaching over spikes, water
    // or a button would wipe them out as it opens and closes.
    const std::u16string_view stops = u"1X528pyzKk";
    for (auto p : level.mapData.listOpenDoorPos) {
        const char16_t letter = level.mapData.Get(p);
        const engine::Vec2Int step = letter == u'l' ? engine::Vec2Int{0, -1} : letter == u'm' ? engine::Vec2Int{0, 1}
                                   : letter == u'n' ? engine::Vec2Int{-1, 0} : engine::Vec2Int{1, 0};
        for (int i = 1; i < 5; ++i) {
            const engine::Vec2Int c = p + step * i;
            const char16_t code = level.mapData.Get(c);
            if (code == MapData::OUTSIDE || stops.find(code) != std::u16string_view::npos) break;
            if (code != FREE) s.rejected = "door over a hazard";
        }
    }
    if (!LooseAtTheStart(level.mapData).empty()) s.rejected = "an object hangs in the air at the start";
    if (!s.rejected.empty()) return s;
    // The quick search (it stops at the first win) decides; the full one,
    // which counts dead ends, runs only for a level that passes.
    SolveReport r = solve(level, false);
    if (!r.solvable.has_value()) {
        s.rejected = "too large to prove";
        return s;
    }
    if (!*r.solvable) {
        s.rejected = "unsolvable";
        return s;
    }
    auto steps = hint(level, r.moves);
    if (!steps) {
        s.rejected = "solution does not replay";
        return s;
    }
    level.hintData = *steps;
    Measures& m = s.measures;
    m.length = int(r.moves.size());
    m.awayMoves = AwayMoves(level, &m.teleported);
    if (m.length < 4) {
        s.rejected = "too short";
        return s;
    }
    if (m.awayMoves == 0 && !m.teleported) {
        s.rejected = "straight walk";
        return s;
    }
    // Each feature must be needed: every variant without it changes the
    // shortest solution (unsolvable, or a different length).
    for (const Feature& f : s.candidate.features) {
        bool needed = !f.without.empty();
        for (const LevelFile& v : f.without) {
            LevelFile check;
            if (!ParseLevel(WriteLevel(v), "variant", check, error)) continue;  // cannot exist without it
            const SolveReport vr = solve(v, false);
            if (vr.solvable.has_value() && *vr.solvable && int(vr.moves.size()) == m.length) {
                needed = false;
                break;
            }
        }
        (needed ? s.used : s.decoration).push_back(f.name);
    }
    if (!s.decoration.empty()) {
        s.rejected = "decoration: " + s.decoration.front();
        return s;
    }
    const SolveReport full = solve(level, true);
    m.states = full.solvable.value_or(false) ? full.states : r.states;
    m.deadShare = full.deadEnds >= 0 && full.states > 0 ? double(full.deadEnds) / double(full.states) : 0.0;
    m.difficulty = Difficulty(m.length, m.states, m.deadShare, m.awayMoves);
    s.distance = std::abs(m.difficulty - request.difficulty);
    if (m.difficulty < request.minDifficulty) s.rejected = "too easy";
    return s;
}

Result Generate(const Request& request, const SolveFn& solve, const HintFn& hint,
                const std::function<void(int, const Result&)>& progress) {
    Result out;
    engine::Random seeds(request.seed * 0x9E3779B97F4A7C15ull + 17);
    for (int i = 0; i < request.candidates; ++i) {
        const uint64_t cs = (uint64_t(seeds.Range(0, 1 << 30)) << 30) ^ uint64_t(seeds.Range(0, 1 << 30));
        Scored s = Score(BuildCandidate(request, cs), request, solve, hint);
        ++out.tried;
        if (s.rejected != "unsolvable" && s.rejected != "too large to prove" && s.rejected.rfind("unreadable", 0) != 0)
            ++out.solvable;
        if (s.rejected.empty()) {
            ++out.accepted;
            const bool better = !out.best || s.distance < out.best->distance - 1e-9 ||
                                (std::abs(s.distance - out.best->distance) < 1e-9 &&
                                 s.measures.states > out.best->measures.states);
            if (better) out.best = std::move(s);
        } else {
            out.rejections.push_back(s.rejected);
        }
        if (progress) progress(out.tried, out);
        // Close enough: stop early.
        if (out.best && ((out.best->distance < 3.0 && out.accepted >= 2) || out.accepted >= 8)) break;
    }
    return out;
}

}  // namespace levelgen
