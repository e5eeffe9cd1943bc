// Loose rocks and bombs first fall after the first move, so a level that
// opens with one over empty space shows it hanging in the air. The check asks
// the rules' own fall test; the settling moves such an object to where the
// rules would let it rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/LevelFile.h"
#include "flow/LevelManager.h"
#include "game/LooseObjects.h"
#include "tests/support/Levels.h"

namespace fs = std::filesystem;
using testing_support::LevelFromRows;

namespace {

// Checks the opening position of levels: LooseAtTheStart lists the rocks and bombs that would
// fall, and SettleOpening moves them to rest in place or refuses with a reason. Cells turns the
// list into text and RowsOf turns a map back into rows, so the tables can state input and result
// as plain strings. The last test applies the same check to the levels in the assets folder.
std::string Cells(const std::vector<levelgen::LooseObject>& loose) {
    std::string s;
    for (const auto& o : loose)
        s += std::string(s.empty() ? "" : ", ") + (o.bomb ? "bomb " : "rock ") + std::to_string(o.cell.x) + "," +
             std::to_string(o.cell.y);
    return s;
}

std::vector<std::string> RowsOf(const MapData& m) {
    std::vector<std::string> rows;
    for (int y = 0; y < m.SizeY; ++y) {
        std::string r;
        // Narrowing to char is enough here because the cell codes in these tables are plain ASCII.
        for (int x = 0; x < m.SizeX; ++x) r += char(m.Get(x, y));
        rows.push_back(r);
    }
    return rows;
}

struct LooseCase {
    const char* name;
    std::vector<std::string> rows;
    bool reversed;
    std::string loose;  // what hangs, as Cells writes it
};

TEST(Opening, TheRulesFallTestFindsWhatHangs) {
    // An object counts as loose by what lies directly next to it in the direction of gravity. In
    // "a bomb on a rock" the rock at 2,1 has an empty cell below and is listed, while the bomb at
    // 2,0 has the rock under it and is not.
    const LooseCase cases[] = {
        {"a rock over a hole", {"000500", "390000", "111011", "111111"}, false, "rock 3,0"},
        {"a rock on the floor", {"000000", "390500", "111111", "111111"}, false, ""},
        {"a rock on the worm's head", {"050000", "390000", "111111", "111111"}, false, ""},
        {"a rock over a net falls into it", {"00500X", "00A000", "390000", "111111"}, false, "rock 2,0"},
        {"a rock on an apple", {"00500X", "002000", "390000", "111111"}, false, ""},
        {"a bomb on a rock", {"00K00X", "005000", "390000", "111111"}, false, "rock 2,1"},
        {"a bomb under a ceiling, gravity reversed", {"111111", "00K00X", "390000", "000000"}, true, ""},
        {"a bomb over a drop, gravity reversed", {"111111", "00000X", "390K00", "000000"}, true, "bomb 3,2"},
    };
    for (const LooseCase& c : cases) {
        const LevelFile l = LevelFromRows(c.rows, c.reversed);
        EXPECT_EQ(Cells(levelgen::LooseAtTheStart(l.mapData)), c.loose) << c.name;
    }
}

TEST(Opening, AClosedDoorHoldsARockAndAnOpenOneDoesNot) {
    LevelFile l = LevelFromRows({"00500X", "000000", "39l000", "111111"});
    // The door's position and its state sit in two lists, so both are filled; the second half of
    // the test changes the state alone.
    l.mapData.listOpenDoorPos = {{2, 2}};
    l.mapData.listOpenDoorStateClose = {true};
    // The cell right below the rock, (2, 1), reads 0 and the door itself is at (2, 2), yet the
    // rock is held: a closed door also blocks the cell above its own.
    EXPECT_EQ(Cells(levelgen::LooseAtTheStart(l.mapData)), "");
    l.mapData.listOpenDoorStateClose = {false};
    EXPECT_EQ(Cells(levelgen::LooseAtTheStart(l.mapData)), "rock 2,0");
}

struct SettleCase {
    const char* name;
    std::vector<std::string> rows;
    bool reversed;
    std::vector<std::string> settled;  // empty: refused
};

TEST(Opening, SettlingLetsEachObjectComeToRestWhereTheRulesWould) {
    // In the stack the rock must go first: it drops from row 1 to row 3, and then the bomb follows
    // from row 0 to row 2, on top of it. An object that lands on spikes or in toxic water merges
    // with that cell into one code, so 5 on h becomes y and 5 in 6 becomes z. Falling out, a bomb
    // on spikes and a rock in a net are refusals.
    const SettleCase cases[] = {
        {"a rock to the floor", {"00050X", "390000", "111011", "111111"}, false,
         {"00000X", "390000", "111511", "111111"}},
        {"a stack, the lower first", {"00K00X", "005000", "390000", "110111", "111111"}, false,
         {"00000X", "000000", "39K000", "115111", "111111"}},
        {"onto spikes", {"00050X", "390000", "111h11", "111111"}, false, {"00000X", "390000", "111y11", "111111"}},
        {"into toxic water", {"00500X", "390000", "116611", "111111"}, false, {"00000X", "390000", "11z611", "111111"}},
        {"up, gravity reversed", {"111111", "111011", "390000", "00050X", "000000"}, true,
         {"111111", "111511", "390000", "00000X", "000000"}},
        {"out of the level", {"000500", "390000", "111011", "111011"}, false, {}},
        {"a bomb onto spikes", {"000K00", "390000", "111g11", "111111"}, false, {}},
        {"a rock into a net", {"000500", "390000", "111A11", "111111"}, false, {}},
    };
    for (const SettleCase& c : cases) {
        const LevelFile l = LevelFromRows(c.rows, c.reversed);
        // Settling changes the map it is given, so it works on a copy.
        MapData m = l.mapData;
        std::string why;
        const bool ok = levelgen::SettleOpening(m, &why);
        EXPECT_EQ(ok, !c.settled.empty()) << c.name << ": " << why;
        // A refusal must leave the map as it was, with no object moved halfway.
        EXPECT_EQ(RowsOf(m), c.settled.empty() ? c.rows : c.settled) << c.name;
        // The result is fed back to the fall test, so the two functions must agree on what resting
        // means.
        if (ok) EXPECT_TRUE(levelgen::LooseAtTheStart(m).empty()) << c.name;
        else EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(Opening, NoShippedLevelOpensWithAnObjectHangingInTheAir) {
    std::ifstream scene(fs::path(WRIGGLE_ASSETS) / "scene.json");
    // The totals are indexed by the numeric value of GameMode; at throws, and so fails the test,
    // if a mode has no entry.
    const auto totals = nlohmann::json::parse(scene).at("totalLevels").get<std::vector<int>>();
    for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge})
        for (int n = 1; n <= totals.at(size_t(mode)); ++n) {
            const std::string name = LevelManager::LevelAssetName(n, mode);
            LevelFile l;
            std::string error;
            if (!ReadLevelFile(fs::path(WRIGGLE_ASSETS) / name, l, error)) {
                ADD_FAILURE() << error;
                // An unreadable level is recorded as a failure and the loop goes on, so one run
                // names each bad level.
                continue;
            }
            const std::string loose = Cells(levelgen::LooseAtTheStart(l.mapData));
            EXPECT_TRUE(loose.empty()) << name << ": " << loose << " hangs in the air at the start";
        }
}

}  // namespace
