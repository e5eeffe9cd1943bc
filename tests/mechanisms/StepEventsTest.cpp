// The pure rule step reports what happened in a move, in order: the events
// the scene, the sound and the HUD will present.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/Rules.h"
#include "tests/support/Levels.h"

namespace {

using rules::EventKind;
using K = EventKind;

// The last two fields have defaults, so most cases stop after the expected events.
struct EventCase {
    const char* name;
    std::vector<std::string> rows;
    std::string moves;  // all but the last are played first
    std::vector<EventKind> expected;  // in order, other kinds in between allowed
    rules::Outcome outcome = rules::Outcome::Playing;
    std::function<void(MapData&)> lists = nullptr;
};

class StepEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(StepEvents, ComeInTheOrderTheyHappen) {
    const EventCase& c = GetParam();
    LevelFile level = testing_support::LevelFromRows(c.rows);
    if (c.lists) c.lists(level.mapData);
    rules::RuleLevel L;
    rules::RuleState s;
    ASSERT_TRUE(rules::SetUp(level.mapData, L, s));
    rules::Events events;
    // Each move before the last must be accepted, or the case never reaches the position it is
    // about. The last result is not asserted, since a refused move is among the cases. The string
    // needs at least one letter because of back().
    for (size_t i = 0; i + 1 < c.moves.size(); ++i) ASSERT_TRUE(rules::Step(L, s, rules::MoveOfLetter(c.moves[i])));
    rules::Step(L, s, rules::MoveOfLetter(c.moves.back()), &events);
    // k counts how far the expected list has been matched in order. For Ate, Moved, Grew, an event
    // of another kind in between leaves k alone and it ends at 3; if Moved came before Ate, k
    // would stop at 1.
    size_t k = 0;
    for (const rules::Event& e : events)
        if (k < c.expected.size() && e.kind == c.expected[k]) ++k;
    EXPECT_EQ(k, c.expected.size()) << "found " << k << " of the expected events in " << events.size();
    EXPECT_EQ(s.outcome, c.outcome);
}

// Cells are (column, row) from the top left. In the ledge case the worm lies on columns 1 to 3
// over a floor that ends at column 3: after two steps its tail still rests there, and the third,
// to columns 4 to 6, makes it fall.
INSTANTIATE_TEST_SUITE_P(
    Moves, StepEvents,
    ::testing::Values(
        EventCase{"IntoAWall", {"11111", "13901", "11111"}, "L", {K::Refused}},
        EventCase{"AnAppleEatenGrows", {"111111", "139201", "111111"}, "R", {K::Ate, K::Moved, K::Grew}},
        EventCase{"ARockPushed", {"1111111", "1395001", "1111111"}, "R", {K::Pushed, K::Moved}},
        EventCase{"OffALedgeTheWormFalls",
                  {"11111111", "13390001", "11110001", "10000001", "11111111"}, "RRR", {K::Moved, K::WormFell}},
        EventCase{"TheRockLeftOverAGapFalls",
                  {"11111111", "13395001", "11111011", "11111011", "11111111"}, "R", {K::Pushed, K::Moved, K::ObjectFell}},
        EventCase{"OntoSpikes", {"111111", "1390g1", "111111"}, "RR", {K::Moved, K::Died}, rules::Outcome::Lost},
        EventCase{"IntoThePortal", {"111111", "13900X", "111111"}, "RRR", {K::Moved, K::Won}, rules::Outcome::Won},
        EventCase{"ARemoteSetsTheBombOff",
                  {"11111111", "1390k0K1", "11111111"}, "RR", {K::Ate, K::Exploded, K::Moved}},
        EventCase{"AButtonOpensItsDoor",
                  {"11111111", "10000m01", "1390L001", "11111111"}, "RR", {K::Moved, K::ButtonPressed, K::DoorChanged},
                  rules::Outcome::Playing,
                  [](MapData& m) {
                      // One door and one button, at the cells marked m and L in the rows. RR takes
                      // the head from (2, 2) to (4, 2), onto the button.
                      m.listOpenDoorPos = {{5, 1}};
                      m.listOpenDoorStateClose = {true};
                      m.listButtonOpenDoorPos = {{4, 2}};
                  }},
        EventCase{"AJumpOnTheSpot", {"11111", "10001", "10901", "10301", "11111"}, "U", {K::Jumped}}),
    [](const testing::TestParamInfo<EventCase>& i) { return i.param.name; });

// The pure form leaves its input as it was.
TEST(PureStep, SteppedLeavesTheStateItWasGiven) {
    const LevelFile level = testing_support::LevelFromRows({"111111", "139201", "111111"});
    rules::RuleLevel L;
    rules::RuleState s;
    ASSERT_TRUE(rules::SetUp(level.mapData, L, s));
    const rules::RuleState before = s;
    const rules::RuleState after = rules::Stepped(L, s, rules::Move::Right);
    EXPECT_EQ(s, before);
    EXPECT_NE(after, before);
    // Two cells plus the apple at (3, 1) make three.
    EXPECT_EQ(after.worm.size(), 3u);
}

// Keys: equal states give equal keys, and a key gives its state back.
TEST(PureStep, AKeyGivesItsStateBack) {
    const LevelFile level = testing_support::LevelFromRows(
        {"111111111", "100200001", "100050001", "133900001", "111111111"});
    rules::RuleLevel L;
    rules::RuleState s;
    ASSERT_TRUE(rules::SetUp(level.mapData, L, s));
    const rules::RuleState start = s;
    std::string key;
    for (char c : std::string("RRUULLD")) {
        rules::Step(L, s, rules::MoveOfLetter(c));
        rules::Encode(L, start, s, key);
        // A fresh state each time, so a field Decode failed to fill could not pass by holding the
        // value from the step before.
        rules::RuleState back;
        ASSERT_TRUE(rules::Decode(L, start, key, back)) << c;
        EXPECT_EQ(back.grid, s.grid) << c;
        EXPECT_EQ(back.worm, s.worm) << c;
        EXPECT_EQ(back.rocks, s.rocks) << c;
    }
    // Decode reports a key it cannot use by returning false.
    EXPECT_FALSE(rules::Decode(L, start, std::string("\x01\xff\xff\xff\xff\x0f", 6), s));
}

}  // namespace
