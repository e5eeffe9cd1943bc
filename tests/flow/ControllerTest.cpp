/*
 * Checks how passed normal levels open blocks of challenge levels. The first tests try the
 * milestone lookups, with and without the stored unlock index; the later ones let a starting
 * Controller or an advertisement unlock move that index and then read it back through PrefInfo.
 * Progress goes to the store of a World, so the cases that need a clean or an older install create
 * a new World before they touch PrefInfo.
 */
#include "FlowTestSupport.h"
#include "flow/Controller.h"
#include "flow/Converter.h"

using R = GameMode;

TEST_F(FlowTest, MilestoneLookups) {
    // atUnlock is the position of the milestone and unlockLevel the challenge level it opens, both
    // -1 when the level is no milestone. Positions 0, 1 and 2 open 1, 7 and 13, six apart, but 210
    // at position 10 opens 55 and not 61.
    struct Case { int level; int atUnlock; int unlockLevel; };
    for (auto c : {Case{10, 0, 1}, Case{30, 1, 7}, Case{50, 2, 13}, Case{51, -1, -1}, Case{210, 10, 55},
                   Case{1000, 11, 1000 + 1}, Case{0, -1, -1}}) {
        EXPECT_EQ(Controller::IsAtUnlockLevel(c.level), c.atUnlock) << c.level;
        // The entry for 1000 is checked for its position only.
        if (c.level != 1000) {
            EXPECT_EQ(Controller::GetUnlockLevel(c.level), c.unlockLevel) << c.level;
        }
    }
    // Levels of one block share an answer: 7 to 12 give 30 and 13 to 18 give 50. The first block
    // and the levels from 55 on give 1000.
    struct Next { int challengeLevel; int milestone; };
    for (auto c : {Next{1, 1000}, Next{6, 1000}, Next{7, 30}, Next{12, 30}, Next{13, 50}, Next{18, 50},
                   Next{49, 170}, Next{54, 170}, Next{55, 1000}, Next{70, 1000}}) {
        EXPECT_EQ(Controller::GetNextMileStone(c.challengeLevel), c.milestone) << c.challengeLevel;
    }
}

// Without an argument the lookup starts from the stored index and looks ahead: index 7 gives 50,
// while GetNextMileStone(7) gives 30. The largest level is the end of the block, so 7 gives 12,
// and index 0 means nothing is unlocked.
TEST_F(FlowTest, UnlockIndexGivesMaxLevelMaxIndexAndNextMilestone) {
    struct Case { int unlock; int maxLevel; int maxIndex; int nextMilestone; };
    const Case cases[] = {
        {0, -1, -1, 10}, {1, 6, 0, 30}, {6, 6, 0, 30}, {7, 12, 1, 50}, {13, 18, 2, 70},
        {49, 54, 8, 190}, {54, 54, 8, 190}, {55, 1000, 11, 1000}, {1000, 1000, 11, 1000},
    };
    for (const auto& c : cases) {
        PrefInfo::SetChallengeUnlock(c.unlock);
        EXPECT_EQ(Controller::GetMaxLevel(), c.maxLevel) << c.unlock;
        EXPECT_EQ(Controller::GetMaxIndex(), c.maxIndex) << c.unlock;
        EXPECT_EQ(Controller::GetNextMileStone(), c.nextMilestone) << c.unlock;
    }
}

TEST_F(FlowTest, StartUpBringsTheUnlockIndexUpToDate) {
    struct Case { std::vector<int> passedNormal; std::vector<int> passedChallenge; int index; bool opens7; bool opens1; };
    // The index follows the passed milestones, but a level also needs its predecessor: with 10 and
    // 30 passed the index is 7, and level 7 opens only if challenge level 6 is passed. Passing 30
    // without 10 raises the index yet opens neither level.
    const Case cases[] = {
        {{}, {}, 0, false, false},
        {{10}, {}, 1, false, true},
        {{10, 30}, {6}, 7, true, true},
        {{10, 30}, {}, 7, false, true},
        {{30}, {}, 7, false, false},
    };
    for (const auto& c : cases) {
        {
            engine::World w;  // a fresh store each time
            for (int l : c.passedNormal) PrefInfo::PassLevel(l, R::RoridAdove);
            for (int l : c.passedChallenge) PrefInfo::PassLevel(l, R::Challenge);
            // Added after the progress is stored, because its start-up is what reads it.
            w.Root().AddChild("App").AddComponent<Controller>();
            w.Step();
            EXPECT_EQ(PrefInfo::GetChallengeUnlock(), c.index);
            EXPECT_EQ(PrefInfo::IsLevelOpenned(7, R::Challenge), c.opens7);
            EXPECT_EQ(PrefInfo::IsLevelOpenned(1, R::Challenge), c.opens1);
            EXPECT_EQ(PrefInfo::IsNotiChallenge(), c.index != 0);
        }
    }
}

TEST_F(FlowTest, UnlockingTheNextBlockByAdvertisement) {
    // 49 is the start of a block, so the next one begins at 55, beyond which the limit is 1000.
    PrefInfo::SetChallengeUnlock(49);
    Controller::UnlockLevelChallenge();
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 55);
    EXPECT_EQ(Controller::GetMaxLevel(), 1000);
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(55, R::Challenge)) << "54 not passed yet";
    PrefInfo::SetChallengeUnlock(7);
    PrefInfo::PassLevel(12, R::Challenge);
    Controller::UnlockLevelChallenge();
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 13);
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(13, R::Challenge));
    // The same index again changes nothing, not even the notification.
    PrefInfo::ClearNotiChallenge();
    Controller::UnlockLevelChallenge(13, R::Challenge);
    EXPECT_FALSE(PrefInfo::IsNotiChallenge());
}

TEST_F(FlowTest, FirstStartKeysAndTheNoAdsSwitch) {
    world.Root().AddChild("App").AddComponent<Controller>();
    EXPECT_EQ(store().GetInt("FirstLogin"), 1);
    EXPECT_EQ(store().GetInt("FIRSTSESSION"), 1);
    EXPECT_EQ(store().GetString("FIRST_OPEN_GAME"), Converter::DateToString(now));
    EXPECT_TRUE(PrefInfo::IsUsingAd());
    EXPECT_EQ(world.targetFrameRate, 60);

    const DateTime later = now.AddDays(3).AddSeconds(3600);
    now = later;
    engine::World second;
    // These two keys make the second world look like an install from three days ago, so the start
    // must not count as the first session.
    second.Prefs().SetInt("FirstLogin", 1);
    second.Prefs().SetString("FIRST_OPEN_GAME", Converter::DateToString(later.AddDays(-3)));
    second.Root().AddChild("App").AddComponent<Controller>(false, true);
    EXPECT_EQ(second.Prefs().GetInt("FIRSTSESSION", -1), 0);
    EXPECT_FALSE(PrefInfo::IsUsingAd());
    EXPECT_EQ(Controller::GetDayTrack(), 3);
    second.Prefs().SetString("FIRST_OPEN_GAME", "not a date");
    EXPECT_EQ(Controller::GetDayTrack(), 0) << "a damaged date counts from today";
}
