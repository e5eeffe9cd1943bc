// The undo history: how many moves can be taken back, what a state holds, and
// the state the VIP apple's second segment reads.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Log.h"
#include "engine/World.h"
#include "tests/undo_hint/UndoFixtures.h"

using undo_test::Play;
using undo_test::Snapshot;

namespace {

// A corridor long enough for 22 steps to the right.
const std::vector<std::string> kCorridor = {"1111111111111111111111111", "1390000000000000000000001",
                                            "1111111111111111111111111"};

struct DepthCase {
    int moves;
    int undos;  // how many undos are accepted; the next one is refused
};

class UndoDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(UndoDepth, KeepsTheNewestSixteenMoves) {
    const DepthCase c = GetParam();
    Play p(kCorridor);
    ASSERT_EQ(p.Moves(std::string(size_t(c.moves), 'R')), "playing");
    EXPECT_EQ(p.game.undo->listState.size(), size_t(c.undos));
    for (int i = 0; i < c.undos; ++i) ASSERT_TRUE(p.player.Play('Z')) << "undo " << i + 1;
    engine::LogCapture log;
    EXPECT_FALSE(p.player.Play('Z'));
    EXPECT_TRUE(log.HasDebug("UNDO: NOT AVAILABLE"));
    // Back at the oldest kept state: the head stands where it was after the dropped moves.
    const int head = 2 + c.moves - c.undos;
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{head, 1}, {head - 1, 1}}));
    EXPECT_EQ(p.gc().CurrentMapData.Get(head, 1), u'9');
}

INSTANTIATE_TEST_SUITE_P(Moves, UndoDepth,
                         ::testing::Values(DepthCase{1, 1}, DepthCase{3, 3}, DepthCase{16, 16}, DepthCase{17, 16},
                                           DepthCase{20, 16}));

TEST(UndoRecord, LogsTheCountHeldAndNeverMoreThanSixteen) {
    Play p(kCorridor);
    engine::LogCapture log;
    p.Moves(std::string(18, 'R'));
    std::vector<std::string> records;
    for (auto& l : log.debug)
        if (l.rfind("UNDO: RECORD ", 0) == 0) records.push_back(l);
    ASSERT_EQ(records.size(), 18u);
    EXPECT_EQ(records[0], "UNDO: RECORD 1");
    EXPECT_EQ(records[15], "UNDO: RECORD 16");
    EXPECT_EQ(records[17], "UNDO: RECORD 16");
}

TEST(UndoRecord, RefusedMovesAndJumpsRecordNothing) {
    Play p({"11111", "10001", "10901", "10301", "11111"});
    p.Moves("U");  // standing upright: a jump on the spot
    p.Moves("D");  // into its own body
    EXPECT_FALSE(p.game.undo->CanUndo());
}

TEST(UndoRecord, TheGridHoldsEveryCellWithLitAndClosedDoorCells) {
    Play p({"111111111", "1t0000001", "10000m001", "139000M01", "111111111"}, [](MapData& m) {
        m.listOpenDoorPos = {{5, 2}};
        m.listOpenDoorStateClose = {true};
        m.listButtonOpenDoorPos = {{6, 3}};
    });
    std::string before;
    for (int y = 0; y < 5; ++y) before += p.Row(y);
    ASSERT_NE(before.find('7'), std::string::npos) << before;
    ASSERT_NE(before.find('p'), std::string::npos) << before;
    p.Moves("R");
    ASSERT_EQ(p.game.undo->listState.size(), 1u);
    const rules::RuleState& s = p.game.undo->listState.back().state;
    EXPECT_EQ(s.grid.size(), 9u * 5u);
    EXPECT_EQ(std::string(s.grid.begin(), s.grid.end()), before);
    EXPECT_EQ(s.worm, (std::vector<Vec2Int>{{2, 3}, {1, 3}}));
    // The door button: in use, not pressed; the door: both its cells closed.
    EXPECT_EQ(s.doorButtons, (std::vector<uint8_t>{1}));
    EXPECT_EQ(s.doorBlocks, (std::vector<int>{2}));
    EXPECT_TRUE(s.bars.empty());
}

TEST(UndoRecord, ARecordedStateIsACopyLaterMovesDoNotReach) {
    Play p(kCorridor);
    p.Moves("R");
    const rules::RuleState first = p.game.undo->listState.front().state;
    p.Moves("RRR");
    EXPECT_EQ(p.game.undo->listState.front().state, first);
}

TEST(UndoRecord, SlideBarsThenTheirButtonsWithSwitchStates) {
    Play p({"111111111", "100000001", "100000001", "139Q00001", "111111111"}, [](MapData& m) {
        m.listSlideBarPos = {{6, 2}, {7, 2}};
        m.listSlideBarDirectionHorzontal = {false};
    });
    p.Moves("RR");  // onto the button (the bar switches), then off it
    ASSERT_EQ(p.game.undo->listState.size(), 2u);
    // Bit 0: at position 2 (bar) or on (button); bit 1: may change.
    EXPECT_EQ(p.game.undo->listState[0].state.bars, (std::vector<uint8_t>{2}));
    EXPECT_EQ(p.game.undo->listState[0].state.barButtons, (std::vector<uint8_t>{2}));
    // On the button: bar at position 2 and disarmed, button on and disarmed.
    EXPECT_EQ(p.game.undo->listState[1].state.bars, (std::vector<uint8_t>{1}));
    EXPECT_EQ(p.game.undo->listState[1].state.barButtons, (std::vector<uint8_t>{1}));
}

// A level may have bar buttons without bars: it records no bars, and undo
// gives back everything, the button's own switch too.
TEST(UndoRestore, BarButtonsWithoutBarsRecordNoListAndUndoStillWorks) {
    Play p({"1111111", "1000001", "139Q001", "1111111"});
    const std::string before = Snapshot(p);
    p.Moves("R");
    ASSERT_EQ(p.game.undo->listState.size(), 1u);
    EXPECT_TRUE(p.game.undo->listState.back().state.bars.empty());
    ASSERT_TRUE(p.player.Play('Z'));
    EXPECT_EQ(Snapshot(p), before);
}

// A state with fewer bar entries than the level has bars is not one of its
// states: refused with one error line, the level left as it is.
TEST(UndoRestore, AStateWithFewerBarEntriesThanTheLevelIsRefused) {
    Play p({"111111111", "100000001", "100000001", "139Q00001", "111111111"}, [](MapData& m) {
        m.listSlideBarPos = {{6, 2}, {7, 2}};
        m.listSlideBarDirectionHorzontal = {false};
    });
    p.Moves("R");
    ASSERT_EQ(p.mp().listSlideBarBtn[0]->isOn, true);
    const std::string before = Snapshot(p);
    p.game.undo->listState.back().state.bars.clear();
    engine::LogCapture log;
    EXPECT_FALSE(p.player.Play('Z'));
    EXPECT_EQ(log.error.size(), 1u);
    EXPECT_EQ(Snapshot(p), before);
}

// A worm that came out of teleport f and walked on onto teleport E, its body
// still spanning the crossing, remembers e as the teleport it took: E does
// not carry it. An undo back to that moment keeps that memory (rebuilding it
// from the head's cell would let E carry the worm to F).
TEST(UndoRestore, TheTeleportMemoryComesBackWithTheState) {
    Play p({"111111111111", "111101111111", "10F1Ef1e9331", "111111111111"});
    ASSERT_EQ(p.Moves("LLL"), "playing");
    ASSERT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{4, 2}, {5, 2}, {7, 2}}));
    const std::string onE = Snapshot(p);
    EXPECT_FALSE(p.player.Play('L')) << "E carried the worm before any undo";
    ASSERT_TRUE(p.player.Play('U'));
    ASSERT_TRUE(p.player.Play('Z'));
    EXPECT_EQ(Snapshot(p), onE);
    EXPECT_FALSE(p.player.Play('L')) << "E carried the worm after the undo";
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{4, 2}, {5, 2}, {7, 2}}));
}

TEST(UndoRestore, AWormKilledByItsMoveLivesAgain) {
    Play p({"11111", "10001", "139g1", "11111"});
    ASSERT_EQ(p.Moves("R"), "lost");
    ASSERT_TRUE(p.gc().Undo());
    p.game.world.StepFrames(3);
    EXPECT_TRUE(p.gc().isAlive);
    EXPECT_TRUE(p.gc().worm->isAlive);
    EXPECT_EQ(p.Rows(), "11111/10001/139g1/11111");
    EXPECT_FALSE(p.gc().reportedLose);
}

TEST(UndoRestore, TheFirstLevelPointerLeadsToTheAppleAgainWhenTheAppleIsBack) {
    Play p({"11111111", "1000000X", "13392001", "11111111"});
    auto* gc = &p.gc();
    p.Moves("RR");
    ASSERT_TRUE(gc->Tut1_2->ActiveSelf());
    ASSERT_TRUE(p.player.Play('Z'));
    EXPECT_FALSE(gc->Tut1_1->ActiveSelf());
    EXPECT_TRUE(gc->Tut1_2->ActiveSelf());
    ASSERT_TRUE(p.player.Play('Z'));
    EXPECT_TRUE(gc->Tut1_1->ActiveSelf());
    EXPECT_FALSE(gc->Tut1_2->ActiveSelf());
}

TEST(UndoRestore, AWonLevelCannotBeTakenBack) {
    Play p({"11111", "10001", "139X1", "11111"});
    ASSERT_EQ(p.Moves("R"), "won");
    EXPECT_FALSE(p.gc().Undo());
    EXPECT_TRUE(p.gc().reportedWin);
}

TEST(UndoRestore, NotWhileAHintIsShown) {
    LevelFile level = mech_test::Level(kCorridor);
    level.hintData.allStep = {{3, 1, 4}, {4, 1, 4}, {5, 1, 4}};
    Play p(level);
    p.gc().Hint();
    p.Moves("R");
    ASSERT_TRUE(p.game.undo->CanUndo());
    EXPECT_FALSE(p.player.Play('Z'));
    EXPECT_EQ(p.gc().listSnakePosition[0], (Vec2Int{3, 1}));
}

// Undo in the middle of eating a VIP apple: the apple shrinking away must not
// hide the apple the restored grid shows again.
TEST(UndoRestore, UndoWhileAVipAppleShrinksShowsItAgain) {
    Play p({"1111111", "1000001", "1398001", "1111111"});
    p.gc().MoveRight();
    p.game.world.StepFrames(3);
    ASSERT_TRUE(p.gc().Undo());
    p.game.world.StepFrames(60);
    EXPECT_EQ(p.At(3, 2), '8');
    Zindle_Apple* vip = p.gc().listAppleVip[0];
    EXPECT_TRUE(vip->IsActivated);
    EXPECT_TRUE(vip->node().ActiveSelf());
    EXPECT_EQ(vip->PositionInMap, (Vec2Int{3, 2}));
}

// The second segment of a VIP apple goes where the tail was one move earlier:
// the undo state before the newest one.
struct VipCase {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;
    std::vector<Vec2Int> worm;
};

void PrintTo(const VipCase& c, std::ostream* os) { *os << c.name; }

class VipSecondSegment : public ::testing::TestWithParam<VipCase> {};

TEST_P(VipSecondSegment, ReadsTheStateBeforeTheLast) {
    const VipCase& c = GetParam();
    Play p(c.rows);
    ASSERT_EQ(p.Moves(c.moves), "playing");
    EXPECT_EQ(p.gc().listSnakePosition, c.worm);
    for (size_t i = 1; i < c.worm.size(); ++i) EXPECT_EQ(p.At(c.worm[i].x, c.worm[i].y), '3');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VipSecondSegment,
    ::testing::Values(
        // First move: no earlier state, one segment only.
        VipCase{"FirstMove", {"111111", "100001", "139801", "111111"}, "R", {{3, 2}, {2, 2}, {1, 2}}},
        // The tail came up from below one move ago: it goes back there, not to the
        // free cell left of the tail that the neighbour rule would pick.
        VipCase{"WhereTheTailWas",
                {"1111111", "1000001", "1090801", "1031101", "1111111"},
                "RR",
                {{4, 2}, {3, 2}, {2, 2}, {2, 3}}},
        // Right after an apple the tail did not move: the first free neighbour of
        // the tail, right before left before up before down.
        VipCase{"AfterAnApple",
                {"11111111", "10000001", "10392801", "11111111"},
                "RR",
                {{5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UndoManagerState, AlmostLastIsTheStateBeforeTheNewestAndLeavesBoth) {
    engine::World world;
    auto& undo = world.Root().AddChild("Undo").AddComponent<UndoManager>();
    auto state = [](char16_t cell, std::vector<Vec2Int> worm) {
        rules::RuleState s;
        s.grid = {cell};
        s.worm = std::move(worm);
        return s;
    };
    EXPECT_TRUE(undo.GetAlmostLastStateNotRemove().Empty());
    undo.RecordState(state(u'a', {{1, 1}, {0, 1}}));
    EXPECT_TRUE(undo.GetAlmostLastStateNotRemove().Empty());
    undo.RecordState(state(u'b', {{2, 1}, {1, 1}}));
    const UndoState s = undo.GetAlmostLastStateNotRemove();
    EXPECT_EQ(s.state.grid, std::vector<char16_t>{u'a'});
    EXPECT_EQ(s.state.worm.back(), (Vec2Int{0, 1}));
    EXPECT_EQ(undo.listState.size(), 2u);
    EXPECT_EQ(undo.GetLastState().state.grid, std::vector<char16_t>{u'b'});
    EXPECT_EQ(undo.GetLastState().state.grid, std::vector<char16_t>{u'a'});
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_TRUE(undo.GetLastState().Empty());
}

}  // namespace

namespace {

// A damaged newest undo entry is refused with one error line; the level stays as it is.
struct Damage {
    const char* name;
    std::function<void(UndoState&)> harm;
};

class DamagedUndo : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedUndo, IsRefusedWithOneErrorLine) {
    Play p(kCorridor);
    p.Moves("RR");
    GetParam().harm(p.game.undo->listState.back());
    const std::string grid = p.gc().CurrentMapData.GetStringData();
    const auto worm = p.gc().listSnakePosition;
    engine::LogCapture log;
    EXPECT_FALSE(p.player.Play('Z'));
    EXPECT_EQ(log.error.size(), 1u);
    EXPECT_EQ(p.gc().CurrentMapData.GetStringData(), grid);
    EXPECT_EQ(p.gc().listSnakePosition, worm);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedUndo,
    ::testing::Values(Damage{"WormOffTheGrid", [](UndoState& s) { s.state.worm[1] = {-3, 1}; }},
                      Damage{"GridWithoutTheWorm", [](UndoState& s) { s.state.grid[size_t(1 * 25 + 3)] = '0'; }},
                      Damage{"TwoHeads", [](UndoState& s) { s.state.grid[size_t(1 * 25 + 10)] = '9'; }},
                      Damage{"CellTwice", [](UndoState& s) { s.state.worm[1] = s.state.worm[0]; }},
                      Damage{"ShortGrid", [](UndoState& s) { s.state.grid.pop_back(); }},
                      Damage{"ARockTheLevelLacks", [](UndoState& s) { s.state.rocks.push_back(1 * 25 + 12); }},
                      Damage{"ATeleportTheLevelLacks", [](UndoState& s) { s.state.currentTeleport = 2; }},
                      Damage{"ABeamTheLevelLacks", [](UndoState& s) { s.state.laserCount.push_back(3); }}),
    [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

}  // namespace
