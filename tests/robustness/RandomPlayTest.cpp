// Seeded random play of every shipped level and of tiny levels that hold every
// cell code. After each settled move the level must still make sense to a
// player: the grid shows the worm where the rules keep it, objects stand on
// their cells, a lying worm is held up, undo gives back exactly the level as
// it was before the move, and a finished level takes no more moves. The same
// letters played frame by frame must give the same game as the player's
// settling, which skips time only where nothing depends on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>

#include "core/LevelFile.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"
#include "tests/robustness/Fuzz.h"
#include "tests/support/Levels.h"
#include "rules/Rules.h"

using robustness::Rng;

namespace {

struct Fixture {
    std::string name;
    std::vector<std::string> rows;
    std::function<void(MapData&)> lists = nullptr;
    bool reversed = false;
    std::string opening = "";  // letters that reach the fixture's point, played first by one attempt
};

// Tiny levels, each a corner of the rules; together every cell code.
std::vector<Fixture> TinyLevels() {
    return {
        {"rocks apples net portal",
         {"1111111111", "1000000001", "10500A0001", "1000280001", "1339050X01", "1110111011", "1111011111"}},
        // Up out of a net, down into it again: the level as it was, and the move still undone.
        {"a move that ends where it began",
         {"1111111", "10000X1", "1000001", "1039001", "111A111", "1111111"}, nullptr, false, "UUZ"},
        {"bombs and remote",
         {"11111111111", "10000000001", "100K0000001", "1339K0k0X01", "11111101111", "11111101111"}},
        {"teleports, grid form, both families",
         {"111111111111", "1e0000C00001", "100000000001", "13390000f1X1", "1111D1111111", "111111111111"}},
        {"teleports, list form",
         {"1111111111", "1339010001", "1111000001", "1000000X01", "1111111111", "1111111111"},
         [](MapData& m) {
             m.listTeleportPos = {{4, 1}, {6, 1}, {1, 3}, {8, 2}};
             m.TeleportDirection = u"fedf";
         }},
        {"a rock and a bomb carried through teleports",
         {"1111111111", "1339501001", "1111110001", "10k0000X01", "10K0000001", "1111111111"},
         [](MapData& m) {
             m.listTeleportPos = {{5, 1}, {7, 1}, {1, 3}, {8, 3}};
             m.TeleportDirection = u"fedf";
         }, false, "RRR"},
        {"a bomb blast by a door and its button",
         {"111111111111", "10000m000001", "1339k0LK00X1", "111111111111", "111111111111"},
         [](MapData& m) {
             m.listOpenDoorPos = {{5, 1}};
             m.listOpenDoorStateClose = {true};
             m.listButtonOpenDoorPos = {{6, 2}};
         }, false, "RZR"},
        {"doors and buttons",
         {"1111111111", "10000m0001", "1339M00L01", "1111000X01", "1111l11111", "1111111111"},
         [](MapData& m) {
             m.listOpenDoorPos = {{5, 1}, {4, 4}};
             m.listOpenDoorStateClose = {true, false};
             m.listButtonOpenDoorPos = {{4, 2}, {7, 2}};
         }},
        {"slide bars and buttons",
         {"1111111111", "1339Q00001", "1000000001", "1005000R01", "1000000X01", "1111111111"},
         [](MapData& m) {
             m.listSlideBarPos = {{3, 3}, {6, 3}, {8, 1}, {8, 2}};
             m.listSlideBarDirectionHorzontal = {false, true};
         }},
        {"lasers spikes toxic",
         {"11111111111", "1t0000000s1", "10050000001", "1339000g0X1", "11116111h11", "1q111111r11",
          "11111111111"}},
        {"spikes on every side",
         {"111111111", "100j00001", "1i00000X1", "133900001", "1111g1111", "111111111"}},
        {"reversed gravity",
         {"1111111111", "1111111111", "1339052X01", "1000500001", "1000008001", "1111011111", "1111111111"},
         {}, true, ""},
    };
}

struct Snapshot {
    std::string grid;
    std::vector<Vec2Int> worm;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << s.grid << " worm";
    for (auto p : s.worm) *os << " " << p.x << "," << p.y;
}

std::string Show(const Snapshot& s, int sizeX) {
    std::string out;
    for (size_t i = 0; i < s.grid.size(); i += size_t(sizeX)) out += s.grid.substr(i, size_t(sizeX)) + "/";
    out += " worm";
    for (auto p : s.worm) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return out;
}

class Session {
public:
    explicit Session(Game& game) : player(game), game_(game) {}
    HeadlessPlayer player;

    GameplayController_Zindle& gc() { return *game_.controller; }
    MapPreviewer& mp() { return *game_.mapPreviewer; }
    Snapshot Now() { return {gc().CurrentMapData.GetStringData(), gc().listSnakePosition}; }
    bool Playing() { return !player.Ended(); }

    // What a player would call broken, checked while the level is played and settled.
    void CheckSettled(const LevelFile& level, const std::string& where) {
        const MapData& m = gc().CurrentMapData;
        ASSERT_EQ(m.SizeX, level.mapData.SizeX) << where;
        ASSERT_EQ(m.SizeY, level.mapData.SizeY) << where;
        ASSERT_EQ(m.Data.size(), level.mapData.Data.size()) << where;
        const auto& worm = gc().listSnakePosition;
        ASSERT_GE(worm.size(), 2u) << where;
        std::set<std::pair<int, int>> cells;
        for (Vec2Int p : worm) cells.insert({p.x, p.y});
        EXPECT_EQ(cells.size(), worm.size()) << where << ": the worm holds a cell twice";
        for (int y = 0; y < m.SizeY; ++y)
            for (int x = 0; x < m.SizeX; ++x) {
                const Vec2Int p{x, y};
                const char16_t c = m.Get(p);
                if (c == ZindleData::VAL_SNAKEHEAD) {
                    EXPECT_EQ(p, worm[0]) << where << ": a head where the worm is not";
                }
                if (c == ZindleData::VAL_SNAKE) {
                    EXPECT_TRUE(cells.count({x, y}) && p != worm[0]) << where << ": a body cell (" << x << "," << y
                                                                << ") that is not the worm's";
                }
            }
        EXPECT_EQ(m.Get(worm[0]), ZindleData::VAL_SNAKEHEAD) << where;
        for (size_t i = 1; i < worm.size(); ++i)
            EXPECT_EQ(m.Get(worm[i]), ZindleData::VAL_SNAKE) << where << ": segment " << i;
        // Neighbours in the list are neighbours in the grid, except across a teleport pair.
        const auto& tele = gc().listTeleportPositionInMap;
        auto isTeleport = [&](Vec2Int p) { return std::find(tele.begin(), tele.end(), p) != tele.end(); };
        for (size_t i = 0; i + 1 < worm.size(); ++i) {
            const Vec2Int d = worm[i] - worm[i + 1];
            if (std::abs(d.x) + std::abs(d.y) != 1) {
                EXPECT_TRUE(isTeleport(worm[i]) && isTeleport(worm[i + 1]))
                    << where << ": segments " << i << " and " << i + 1 << " are apart";
            }
        }
        // Loose objects stand on cells that show them, one object per cell.
        int rocks = 0, bombs = 0;
        for (char16_t c : m.Data) {
            rocks += c == ZindleData::VAL_ROCK || c == ZindleData::VAL_ROCKNSPIKE || c == ZindleData::VAL_ROCKNTOXIC;
            bombs += c == ZindleData::VAL_BOMB;
        }
        int rockObjects = 0, bombObjects = 0;
        for (RockObject* r : mp().listRockObject)
            if (r && r->isUsing && r->IsShown()) {
                ++rockObjects;
                const char16_t c = m.Get(r->CurrentPosInMap);
                EXPECT_TRUE(c == ZindleData::VAL_ROCK || c == ZindleData::VAL_ROCKNSPIKE || c == ZindleData::VAL_ROCKNTOXIC)
                    << where << ": a rock drawn at (" << r->CurrentPosInMap.x << "," << r->CurrentPosInMap.y
                    << ") over '" << char(c) << "'";
            }
        for (BombObject* b : mp().listBombObject)
            if (b && b->isUsing && b->IsShown()) {
                ++bombObjects;
                EXPECT_EQ(m.Get(b->CurrentPosInMap), ZindleData::VAL_BOMB) << where << ": a bomb drawn off its cell";
            }
        // A closed-door cell belongs to a door that is there: no invisible walls.
        for (int y = 0; y < m.SizeY; ++y)
            for (int x = 0; x < m.SizeX; ++x) {
                if (m.Get(x, y) != ZindleData::VAL_BLOCK_DOOR) continue;
                bool door = false;
                for (OpenDoor* d : mp().listOpenDoor)
                    if (d && d->isUsing && d->IsShown())
                        for (Vec2Int b : d->listBlock) door = door || b == Vec2Int{x, y};
                EXPECT_TRUE(door) << where << ": a closed-door cell (" << x << "," << y << ") with no door";
            }
        EXPECT_EQ(rocks, rockObjects) << where << ": rock cells and rocks differ";
        EXPECT_EQ(bombs, bombObjects) << where << ": bomb cells and bombs differ";
        // A settled worm is held up by something (nets, slide bars and a teleport crossing hold it too).
        const Vec2Int g = m.IsGravityReversed ? Vec2Int{0, -1} : Vec2Int{0, 1};
        if (level.mapData.listSlideBarPos.empty() && !gc().isTeleporting && !mp().CheckSpiderNet(worm)) {
            bool held = false;
            for (Vec2Int p : worm) {
                const Vec2Int below = p + g;
                held = held || (m.InBounds(below) && gc().IsBlock(m.Get(below)));
            }
            EXPECT_TRUE(held) << where << ": the worm floats";
        }
    }

    // The win or lose sequence runs out, as while the player looks at its screen.
    void LetTheEndPass() {
        if (player.Ended())
            for (int i = 0; i < 120; ++i) game_.world.Step();
    }

    // A finished level stays as it is, whatever is pressed.
    void CheckFinished(const std::string& where) {
        const Snapshot before = Now();
        const bool won = gc().reportedWin;
        gc().MoveUp();
        gc().MoveDown();
        gc().MoveLeft();
        gc().MoveRight();
        if (won) {
            EXPECT_FALSE(gc().Undo()) << where << ": undo after the win";
        }
        LetTheEndPass();
        EXPECT_EQ(Now(), before) << where << ": a finished level changed";
        EXPECT_EQ(gc().reportedWin, won) << where;
        EXPECT_FALSE(player.Play('R')) << where;
    }

private:
    Game& game_;
};

struct Played {
    std::vector<PlayResult> results;  // after each letter
};

// One random attempt: letters until the level ends or `budget` letters; every
// undo must give back the level as it was before the move it takes back.
std::string RandomAttempt(Session& s, const LevelFile& level, Rng& r, int budget, const std::string& name,
                          const std::string& opening = "") {
    s.player.Open(level);
    const Snapshot start = s.Now();
    s.CheckSettled(level, name + " opening");
    std::deque<Snapshot> undoable;  // what each undo should give back, newest last
    bool dropped = false;           // the oldest states went beyond the 16 kept
    std::string letters;
    for (int i = 0; i < budget && s.Playing(); ++i) {
        const bool scripted = size_t(i) < opening.size();
        const bool undo = scripted ? opening[size_t(i)] == 'Z' : !undoable.empty() && r.Chance(15);
        const char letter = scripted ? opening[size_t(i)] : undo ? 'Z' : "UDLR"[r.Below(4)];
        letters += letter;
        const std::string where = name + " after " + letters;
        const Snapshot before = s.Now();
        const bool accepted = s.player.Play(letter);
        if (undo) {
            EXPECT_TRUE(accepted) << where;
            EXPECT_EQ(s.Now(), undoable.back())
                << where << "\nwant " << Show(undoable.back(), level.mapData.SizeX) << "\ngot  "
                << Show(s.Now(), level.mapData.SizeX);
            undoable.pop_back();
        } else if (accepted && (!(s.Now() == before) || s.gc().didRecord)) {
            // A hop on the spot is not undone; a move that ends where it began
            // (up out of a net and back into it) is, like any other.
            EXPECT_TRUE(s.gc().didRecord) << where << ": a move that changed the level cannot be undone";
            undoable.push_back(before);
            if (undoable.size() > 16) {
                undoable.pop_front();
                dropped = true;
            }
        } else if (!accepted) {
            EXPECT_EQ(s.Now(), before) << where << ": a refused move changed the level";
        }
        if (::testing::Test::HasFailure()) return letters;
        if (s.Playing()) s.CheckSettled(level, where);
        if (::testing::Test::HasFailure()) return letters;
    }
    if (!s.Playing()) {
        s.CheckFinished(name + " after " + letters);
        return letters;
    }
    // Undo everything still on the stack; with all of it, back to the start.
    const bool wholeAttempt = !dropped;
    while (!undoable.empty()) {
        EXPECT_TRUE(s.player.Play('Z')) << name << " undoing " << letters;
        EXPECT_EQ(s.Now(), undoable.back()) << name << " undoing " << letters;
        undoable.pop_back();
        if (::testing::Test::HasFailure()) return letters;
    }
    if (wholeAttempt) {
        EXPECT_EQ(s.Now(), start) << name << " " << letters << ": undone to the start";
    }
    EXPECT_FALSE(s.player.Play('Z')) << name << ": nothing left to undo";
    return letters;
}

std::vector<PlayResult> PlayLetters(Session& s, const LevelFile& level, const std::string& letters, bool perFrame) {
    s.player.perFrame = perFrame;
    s.player.Open(level);
    std::vector<PlayResult> out;
    for (char c : letters) {
        if (s.player.Ended()) break;
        s.player.Play(c);
        out.push_back(s.player.Result());
    }
    s.player.perFrame = false;
    s.LetTheEndPass();
    return out;
}

struct NamedLevel {
    std::string name;
    LevelFile level;
    std::string opening;
};

std::vector<NamedLevel> AllLevels(const LevelCapacities& caps) {
    std::vector<NamedLevel> out;
    for (const auto& t : robustness::AllLevelTexts()) {
        NamedLevel n{t.name, {}, {}};
        std::string error;
        EXPECT_TRUE(ParseLevel(t.text, t.name, n.level, error, caps)) << error;
        out.push_back(std::move(n));
    }
    for (const auto& f : TinyLevels()) {
        LevelFile level = testing_support::LevelFromRows(f.rows, f.reversed);
        if (f.lists) f.lists(level.mapData);
        NamedLevel n{f.name, {}, f.opening};
        std::string error;
        // Through the reader, as a designer's file would go.
        EXPECT_TRUE(ParseLevel(WriteLevel(level), f.name, n.level, error, caps)) << error;
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

TEST(RandomPlay, InvariantsHoldAndUndoRestoresOnEveryLevel) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    const auto levels = AllLevels(game.Capacities());
    ASSERT_GE(levels.size(), 30u);
    int total = 0, ended = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Rng r(li * 100 + uint64_t(attempt));
            const std::string letters =
                RandomAttempt(s, levels[li].level, r, 30, levels[li].name + " seed " + std::to_string(attempt),
                              attempt == 0 ? levels[li].opening : "");
            total += int(letters.size());
            ended += s.player.Ended();
            if (HasFailure()) return;  // one broken level at a time is enough to read
        }
    }
    // The attempts must reach the ends of levels, or the end checks test nothing.
    EXPECT_GT(total, 3500);
    EXPECT_GT(ended, 30);
}

TEST(RandomPlay, FrameByFrameAgreesWithSettling) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    const auto levels = AllLevels(game.Capacities());
    int compared = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const auto& n = levels[li];
        for (int attempt = 0; attempt < 2; ++attempt) {
            Rng r(5000 + li * 10 + uint64_t(attempt));
            std::string letters;
            for (int i = 0; i < 35; ++i) letters += "UDLRRLUZ"[r.Below(8)];
            const auto settled = PlayLetters(s, n.level, letters, false);
            const auto framed = PlayLetters(s, n.level, letters, true);
            compared += int(settled.size());
            for (size_t i = 0; i < std::min(settled.size(), framed.size()); ++i)
                ASSERT_EQ(settled[i].ToJson(), framed[i].ToJson())
                    << n.name << ": " << letters.substr(0, i + 1) << " differs frame by frame";
            ASSERT_EQ(settled.size(), framed.size()) << n.name << " " << letters;
        }
    }
    EXPECT_GT(compared, 1500);
}

// The last row (the first, with reversed gravity) is the level's open edge:
// a worm that walks into it with nothing under it is over the void.
TEST(RandomPlay, WalkingIntoTheOpenEdgeRowFallsOut) {
    robustness::QuietLog quiet;
    struct Case { const char* name; std::vector<std::string> rows; bool reversed; const char* moves; };
    const std::vector<Case> cases = {
        {"down into the bottom row", {"11111", "10001", "13391", "11101", "11101"}, false, "DD"},
        {"up into the top row", {"11101", "11101", "13391", "10001", "11111"}, true, "UU"},
    };
    for (const auto& c : cases) {
        testing_support::PlayFixture f(c.rows, c.reversed);
        EXPECT_EQ(f.Play(c.moves).outcome, "lost") << c.name << ": " << testing_support::Rows(f.player.Result());
    }
}

// The hint booster, used at any point of an attempt, restarts the level when
// the player has moved and shows the recorded solution, which then wins.
TEST(RandomPlay, TheHintWinsAfterAnyMoves) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    int hinted = 0;
    for (const auto& t : robustness::AllLevelTexts()) {
        LevelFile level;
        std::string error;
        ASSERT_TRUE(ParseLevel(t.text, t.name, level, error, game.Capacities())) << error;
        if (level.hintData.allStep.empty()) continue;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Rng r(9000 + uint64_t(hinted) * 7 + uint64_t(attempt));
            s.player.Open(level);
            std::string letters;
            for (int i = r.Below(12); i-- > 0 && s.Playing();) {
                letters += "UDLRZ"[r.Below(5)];
                s.player.Play(letters.back());
            }
            if (!s.Playing()) {
                s.LetTheEndPass();
                continue;
            }
            s.player.PlayHint();
            EXPECT_EQ(s.player.Result().outcome, "won") << t.name << " after " << letters;
            s.LetTheEndPass();
        }
        ++hinted;
    }
    EXPECT_GE(hinted, 25);
}

// Moves pressed as soon as the worm may move again, while rocks and bombs
// may still be falling (they do not hold the worm back), frame by frame; once
// everything has come to rest the level must make sense as after settled moves.
TEST(RandomPlay, MovesWhileObjectsStillFall) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    const auto levels = AllLevels(game.Capacities());
    int early = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const auto& n = levels[li];
        Rng r(7000 + li);
        s.player.Open(n.level);
        for (int segment = 0; segment < 3 && s.Playing(); ++segment) {
            for (int frame = 0; frame < 150 && s.Playing(); ++frame) {
                if (!s.gc().isMoving && s.gc().isAlive && r.Chance(40)) {
                    early += s.gc().RunningDropGroups() > 0;
                    switch (r.Below(4)) {
                        case 0: s.gc().MoveUp(); break;
                        case 1: s.gc().MoveDown(); break;
                        case 2: s.gc().MoveLeft(); break;
                        default: s.gc().MoveRight(); break;
                    }
                }
                game.world.Step();
            }
            for (int frame = 0; frame < 240 && s.Playing(); ++frame) game.world.Step();  // come to rest
            if (s.Playing()) s.CheckSettled(n.level, n.name + " segment " + std::to_string(segment));
            if (s.Playing()) {
                const auto& st = s.gc().ruleState;
                EXPECT_EQ(Show(s.Now(), n.level.mapData.SizeX),
                          Show({std::string(st.grid.begin(), st.grid.end()), st.worm}, n.level.mapData.SizeX))
                    << n.name << " segment " << segment << ": the rules' state drifted";
            }
            if (HasFailure()) return;
        }
        s.LetTheEndPass();
    }
    EXPECT_GT(early, 5) << "no move was made while objects were falling";
}

namespace {

// The level turned upside down with gravity reversed: every direction code
// swaps up for down.
char16_t FlipCode(char16_t c) {
    static const std::u16string from = u"ghqrcdCDLMQRlm", to = u"hgrqdcDCMLRQml";
    const auto i = from.find(c);
    return i == std::u16string::npos ? c : to[i];
}

LevelFile UpsideDown(const LevelFile& level) {
    LevelFile out = level;
    MapData& m = out.mapData;
    const MapData& src = level.mapData;
    for (int y = 0; y < m.SizeY; ++y)
        for (int x = 0; x < m.SizeX; ++x) m.Set(x, m.SizeY - 1 - y, FlipCode(src.Get(x, y)));
    auto flip = [&](std::vector<Vec2Int>& list) {
        for (auto& p : list) p.y = m.SizeY - 1 - p.y;
    };
    flip(m.listButtonOpenDoorPos);
    flip(m.listButtonOpenDoorPosData);
    flip(m.listOpenDoorPos);
    flip(m.listTeleportPos);
    for (auto& c : m.TeleportDirection) c = FlipCode(c);
    m.IsGravityReversed = !src.IsGravityReversed;
    out.hintData = {};
    return out;
}

// A result seen upside down.
PlayResult Flipped(PlayResult r) {
    std::reverse(r.rows.begin(), r.rows.end());
    for (auto& row : r.rows)
        for (auto& ch : row) ch = char(FlipCode(char16_t(static_cast<unsigned char>(ch))));
    const int sizeY = int(r.rows.size());
    for (auto& p : r.worm) p.y = sizeY - 1 - p.y;
    return r;
}

}  // namespace

// Gravity has no favourite side: a level played upside down with gravity
// reversed and up and down swapped gives the same game, seen upside down.
TEST(RandomPlay, UpsideDownWithReversedGravityPlaysTheSame) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    const auto levels = AllLevels(game.Capacities());
    int compared = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const auto& n = levels[li];
        // Slide bars lie on the edges between cells, not in them, and a VIP
        // apple's second segment tries up before down: both left out here.
        const auto& d = n.level.mapData.Data;
        if (!n.level.mapData.listSlideBarPos.empty() || std::find(d.begin(), d.end(), u'8') != d.end()) continue;
        const LevelFile flipped = UpsideDown(n.level);
        for (int attempt = 0; attempt < 2; ++attempt) {
            Rng r(11000 + li * 10 + uint64_t(attempt));
            std::string letters, swapped;
            for (int i = 0; i < 30; ++i) {
                letters += "UDLRRLZ"[r.Below(7)];
                swapped += letters.back() == 'U' ? 'D' : letters.back() == 'D' ? 'U' : letters.back();
            }
            const auto a = PlayLetters(s, n.level, letters, false);
            const auto b = PlayLetters(s, flipped, swapped, false);
            for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
                ASSERT_EQ(a[i].ToJson(), Flipped(b[i]).ToJson())
                    << n.name << ": " << letters.substr(0, i + 1) << " differs upside down";
            ASSERT_EQ(a.size(), b.size()) << n.name << " " << letters;
            compared += int(a.size());
        }
    }
    EXPECT_GT(compared, 600);
}

// The pure rule step and the full game agree: every level, seeded random
// letters, the same grid and worm after every settled move, the same moves
// refused and the same end. (With undo: the test after this one.)
TEST(RandomPlay, ThePureStepAgreesWithTheGame) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    const auto levels = AllLevels(game.Capacities());
    int compared = 0, ends = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const auto& n = levels[li];
        rules::RuleLevel level;
        rules::RuleState start;
        ASSERT_TRUE(rules::SetUp(n.level.mapData, level, start)) << n.name;
        for (int attempt = 0; attempt < 4; ++attempt) {
            Rng r(9000 + li * 10 + uint64_t(attempt));
            std::string letters = attempt == 0 && n.opening.find('Z') == std::string::npos ? n.opening : "";
            for (int i = 0; i < 80; ++i) letters += "UDLRRLUL"[r.Below(8)];
            s.player.Open(n.level);
            rules::RuleState state = start;
            const Snapshot opening{s.gc().CurrentMapData.GetStringData(), s.gc().listSnakePosition};
            ASSERT_EQ(Show(opening, level.sizeX),
                      Show({std::string(state.grid.begin(), state.grid.end()), state.worm}, level.sizeX))
                << n.name << ": the opening";
            ASSERT_EQ(s.player.Ended(), state.outcome != rules::Outcome::Playing) << n.name;
            for (size_t i = 0; i < letters.size() && !s.player.Ended(); ++i) {
                const bool game = s.player.Play(letters[i]);
                const bool pure = rules::Step(level, state, rules::MoveOfLetter(letters[i]));
                const std::string where = n.name + " " + letters.substr(0, i + 1);
                ASSERT_EQ(game, pure) << where << ": accepted";
                const PlayResult res = s.player.Result();
                const char* outcome = state.outcome == rules::Outcome::Won    ? "won"
                                      : state.outcome == rules::Outcome::Lost ? "lost"
                                                                              : "playing";
                ASSERT_EQ(res.outcome, outcome) << where;
                if (state.outcome != rules::Outcome::Lost) {
                    const Snapshot now{s.gc().CurrentMapData.GetStringData(), s.gc().listSnakePosition};
                    ASSERT_EQ(Show(now, level.sizeX),
                              Show({std::string(state.grid.begin(), state.grid.end()), state.worm}, level.sizeX))
                        << where;
                }
                ++compared;
            }
            ends += state.outcome != rules::Outcome::Playing;
            s.LetTheEndPass();
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(ends, 100);
}

// The same through undo: letters with takebacks mixed in, the pure side
// keeping its own list of the states before each move (at most 16). After an
// undo the game must go on exactly as the restored state does: the same
// moves accepted (a teleport's memory decides some of them), the same grids.
TEST(RandomPlay, ThePureStepAgreesWithTheGameThroughUndo) {
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    Session s(game);
    const auto levels = AllLevels(game.Capacities());
    int compared = 0, undone = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const auto& n = levels[li];
        rules::RuleLevel level;
        rules::RuleState start;
        ASSERT_TRUE(rules::SetUp(n.level.mapData, level, start)) << n.name;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Rng r(13000 + li * 10 + uint64_t(attempt));
            std::string letters = attempt == 0 ? n.opening : "";
            for (int i = 0; i < 60; ++i) letters += "UDLRRLZZ"[r.Below(8)];
            s.player.Open(n.level);
            rules::RuleState state = start;
            std::deque<rules::RuleState> before;
            for (size_t i = 0; i < letters.size() && !s.player.Ended(); ++i) {
                const std::string where = n.name + " " + letters.substr(0, i + 1);
                const bool game = s.player.Play(letters[i]);
                bool pure = false;
                if (letters[i] == 'Z') {
                    pure = !before.empty();
                    if (pure) {
                        state = before.back();
                        before.pop_back();
                        ++undone;
                    }
                } else {
                    const rules::RuleState was = state;
                    pure = rules::Step(level, state, rules::MoveOfLetter(letters[i]));
                    if (pure && !(state == was)) {
                        before.push_back(was);
                        if (before.size() > 16) before.pop_front();
                    }
                }
                ASSERT_EQ(game, pure) << where << ": accepted";
                if (state.outcome != rules::Outcome::Lost) {
                    const Snapshot now{s.gc().CurrentMapData.GetStringData(), s.gc().listSnakePosition};
                    ASSERT_EQ(Show(now, level.sizeX),
                              Show({std::string(state.grid.begin(), state.grid.end()), state.worm}, level.sizeX))
                        << where;
                }
                ++compared;
            }
            s.LetTheEndPass();
        }
    }
    EXPECT_GT(compared, 5000);
    EXPECT_GT(undone, 1000);
}

// A column of seventy hanging rocks over a gap, and rows of them side by side:
// the falls nest as deep as the rocks go, and the step keeps up with the game.
TEST(RandomPlay, ThePureStepAgreesOnDeepFalls) {
    robustness::QuietLog quiet;
    std::vector<std::string> rows(84, "1000000001");
    rows.front() = rows.back() = "1111111111";
    for (int y = 1; y <= 70; ++y) rows[size_t(y)][3] = '5';
    for (int y = 1; y <= 30; ++y) rows[size_t(y)][6] = rows[size_t(y)][7] = '5';
    rows[82] = "1339000001";
    rows[71] = "1110111111";
    const LevelFile level = testing_support::LevelFromRows(rows);
    Game game(testing_support::TestGameOptions());
    Session s(game);
    s.player.Open(level);
    rules::RuleLevel L;
    rules::RuleState state;
    ASSERT_TRUE(rules::SetUp(level.mapData, L, state));
    for (char c : std::string("RRRLL")) {
        ASSERT_EQ(s.player.Play(c), rules::Step(L, state, rules::MoveOfLetter(c))) << c;
        ASSERT_EQ(s.gc().CurrentMapData.GetStringData(), std::string(state.grid.begin(), state.grid.end())) << c;
        ASSERT_EQ(s.gc().listSnakePosition, state.worm) << c;
    }
    EXPECT_EQ(state.Get(L, {3, 1}), u'0');  // the columns came down
    EXPECT_EQ(state.Get(L, {6, 1}), u'0');
}
