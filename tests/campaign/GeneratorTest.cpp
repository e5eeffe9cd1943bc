// The level generator's own parts, without the solver: candidates are
// readable levels holding the requested mechanisms with their rocks and bombs
// at rest, the same seed gives the same level, mirror images share a key,
// head paths come from hints, and the
// scorer drops decoration and straight walks whatever the solver says.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/LevelFile.h"
#include "game/LevelGenerator.h"
#include "game/LooseObjects.h"

using namespace levelgen;

namespace {

// Follows the generator from request to verdict: BuildCandidate turns a request and a seed into a
// level with its features, Mirror and FlipGravity feed CanonicalKey, and Score judges a candidate
// through a solver and a hint maker passed in as functions. Score gets fake solvers with fixed
// reports here, so its results can be worked out by hand. Fixture and WithHint parse small levels
// from JSON text for the later tests, and the tests share no state.
bool HasAny(const LevelFile& l, std::u16string_view codes) {
    return std::any_of(l.mapData.Data.begin(), l.mapData.Data.end(),
                       [&](char16_t c) { return codes.find(c) != std::u16string_view::npos; });
}

struct MechCase {
    Mech mech;
    std::u16string codes;  // one of these appears in the candidate
};

TEST(Generator, CandidatesAreLevelsHoldingTheirMechanismAndRepeatBySeed) {
    const MechCase cases[] = {
        {Mech::Spike, u"ghij"},     {Mech::Rock, u"5"},    {Mech::RockOnSpike, u"5"}, {Mech::VipApple, u"8"},
        {Mech::Net, u"A"},          {Mech::Toxic, u"6"},   {Mech::Teleport, u"cdef"}, {Mech::Teleport2, u"CDEF"},
        {Mech::Door, u"lmno"},      {Mech::Laser, u"qrst"}, {Mech::Bomb, u"K"},        {Mech::SlideBar, u"QRST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(MechName(c.mech));
        Request r;
        r.width = 14;
        r.height = 9;
        r.mechs = {c.mech, Mech::Apple};
        int holding = 0;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            const Candidate cand = BuildCandidate(r, seed);
            LevelFile back;
            std::string error;
            // A candidate must survive being written and parsed back. A failed ASSERT ends the
            // whole test, so the mechanisms after this one are then not tried.
            ASSERT_TRUE(ParseLevel(WriteLevel(cand.level), "candidate", back, error)) << error;
            EXPECT_EQ(WriteLevel(BuildCandidate(r, seed).level), WriteLevel(cand.level));
            // Counted rather than demanded, because a seed may yield a level without the requested
            // mechanism; the total is judged after the loop.
            if (HasAny(cand.level, c.codes)) ++holding;
            EXPECT_TRUE(LooseAtTheStart(cand.level.mapData).empty()) << "seed " << seed << ": an object hangs";
            // The variants in without are what the scorer compares the full level against, so a
            // feature with none could not be judged.
            for (const auto& f : cand.features) EXPECT_FALSE(f.without.empty()) << f.name;
        }
        // Up to five of the twenty seeds may miss the mechanism.
        EXPECT_GE(holding, 15);
    }
    Request rev;
    rev.mechs = {Mech::Reversed, Mech::Spike};
    // Reversed shows as a flag on the map and not as a cell code, so it cannot be a row of the
    // table above.
    EXPECT_TRUE(BuildCandidate(rev, 3).level.mapData.IsGravityReversed);
}

LevelFile Fixture() {
    LevelFile l;
    std::string error;
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(ParseLevel(R"({"mapData": {"SizeX": 6, "SizeY": 3, "Data": ["00000X", "3905gi", "111111"]},
        "hintData": {"allStep": [{"PositionMapX": 2, "PositionMapY": 1, "Direction": 4}]}})",
                           "fixture", l, error))
        << error;
    return l;
}

TEST(Generator, AMirrorImageAndAnUpsideDownLevelShareTheKey) {
    const LevelFile l = Fixture();
    const LevelFile m = Mirror(l);
    // Reversing 3905gi alone would give ig5093; the mirror must also turn i into j, while g stays
    // as it is.
    EXPECT_EQ(m.mapData.RowString(1), "jg5093");
    EXPECT_EQ(WriteLevel(Mirror(m)), WriteLevel(l));
    const LevelFile f = FlipGravity(l);
    EXPECT_TRUE(f.mapData.IsGravityReversed);
    // Turning upside down swaps the other pair: g becomes h and i stays. Row 1 is the middle of
    // three, so it keeps its place.
    EXPECT_EQ(f.mapData.RowString(1), "3905hi");
    EXPECT_EQ(CanonicalKey(l), CanonicalKey(m));
    EXPECT_EQ(CanonicalKey(l), CanonicalKey(Mirror(f)));
    LevelFile other = l;
    other.mapData.Set(0, 0, u'2');
    // Guards against a key so coarse that different levels share it: one changed cell is enough to
    // tell them apart.
    EXPECT_NE(CanonicalKey(l), CanonicalKey(other));
}

LevelFile WithHint(std::initializer_list<HintStep> steps) {
    LevelFile l;
    std::string error;
    EXPECT_TRUE(ParseLevel(R"({"mapData": {"SizeX": 6, "SizeY": 4,
        "Data": ["000000", "000000", "39000X", "111111"]}})", "walk", l, error)) << error;
    // The steps go in after parsing. Each is x, y of the cell and a direction: 1 up, 2 down, 4
    // right, with y growing downwards.
    l.hintData.allStep = steps;
    return l;
}

TEST(Generator, HeadPathsAndAwayMovesComeFromTheHint) {
    struct Case {
        const char* name;
        LevelFile level;
        int away;
        bool straight;
    } cases[] = {
        {"straight right", WithHint({{2, 2, 4}, {3, 2, 4}, {4, 2, 4}, {5, 2, 4}}), 0, true},
        {"up and over", WithHint({{1, 1, 1}, {2, 1, 4}, {3, 1, 4}, {4, 1, 4}, {4, 2, 2}, {5, 2, 4}}), 1, false},
        // The first step names (2, 2) but the head then stands at (4, 2): a teleport.
        {"teleported", WithHint({{2, 2, 4}, {5, 2, 4}}), 0, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In "up and over" the first move takes the head from (1, 2) to (1, 1), from 4 to 5 cells
        // away from the X at (5, 2); the other five moves bring it nearer, hence one away move.
        EXPECT_EQ(AwayMoves(c.level), c.away);
        EXPECT_EQ(IsStraightWalk(c.level), c.straight);
        const auto path = HeadPath(c.level);
        // The path holds the starting cell as well as one cell per step. The size is asserted
        // first because front and back need a path that is not empty.
        ASSERT_EQ(path.size(), c.level.hintData.allStep.size() + 1);
        EXPECT_EQ(path.front(), (engine::Vec2Int{1, 2}));
        EXPECT_EQ(path.back(), (engine::Vec2Int{5, 2}));
    }
}

TEST(Generator, TheScorerDropsDecorationAndStraightWalks) {
    Request r;
    r.mechs = {Mech::Rock};
    Candidate c;
    c.level = WithHint({});
    Feature rock{"rock", {WithHint({})}};
    rock.without.front().mapData.Set(0, 0, u'1');  // tells the fake solver it is the variant
    c.features = {rock};
    // The full level: up and over; its variant as short (decoration) or unsolvable (used).
    auto fake = [](bool variantSolvable) {
        // Captured by value, because the outer lambda's parameter is gone by the time Score calls
        // the solver.
        return [variantSolvable](const LevelFile& l, bool) {
            SolveReport s;
            const bool variant = l.mapData.Get(0, 0) == u'1';
            s.solvable = variant ? variantSolvable : true;
            // Variant and full level report the same six moves, so a solvable variant proves the
            // rock adds nothing, and an unsolvable one proves it is needed.
            s.moves = "URRRDR";
            s.states = 40;
            s.deadEnds = 10;
            return s;
        };
    };
    auto hint = [](const LevelFile&, const std::string&) {
        return std::optional<HintData>(WithHint({{1, 1, 1}, {2, 1, 4}, {3, 1, 4}, {4, 1, 4}, {4, 2, 2}, {5, 2, 4}}).hintData);
    };
    const Scored used = Score(c, r, fake(false), hint);
    EXPECT_EQ(used.rejected, "");
    EXPECT_EQ(used.used, std::vector<std::string>{"rock"});
    EXPECT_EQ(used.measures.length, 6);
    // 10 dead ends out of 40 states.
    EXPECT_DOUBLE_EQ(used.measures.deadShare, 0.25);
    EXPECT_EQ(used.measures.awayMoves, 1);
    const Scored decoration = Score(c, r, fake(true), hint);
    EXPECT_EQ(decoration.rejected, "decoration: rock");

    auto straight = [](const LevelFile&, const std::string&) {
        return std::optional<HintData>(WithHint({{2, 2, 4}, {3, 2, 4}, {4, 2, 4}, {5, 2, 4}}).hintData);
    };
    auto walk = [](const LevelFile&, bool) {
        SolveReport s;
        s.solvable = true;
        s.moves = "RRRR";
        s.states = 5;
        return s;
    };
    // This solver ignores the level, so the variant is as short as the full level and the rock
    // would count as decoration too; the straight walk is the reason that must be reported.
    EXPECT_EQ(Score(c, r, walk, straight).rejected, "straight walk");
    auto none = [](const LevelFile&, bool) {
        SolveReport s;
        s.solvable = false;
        return s;
    };
    EXPECT_EQ(Score(c, r, none, hint).rejected, "unsolvable");
}

}  // namespace
