/*
 * Builds small levels whose doors and buttons come from lists filled in beside the grid rows, then
 * compares the runtime grid with the expected rows. A closed door shows as 'p' in the cells it
 * blocks, and as free cells once it opens. Most tests drive the game through Play and also look at
 * the door's own block list and count. The pairing test runs the pure rules beside the game and
 * demands equal grids after each move.
 */
#include <gtest/gtest.h>

#include "mechanisms/OpenDoor.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

// A normally closed door "m" at (5, 1) reaching down to the floor, and its
// button at (4, 2) on the worm's way.
const std::vector<std::string> kDoor = {"111111111", "10000m001", "1339M0001", "111111111", "111111111"};
// The door and state lists run in parallel, true meaning that the door starts closed. The button
// is listed at the cell where the grid has its 'M'.
void DoorLists(MapData& m) {
    m.listOpenDoorPos = {{5, 1}};
    m.listOpenDoorStateClose = {true};
    m.listButtonOpenDoorPos = {{4, 2}};
}

// The worm is three cells long, so after the first "R" it lies on cells 2 to 4 with only its head
// on the button. Three moves later it covers 5 to 7: the button is free, but the tail still fills
// (5, 2), so just (5, 1) closes and blockCount is 1. The "U" clears that cell and the second block
// follows without another press.
TEST(Door, OpensUnderTheWormAndClosesBehindItButNotOverItsBody) {
    Play p(kDoor, DoorLists);
    OpenDoor* door = p.mp().listOpenDoor[0];
    ASSERT_EQ(door->listBlock.size(), 2u);
    EXPECT_EQ(p.Row(1), "10000p001");
    EXPECT_EQ(p.Row(2), "1339Mp001");
    EXPECT_EQ(p.Moves("R"), "playing");  // onto the button
    EXPECT_EQ(p.Row(1), "100000001");
    EXPECT_EQ(p.Row(2), "103390001");
    EXPECT_EQ(p.Moves("RRR"), "playing");  // through the door; the tail left the button
    EXPECT_EQ(p.Row(1), "10000p001");
    EXPECT_EQ(p.Row(2), "100003391");
    EXPECT_EQ(door->blockCount, 1);
    EXPECT_EQ(p.Moves("U"), "playing");  // the tail leaves the door's path
    EXPECT_EQ(p.Row(1), "10000p091");
    EXPECT_EQ(p.Row(2), "10000p331");
    EXPECT_EQ(door->blockCount, 2);
    EXPECT_FLOAT_EQ(door->BarWidth(), 2.f);
}

// Four moves leave the door half closed, with the tail at (5, 2). Replay must therefore restore
// both the grid and the door's own count, not just one of them.
TEST(Door, ARestartClosesTheDoorAgainAsAtTheFirstBuild) {
    Play p(kDoor, DoorLists);
    const std::string start = p.Rows();
    p.Moves("RRRR");
    p.gc().Replay();
    p.game.world.StepFrames(30);
    EXPECT_EQ(p.Rows(), start);
    EXPECT_EQ(p.mp().listOpenDoor[0]->blockCount, 2);
    EXPECT_TRUE(p.mp().listButtonOpenDoor[0]->isUsing);
}

// The push takes the rock from (3, 2) to (4, 2) while the head stops at (3, 2). Only the rock is
// on the button, so the open door is its doing.
TEST(Door, ARockOnTheButtonKeepsItPressed) {
    Play p({"111111111", "10000m001", "13950L001", "111111111", "111111111"}, [](MapData& m) {
        m.listOpenDoorPos = {{5, 1}};
        m.listOpenDoorStateClose = {true};
        m.listButtonOpenDoorPos = {{4, 2}};
    });
    // The door's bar is (5, 1) only: the button's cell below is not a block.
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.At(4, 2), '5');
    EXPECT_EQ(p.At(5, 1), '0');
    EXPECT_TRUE(p.mp().listButtonOpenDoor[0]->isTriggered);
}

struct BarCase {
    const char* name;
    std::vector<std::string> rows;
    Vec2Int door;
    // Size of listBlock, the bar's full reach. It can exceed the number of 'p' cells in row1, as
    // in the worm case, where the reach is 5 but only 3 cells close.
    size_t cells;
    const char* row1;
};

class DoorBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(DoorBar, StopsBeforeABlockOrTheGridEdgeAtSetUp) {
    const BarCase& c = GetParam();
    Play p(c.rows, [&](MapData& m) {
        m.listOpenDoorPos = {c.door};
        m.listOpenDoorStateClose = {true};
        // Nothing stands on (6, 2) and no move is played, so the door is seen exactly as set-up
        // closed it.
        m.listButtonOpenDoorPos = {{6, 2}};
    });
    EXPECT_EQ(p.mp().listOpenDoor[0]->listBlock.size(), c.cells);
    EXPECT_EQ(p.Row(1), c.row1);
}

// An 'o' door reaches right from its own cell. In "Wall" it takes cells 2 and 3 and stops before
// the wall at 4; in "FiveCellsAtMost" cells 1 to 5 close although 6 to 8 are free too. The worm
// does not shorten the reach: its cells 4 and 5 count towards the five, but closing ends at cell
// 3. At the grid edge the bar ends with the last column, 7.
INSTANTIATE_TEST_SUITE_P(
    Doors, DoorBar,
    ::testing::Values(BarCase{"Wall", {"11111111", "10o01001", "1390L001", "11111111"}, {2, 1}, 2, "10pp1001"},
                      BarCase{"WallRightNextToIt", {"11111111", "10o10001", "1390L001", "11111111"}, {2, 1}, 1, "10p10001"},
                      BarCase{"Apple", {"11111111", "10o02001", "1390L001", "11111111"}, {2, 1}, 2, "10pp2001"},
                      BarCase{"FiveCellsAtMost", {"111111111", "1o0000001", "1390L0001", "111111111"}, {1, 1}, 5, "1ppppp001"},
                      BarCase{"StopsClosingAtTheWorm", {"11111111", "1o003911", "10000001", "11111111"}, {1, 1}, 5, "1ppp3911"},
                      BarCase{"GridEdge", {"11111111", "100000o0", "1390L001", "11111111"}, {6, 1}, 2, "100000pp"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The event is handed to ShowDoorChange directly, without a move. After the first call blockCount
// is 0, and writing 'p' into the grid by hand does not change it. The second call must still free
// both cells, so opening cannot rely on the count alone.
TEST(Door, OpeningFreesTheDoorBlocksTheGridHoldsEvenAfterTheyWereWrittenBack) {
    Play p(kDoor, DoorLists);
    OpenDoor* door = p.mp().listOpenDoor[0];
    const rules::Event opened{rules::EventKind::DoorChanged, 0, 0, 1};
    p.gc().ShowDoorChange(opened);
    ASSERT_EQ(p.At(5, 1), '0');
    ASSERT_EQ(door->blockCount, 0);
    // An older grid comes back (as an undo does) with the door closed.
    p.gc().CurrentMapData.Set(5, 1, u'p');
    p.gc().CurrentMapData.Set(5, 2, u'p');
    p.gc().ShowDoorChange(opened);
    EXPECT_EQ(p.At(5, 1), '0');
    EXPECT_EQ(p.At(5, 2), '0');
}

}  // namespace

namespace {

// The button lies under the rock's starting cell (3, 2). After "RR" the body holds it down while
// the rock stands at (5, 2), the door's lower cell. "U" pulls the body off to (4, 2), and the
// closing bar fills (5, 1) only.
TEST(Door, AClosingDoorStopsAtARockInItsPath) {
    Play p({"111111111", "10000m0M1", "139500101", "111111111", "111111111"}, [](MapData& m) {
        m.listOpenDoorPos = {{5, 1}};
        m.listOpenDoorStateClose = {true};
        m.listButtonOpenDoorPos = {{3, 2}};
        m.listButtonOpenDoorPosData = {{7, 1}};  // the button's letter stands elsewhere
    });
    EXPECT_EQ(p.Moves("RR"), "playing");  // the button opens the door; the rock goes into its path
    EXPECT_EQ(p.Row(2), "100395101");
    EXPECT_EQ(p.Moves("U"), "playing");  // off the button: the door closes down to the rock
    EXPECT_EQ(p.Row(1), "10009p0M1");
    EXPECT_EQ(p.Row(2), "100035101");
    EXPECT_EQ(p.mp().listOpenDoor[0]->blockCount, 1);
}

}  // namespace

namespace {

// The gun at (1, 1) fires along row 1 straight at the door. Cell (4, 1) has to read 'p' rather
// than '7', and the bar still reaches down to row 3, giving three blocks.
TEST(Door, ADoorStandingInABeamIsStillBuiltAndStopsTheBeam) {
    Play p({"11111111", "1t00m001", "10000001", "139L0001", "11111111"}, [](MapData& m) {
        m.listOpenDoorPos = {{4, 1}};
        m.listOpenDoorStateClose = {true};
        m.listButtonOpenDoorPos = {{3, 3}};
    });
    EXPECT_EQ(p.mp().listOpenDoor[0]->listBlock.size(), 3u);
    EXPECT_EQ(p.Row(1), "1777p001");
    EXPECT_EQ(p.Row(2), "1000p001");
    EXPECT_EQ(p.Row(3), "139Lp001");
}

}  // namespace

namespace {

// Levels whose door and button counts differ: the game and the pure step pair
// them alike, move after move.
struct PairingCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<Vec2Int> doors, buttons;
};

// Each case gives the door and button positions separately, so that their counts can differ.
class DoorPairing : public ::testing::TestWithParam<PairingCase> {};

// Plays 40 random games of up to 12 moves on both sides. The two must agree on whether a move is
// accepted as well as on the grid it leaves; the letters so far are printed on failure, so the
// sequence can be replayed.
TEST_P(DoorPairing, TheGameAndThePureStepAgree) {
    const PairingCase& c = GetParam();
    const LevelFile level = mech_test::Level(c.rows, [&](MapData& m) {
        m.listOpenDoorPos = c.doors;
        m.listOpenDoorStateClose.assign(c.doors.size(), true);
        m.listButtonOpenDoorPos = c.buttons;
    });
    rules::RuleLevel rl;
    rules::RuleState start;
    ASSERT_TRUE(rules::SetUp(level.mapData, rl, start));
    Play p(level);
    // A fixed seed makes each run play the same moves. It is not reset between attempts, so the
    // generator carries on from one game into the next.
    uint32_t seed = 7;
    rules::Events events;
    int doorChanges = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        p.player.Open(level);
        rules::RuleState s = start;
        std::vector<rules::RuleState> before;
        std::string letters;
        for (int i = 0; i < 12 && !p.player.Ended(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Takes the higher bits of the generator. The string weights the choice: three in
            // eight for right, two for left, one each for up, down and undo.
            const char m = "UDLRRLRZ"[(seed >> 16) % 8];
            letters += m;
            const bool game = p.player.Play(m);
            bool pure = false;
            // The pure step is given no undo move, so earlier states are kept on a stack here. An
            // undo with an empty stack counts as refused, which the game must match.
            if (m == 'Z') {
                if ((pure = !before.empty())) {
                    s = before.back();
                    before.pop_back();
                }
            } else {
                const rules::RuleState was = s;
                pure = rules::Step(rl, s, rules::MoveOfLetter(m), &events);
                // Only a step that changed the state is stored, so one 'Z' goes back by one real
                // change.
                if (pure && s != was) before.push_back(was);
                for (const rules::Event& e : events) doorChanges += e.kind == rules::EventKind::DoorChanged;
            }
            ASSERT_EQ(game, pure) << letters;
            ASSERT_EQ(p.gc().CurrentMapData.Data, s.grid) << letters << ": " << p.Rows();
        }
    }
    // Guards against an empty comparison: if the worm hardly ever reached a button, agreement
    // would prove little about pairing. The case without doors cannot meet this and is left out.
    if (!c.doors.empty()) {
        EXPECT_GT(doorChanges, 10) << "the buttons were hardly pressed";
    }
}

// The two buttons at (4, 2) and (5, 2) are neighbours, so a worm of three can hold both at once.
// In the last case a worm walking right meets (4, 2) first although it is second in the list,
// which tells list order and walking order apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoorPairing,
    ::testing::Values(
        PairingCase{"TwoButtonsOneDoor", {"1111111111", "100000m001", "1339MM0001", "1111111111"}, {{6, 1}}, {{4, 2}, {5, 2}}},
        PairingCase{"OneButtonTwoDoors", {"11111111111", "10000m0m001", "1339M000001", "11111111111"},
                    {{5, 1}, {7, 1}}, {{4, 2}}},
        PairingCase{"AButtonWithoutADoor", {"111111111", "100000001", "1339M0001", "111111111"}, {}, {{4, 2}}},
        PairingCase{"TheSecondButtonFirstInTheWay", {"11111111111", "10000m0m001", "1339M0M0001", "11111111111"},
                    {{5, 1}, {7, 1}}, {{6, 2}, {4, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
