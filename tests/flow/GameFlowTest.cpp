/*
 * Plays the whole game flow without a window: opening, winning, losing and skipping levels, random
 * mode, challenge blocks, dialogs and guest levels. Each test gets a folder of small generated
 * levels and a Game that stores its progress inside that folder. Calls go to the GameController,
 * Run then steps the game's world so that delayed parts of the flow happen, and the results are
 * read from PrefInfo, the controllers and the counters behind the FlowScreens hooks. Where a test
 * raises the level totals by hand, the extra levels have no files and must not be loaded.
 */
#include <filesystem>
#include <fstream>
#include <map>

#include "FlowTestSupport.h"
#include "audio/SoundManager.h"
#include "ui/ChallengeDialogs.h"
#include "flow/Controller.h"
#include "flow/GameController.h"
#include "flow/GamePlayManager.h"
#include "flow/LevelManager.h"
#include "game/Game.h"
#include "gameplay/GameplayController_Zindle.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"

namespace fs = std::filesystem;
using R = GameMode;

namespace {
// Levels every test can play: two steps right reach the portal.
constexpr const char* kLevel = R"({"mapData": {"SizeX": 5, "SizeY": 3, "Data": ["00000", "390X0", "11111"]},
 "hintData": {"allStep": [{"PositionMapX": 2, "PositionMapY": 1, "Direction": 4},
                          {"PositionMapX": 3, "PositionMapY": 1, "Direction": 4}]}})";

// Builds and later removes the asset folder. The process id and the name of the running test are
// part of its path, so tests and parallel runs do not share files.
struct Assets {
    fs::path dir = fs::temp_directory_path() /
                   ("wriggle-flow-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Assets(int normal, int challenge) {
        fs::remove_all(dir);
        fs::create_directories(dir / "RoridAdove/Easy");
        fs::create_directories(dir / "Challenge");
        for (int i = 1; i <= normal; ++i) std::ofstream(dir / ("RoridAdove/Easy/Level " + std::to_string(i) + ".json")) << kLevel;
        for (int i = 1; i <= challenge; ++i) std::ofstream(dir / ("Challenge/Level " + std::to_string(i) + ".json")) << kLevel;
        // The same counts as the files written above, so the totals the game reads match the
        // levels that exist. The wait before the win screen is kept at half a second.
        std::ofstream(dir / "scene.json") << R"({"totalLevels": [)" << normal << ", " << challenge
                                          << R"(], "timeWaitShowWin": 0.5, "pools": {}})";
    }
    ~Assets() { fs::remove_all(dir); }
};

// The Game has a World of its own next to the one in the base fixture, so stored values are read
// through prefs() and not store(). The clock of the base fixture serves both.
struct GameFlow : FlowTest {
    // Declared before game and therefore destroyed after it: the folder with the data goes away
    // only when the game no longer uses it.
    Assets assets{4, 3};
    std::unique_ptr<Game> game;
    std::vector<std::pair<std::string, std::string>> messages;
    // These keep counting across Make, unlike messages, which Make clears.
    int homeShown = 0, winShown = 0, loseShown = 0, checkpointShown = 0;
    GameFlow() { Make(); }
    // Also serves as a restart in the middle of a test. The old game is destroyed before the new
    // one opens the same data folder, so the new one starts from what was stored.
    void Make() {
        game.reset();
        messages.clear();
        GameOptions options;
        options.assets = assets.dir;
        options.dataFolder = assets.dir / "data";  // progress survives a restart
        game = std::make_unique<Game>(options);
        // The hooks take the place of real screens: a test sees that a screen was asked for
        // without having one drawn.
        auto& s = FlowScreens::Get();
        s.showMessage = [this](const std::string& t, const std::string& x) { messages.push_back({t, x}); };
        s.showHome = [this] { ++homeShown; };
        s.showWin = [this] { ++winShown; };
        s.showLose = [this] { ++loseShown; };
        s.showCheckpoint = [this] { ++checkpointShown; };
    }
    GameController& gc() { return *game->gameController; }
    LevelManager& lm() { return *game->levelManager; }
    engine::PreferenceStore& prefs() { return game->world.Prefs(); }
    // Turns seconds into steps at 60 per second; adding 0.5 rounds to the nearest step, so 0.2 s
    // is 12 steps.
    void Run(double seconds) { game->world.StepFrames(int(seconds * 60 + 0.5)); }
    // Sets a level up and lets it open (the opening zoom takes 1.6 s).
    void Play(int level, R mode) {
        gc().SetUp(level, mode);
        Run(2);
    }
    // Walks to the portal and waits for the flow to finish the level.
    void Win() {
        game->controller->MoveRight();
        // Gives the first step time to finish before the second one is asked for.
        Run(0.5);
        game->controller->MoveRight();
        Run(3);
    }
    // Reads the stored amount directly, so it shows what would survive a restart at this moment.
    int Gems() { return prefs().GetInt("GEM"); }
};
}  // namespace

TEST_F(GameFlow, AFreshInstallPlaysNormalLevelOne) {
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(1, R::RoridAdove)) << "the start-up opens level 1";
    EXPECT_EQ(lm().GetTotalLevel(R::RoridAdove), 4) << "counts come from the scene";
    gc().PlayHome();
    EXPECT_FALSE(gc().canClickChangePopup && lm().selectedLevelMap) << "the level comes a frame later";
    Run(0.2);
    ASSERT_NE(lm().selectedLevelMap, nullptr);
    EXPECT_EQ(lm().selectedLevelMap->node().name, "Level 1");
    EXPECT_TRUE(gc().isPlaying);
    EXPECT_EQ(gc().loadedLevelCount, 1);
    // Pop-ups become clickable later than the level appears, hence the second wait.
    Run(0.5);
    EXPECT_TRUE(gc().canClickChangePopup);
    EXPECT_EQ(MasterAdsController::countGame > 0, true);
}

TEST_F(GameFlow, FirstWinPaysThirtyAndOpensTheNextLevelARepeatPaysFive) {
    Play(1, R::RoridAdove);
    Win();
    EXPECT_EQ(gc().currentEarnedCoin, 30);
    EXPECT_TRUE(gc().isFirstTimePassLevel);
    EXPECT_TRUE(PrefInfo::IsLevelPassed(1, R::RoridAdove));
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(2, R::RoridAdove));
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 2);
    EXPECT_EQ(winShown, 1);
    EXPECT_EQ(game->ads->interstitialRequests, 1);
    // A second report of the same win pays and records nothing more.
    gc().FinishLevel();
    Run(2);
    EXPECT_EQ(gc().currentEarnedCoin, 30);
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 2);
    EXPECT_EQ(winShown, 1);

    // Setting the level up clears the coins of the last win. The level is already passed by now,
    // so the win pays 5 and the count of unlocked levels stays at 2.
    Play(1, R::RoridAdove);
    EXPECT_EQ(gc().currentEarnedCoin, 0);
    Win();
    EXPECT_EQ(gc().currentEarnedCoin, 5);
    EXPECT_FALSE(gc().isFirstTimePassLevel);
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 2);
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(3, R::RoridAdove));

    gc().NextLevel();
    Run(1);
    EXPECT_EQ(gc().currentLevel, 2);
    EXPECT_EQ(lm().selectedLevelMap->node().name, "Level 2");
}

TEST_F(GameFlow, OnlyTheFirstLossOfALevelCountsAndALossAfterAWinIsIgnored) {
    Play(2, R::RoridAdove);
    engine::LogCapture log;
    game->controller->Lose();
    game->controller->Lose();
    // The lose screen comes after a delay; the extra 0.1 s makes sure the wait is over.
    Run(gc().timeWaitShowLose + 0.1f);
    int loses = 0;
    // Adds 1 for an exact match of the event name, so two reports of the same loss would give 2.
    for (auto& e : game->analytics->requested) loses += e == "LEVEL_LOSE_0_002";
    EXPECT_EQ(loses, 1);
    EXPECT_EQ(loseShown, 1);
    EXPECT_TRUE(gc().isLevelDone);
    EXPECT_FALSE(PrefInfo::IsLevelPassed(2, R::RoridAdove));

    // The replay takes back the finished state. Without that the win below would be ignored just
    // like the late loss after it.
    gc().Replay();
    Run(2);
    EXPECT_FALSE(gc().isLevelDone);
    Win();
    game->controller->Lose();
    Run(gc().timeWaitShowLose + 0.1f);
    EXPECT_EQ(loseShown, 1);
    EXPECT_TRUE(PrefInfo::IsLevelPassed(2, R::RoridAdove));
}

TEST_F(GameFlow, AfterTheLastLevelLevelsAreRandomAndTheCongratulationsComeOncePerMode) {
    // Seeds the progress of a player who has one of the four levels left, so a single win reaches
    // the end of the list.
    for (int l = 1; l <= 3; ++l) PrefInfo::PassLevel(l, R::RoridAdove);
    PrefInfo::OpenLevel(4, R::RoridAdove);
    PrefInfo::SetTotalUnlockedLevel(4, R::RoridAdove);
    Play(4, R::RoridAdove);
    Win();
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 5) << "one past the end switches random mode on";
    EXPECT_TRUE(lm().isRandom);
    gc().NextLevel();
    Run(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "CONGRATULATIONS");
    EXPECT_EQ(messages[0].second, "You have finished all levels. New levels are coming soon!");
    EXPECT_GE(gc().currentLevel, 1);  // L = 4 * 0.3 = 1
    EXPECT_LE(gc().currentLevel, 3);

    // Random levels go on; the message does not come again, not even after a restart.
    gc().currentLevel = 4;
    gc().NextLevel();
    Run(1);
    // The restart keeps the data folder, and Make empties the message list, so the 0 expected
    // below speaks for the new game alone.
    Make();
    gc().currentLevel = 4;
    gc().currentMode = R::RoridAdove;
    EXPECT_TRUE(lm().isRandom) << "random mode holds at the next start";
    gc().NextLevel();
    Run(1);
    EXPECT_EQ(messages.size(), 0u) << "messages of the new game";

    // Level 3 is the last challenge level here. Index 55 lifts the block limit to 1000, so the
    // checkpoint does not step in before the end of the list.
    gc().currentLevel = 3;
    gc().currentMode = R::Challenge;
    PrefInfo::SetChallengeUnlock(55);
    gc().NextLevel();
    Run(1);
    ASSERT_EQ(messages.size(), 1u) << "once more for the challenge mode";
}

TEST_F(GameFlow, RandomLevelsLieInTheUpperPartAndAvoidTheOneJustPlayed) {
    // The draw runs from three tenths of the total, rounded down, to one below the total: 275
    // gives 82 to 274 and 70 gives 21 to 69.
    lm().totalLevels = {275, 70};
    for (int l = 1; l <= 276; ++l) PrefInfo::OpenLevel(l, R::RoridAdove);
    // 82 and 274 are the two ends of the range, where stepping away from the current level could
    // leave it.
    for (int current : {82, 150, 272, 274}) {
        gc().currentLevel = current;
        // A wrong draw may be rare, so one sample would prove little.
        for (int i = 0; i < 300; ++i) {
            const int drawn = gc().RandomLevelIndex();
            ASSERT_GE(drawn, 82);
            ASSERT_LE(drawn, 274);
            ASSERT_NE(drawn, current);
        }
    }
    gc().currentMode = R::Challenge;
    for (int i = 0; i < 100; ++i) {
        const int drawn = gc().RandomLevelIndex();
        ASSERT_GE(drawn, 21);
        ASSERT_LE(drawn, 69);
    }
    // A tiny list never steps outside it.
    lm().totalLevels = {5, 2};
    gc().currentMode = R::RoridAdove;
    for (int current = 1; current <= 5; ++current) {
        gc().currentLevel = current;
        for (int i = 0; i < 50; ++i) {
            const int drawn = gc().RandomLevelIndex();
            ASSERT_GE(drawn, 1);
            ASSERT_LE(drawn, 4);
        }
    }
}

TEST_F(GameFlow, ChallengeLevelsFollowTheUnlockedBlocks) {
    lm().totalLevels = {12, 8};
    PrefInfo::SetNotiChallenge();
    PrefInfo::SetChallengeUnlock(1);
    PrefInfo::OpenLevel(1, R::Challenge);
    Play(1, R::Challenge);
    EXPECT_FALSE(PrefInfo::IsNotiChallenge()) << "setting a challenge level up clears the notification";

    // The last unlocked challenge level opens nothing and leads to the checkpoint.
    PrefInfo::OpenLevel(6, R::Challenge);
    // Puts the flow on the last level of the first block without loading it: with index 1 the
    // largest level is 6.
    gc().currentLevel = 6;
    gc().loadedLevelCount = 1;
    gc().FinishLevel();
    EXPECT_EQ(gc().currentEarnedCoin, 30);
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(7, R::Challenge));
    // Lets the win run its course before the next level is asked for.
    Run(2);
    gc().NextLevel();
    EXPECT_EQ(checkpointShown, 1);
    EXPECT_EQ(gc().currentLevel, 6);
}

TEST_F(GameFlow, PassingTheFirstMilestoneUnlocksTheChallengeMode) {
    lm().totalLevels = {12, 6};
    PrefInfo::OpenLevel(10, R::RoridAdove);
    Play(1, R::RoridAdove);  // any level object; the flow finishes level 10
    gc().currentLevel = 10;
    gc().FinishLevel();
    // The unlock is part of the delayed win flow: nothing has changed right after the win, and a
    // second later the index is 1.
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 0);
    Run(1);
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 1);
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(1, R::Challenge));
    EXPECT_TRUE(PrefInfo::IsNotiChallenge());
    EXPECT_EQ(Controller::GetMaxLevel(), 6);
    EXPECT_EQ(Controller::GetNextMileStone(), 30);
    EXPECT_EQ(GDPRHandler::checkedLevels.back(), 10);
}

TEST_F(GameFlow, AMissingOrBrokenLevelSendsThePlayerHomeWithAMessageAndKeepsProgress) {
    // Readable JSON with most of the level absent, in contrast to level 9, which has no file at
    // all. Both must end the same way.
    std::ofstream(assets.dir / "RoridAdove/Easy/Level 3.json") << R"({"mapData": {"SizeX": 2}})";
    PrefInfo::PassLevel(2, R::RoridAdove);
    Play(1, R::RoridAdove);
    for (int level : {9, 3}) {
        // A copy of the whole store, so a change to any key shows in the comparison below.
        const auto before = prefs().All();
        engine::LogCapture log;
        gc().SetUp(level, R::RoridAdove);
        Run(1);
        // The counter keeps its value from the first round, so the second failure brings it to 2.
        EXPECT_EQ(homeShown, level == 9 ? 1 : 2) << level;
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().first, "MESSAGE");
        EXPECT_FALSE(log.error.empty()) << level;
        EXPECT_FALSE(gc().isPlaying);
        EXPECT_TRUE(gc().canClickChangePopup) << "the home screen's pop-ups work";
        EXPECT_EQ(lm().selectedLevelMap, nullptr);
        EXPECT_EQ(prefs().All(), before) << "nothing stored changes";
        gc().FinishLevel();  // a late report of the gone level pays nothing
        EXPECT_EQ(gc().currentEarnedCoin, 0);
    }
    Play(1, R::RoridAdove);
    EXPECT_TRUE(gc().isPlaying) << "the next level plays normally";
}

TEST_F(GameFlow, PauseContinueSkipAndHearts) {
    Play(2, R::RoridAdove);
    gc().PauseGame();
    EXPECT_TRUE(gc().isPausing);
    EXPECT_FALSE(gc().isPlaying);
    EXPECT_EQ(game->sound->pauseCalls, 1);
    gc().ContinueGame();
    EXPECT_TRUE(gc().isPlaying);
    EXPECT_EQ(game->sound->continueCalls, 1);

    // The developer switch skips straight to the next level.
    game->appController->isTest = true;
    gc().SkipLevel();
    // The developer skip marks level 2 as passed and moves on to 3 within this second, with no win
    // to wait for.
    Run(1);
    EXPECT_TRUE(PrefInfo::IsLevelPassed(2, R::RoridAdove));
    EXPECT_EQ(gc().currentLevel, 3);
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 2);
    game->appController->isTest = false;
    gc().SkipLevel();  // a real skip passes the level like a win
    EXPECT_EQ(gc().currentEarnedCoin, 30);

    PrefInfo::SetHeart(1);
    // Hearts come back with the time since the last loss: 65 minutes add two, from 1 to 3, and
    // thirty days stop at 5. A time that lies in the future adds none.
    PrefInfo::SetLastDieTime(now.AddSeconds(-65 * 60));
    gc().CheckHeart();
    EXPECT_EQ(PrefInfo::GetHeart(), 3);
    PrefInfo::SetLastDieTime(now.AddDays(-30));
    gc().CheckHeart();
    EXPECT_EQ(PrefInfo::GetHeart(), 5);
    PrefInfo::SetHeart(2);
    PrefInfo::SetLastDieTime(now.AddDays(2));  // clock set back
    gc().CheckHeart();
    EXPECT_EQ(PrefInfo::GetHeart(), 2);
}

TEST_F(GameFlow, CheckpointDialogOffersTheNormalLevelsOrAnAdvertisement) {
    // Puts the real dialog behind the hook in place of the counter, so NextLevel opens it.
    FlowScreens::Get().showCheckpoint = [] { ChallengeModeCompletedCheckPointUI::Instance->Active(); };
    // The ads object takes ownership in the next line; this pointer stays usable as long as the
    // game keeps the fake.
    auto* fake = new FakeRewardedAds;
    game->ads->SetRewardedAds(std::unique_ptr<RewardedAds>(fake));
    lm().totalLevels = {12, 8};
    PrefInfo::SetChallengeUnlock(1);
    PrefInfo::OpenLevel(1, R::Challenge);
    auto& checkpoint = *ChallengeModeCompletedCheckPointUI::Instance;
    // Lives on the stack of this test while the dialog belongs to the game, which outlives the
    // test body. The pointer to it is therefore cleared at the end.
    engine::Label label;
    checkpoint.notiText = &label;
    // With index 1 the block ends at level 6, so the next level is locked and the checkpoint comes
    // up instead.
    gc().currentLevel = 6;
    gc().currentMode = R::Challenge;
    gc().NextLevel();
    EXPECT_TRUE(checkpoint.IsShown());
    EXPECT_EQ(label.text, "COMPLETE LEVEL 30 NORMAL MODE TO UNLOCK NEW LEVEL OR UNLOCK NOW WITH ADS");

    checkpoint.ButtonAds();
    // The advertisement was closed without a reward: the dialog stays open and the index stays at
    // 1.
    fake->Decline();
    EXPECT_TRUE(checkpoint.IsShown()) << "no reward changes nothing";
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 1);

    // Level 7 opens only when level 6 is passed, so this has to be stored before the reward
    // arrives.
    PrefInfo::PassLevel(6, R::Challenge);
    checkpoint.ButtonAds();
    fake->Complete();
    EXPECT_FALSE(checkpoint.IsShown());
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 7);
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(7, R::Challenge));
    const auto& asked = game->analytics->requested;
    ASSERT_GE(asked.size(), 2u);
    // The size check above protects this index. The general event must come right before the
    // specific one.
    EXPECT_EQ(asked[asked.size() - 2], "ADS_REWARDED");
    EXPECT_EQ(asked.back(), "ADS_CHALLENGE_UNLOCK_POP");
    Run(2);
    EXPECT_EQ(gc().currentMode, R::Challenge);
    EXPECT_EQ(gc().currentLevel, 7) << "the furthest challenge level";

    checkpoint.Active();
    // The other way out of the dialog: it leads back to the normal levels and unlocks nothing.
    checkpoint.ButtonOk();
    Run(2);
    EXPECT_FALSE(checkpoint.IsShown());
    EXPECT_EQ(gc().currentMode, R::RoridAdove);
    checkpoint.notiText = nullptr;
}

TEST_F(GameFlow, TheFirstMilestoneShowsTheUnlockDialogWhichCanCutTheWinShort) {
    // Uses the real dialog here as well, so the delayed unlock of level 10 opens it.
    FlowScreens::Get().showChallengeUnlocked = [] { ChallengeModeUnlockUI::Instance->Active(); };
    lm().totalLevels = {12, 6};
    PrefInfo::OpenLevel(10, R::RoridAdove);
    Play(1, R::RoridAdove);
    gc().currentLevel = 10;
    gc().FinishLevel();
    Run(1);
    auto& dialog = *ChallengeModeUnlockUI::Instance;
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(winShown, 1);
    dialog.Button_Close();
    EXPECT_FALSE(dialog.IsShown());

    // Its play button during a win sequence: the coins, stored at the win, are
    // credited exactly once.
    Play(2, R::RoridAdove);
    const int gems = Gems();
    gc().FinishLevel();
    EXPECT_EQ(Gems(), gems + 30) << "stored the moment the level is won";
    // Level 2 is no milestone, so the dialog is opened by hand while the win sequence is still
    // running.
    dialog.Active();
    dialog.Button_PlayChallenge();
    EXPECT_EQ(Gems(), gems + 30);
    Run(2);
    // The 1 comes from the first win; a sequence that ran on would have made it 2.
    EXPECT_EQ(winShown, 1) << "the win sequence was stopped";
    EXPECT_EQ(gc().currentMode, R::Challenge);
    EXPECT_EQ(gc().currentLevel, 1);
    EXPECT_FALSE(PrefInfo::IsNotiChallenge());
}

// The hint is tied to the level number: a replay or a new set-up of the same level keeps it, while
// another level or the home screen drops it.
TEST_F(GameFlow, AnOpenedHintStaysWithItsLevelOnly) {
    Play(1, R::RoridAdove);
    gc().OpenHint();
    gc().Replay();
    Run(2);
    EXPECT_TRUE(gc().isHintOpenned) << "a replay keeps the hint going";
    gc().SetUp(1, R::RoridAdove);
    Run(2);
    EXPECT_TRUE(gc().isHintOpenned) << "the same level set up again keeps it";
    gc().SetUp(2, R::RoridAdove);
    Run(2);
    EXPECT_FALSE(gc().isHintOpenned) << "another level clears it";
    gc().OpenHint();
    gc().SetupHome();
    EXPECT_FALSE(gc().isHintOpenned);
}

TEST_F(GameFlow, AReplayOfALevelThatCanNoLongerBeReadGoesHome) {
    Play(2, R::RoridAdove);
    // The level is already on screen when its file goes away, which shows that a replay depends on
    // reading the file again.
    fs::remove(assets.dir / "RoridAdove/Easy/Level 2.json");
    gc().Replay();
    Run(1);
    EXPECT_EQ(homeShown, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_FALSE(gc().isPlaying);
}

TEST_F(GameFlow, CaptionsShowTheLevelAndTheChallengeMarkerItsMode) {
    engine::Node& hud = game->world.Root().AddChild("HUD");
    auto& first = hud.AddChild("Caption").AddComponent<engine::Label>();
    auto& second = hud.AddChild("Caption2").AddComponent<engine::Label>();
    engine::Node& marker = hud.AddChild("ChallengeMarker");
    // The level manager holds plain pointers to these nodes, so the end of the test takes them
    // back out.
    lm().levelText = {&first, &second};
    lm().challengeModeLevelText = &marker;
    Play(3, R::RoridAdove);
    EXPECT_EQ(first.text, "LEVEL 3");
    EXPECT_EQ(second.text, "LEVEL 3");
    EXPECT_FALSE(marker.ActiveSelf());
    // The caption sits at -37 in normal mode and moves to -5 when the challenge marker is shown.
    // Only the first label is checked for this.
    EXPECT_EQ(first.node().transform.localPosition.y, -37);
    Play(2, R::Challenge);
    EXPECT_EQ(first.text, "LEVEL 2");
    EXPECT_TRUE(marker.ActiveSelf());
    EXPECT_EQ(first.node().transform.localPosition.y, -5);
    lm().levelText.clear();
    lm().challengeModeLevelText = nullptr;
}

TEST_F(GameFlow, InRandomModeTheNextLevelIsDrawnAndFinishingTheFurthestOpenedSwitchesItOn) {
    lm().totalLevels = {10, 3};
    for (int l = 1; l <= 10; ++l) PrefInfo::OpenLevel(l, R::RoridAdove);
    // The current level is deliberately not the furthest one: CheckRandom has to look at level 10,
    // whatever was played last.
    gc().currentLevel = 5;
    gc().currentMode = R::RoridAdove;
    gc().CheckRandom();
    EXPECT_FALSE(lm().isRandom) << "the furthest opened level (10) is not passed";
    PrefInfo::PassLevel(10, R::RoridAdove);
    gc().CheckRandom();
    EXPECT_TRUE(lm().isRandom);
    // Ten levels give a range of 3 to 9. The world is not stepped in between, so only the choice
    // of the level is tested and the levels without files are not opened.
    for (int i = 0; i < 20; ++i) {
        gc().currentLevel = 4;
        gc().NextLevel();
        EXPECT_GE(gc().currentLevel, 3);
        EXPECT_LE(gc().currentLevel, 9);
        EXPECT_NE(gc().currentLevel, 4);
    }
    prefs().SetInt("RandomLevel", 0);  // the switch off: levels go on in order
    gc().currentLevel = 4;
    gc().NextLevel();
    EXPECT_EQ(gc().currentLevel, 5);
}

// A level from a code or the editor: played, won and lost like any other, and
// nothing of it reaches the store.
TEST_F(GameFlow, AGuestLevelIsPlayedWithoutTouchingProgress) {
    LevelFile guest;
    std::string error;
    ASSERT_TRUE(ParseLevel(kLevel, "guest", guest, error)) << error;
    // Taken before the guest level starts, as the win must leave the amount unchanged.
    const int coinsBefore = PrefInfo::GetCoin();
    std::vector<bool> ends;
    gc().PlayGuest(guest, [&](bool won) { ends.push_back(won); });
    Run(2);
    ASSERT_TRUE(gc().IsGuestLevel());
    Win();
    // The callback gets the result once, in place of the win screen, whose counter stays at 0.
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    EXPECT_EQ(winShown, 0);
    EXPECT_FALSE(PrefInfo::IsLevelPassed(LevelManager::kGuestLevel, R::RoridAdove));
    EXPECT_FALSE(PrefInfo::IsLevelPassed(1, R::RoridAdove));
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(2, R::RoridAdove));
    EXPECT_EQ(PrefInfo::GetCoin(), coinsBefore);
    // Without a host a loss plays the guest level again; a campaign level afterwards is no guest.
    gc().PlayGuest(guest);
    Run(2);
    gc().GameOver();
    // Covers the delay after the loss and the fresh start of the level, so it is playing again
    // when checked.
    Run(3);
    EXPECT_EQ(loseShown, 0);
    EXPECT_TRUE(gc().IsGuestLevel());
    EXPECT_TRUE(gc().isPlaying);
    Play(1, R::RoridAdove);
    EXPECT_FALSE(gc().IsGuestLevel());
    Win();
    EXPECT_TRUE(PrefInfo::IsLevelPassed(1, R::RoridAdove));
}

// A guest level with somewhere to go back to (the editor's test play) is left
// there; one without (a level code) is not, and the HUD goes home as usual.
TEST_F(GameFlow, LeavingAGuestLevelGoesWhereItCameFrom) {
    LevelFile guest;
    std::string error;
    ASSERT_TRUE(ParseLevel(kLevel, "guest", guest, error)) << error;
    int left = 0;
    std::vector<bool> ends;
    // The third argument is the way back. Having one is what makes LeaveGuest return true and call
    // it.
    gc().PlayGuest(guest, [&](bool won) { ends.push_back(won); }, [&] { ++left; });
    Run(2);
    EXPECT_TRUE(gc().LeaveGuest());
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(gc().LeaveGuest());  // once only
    // Waits to see that a level left this way does not report a win or a loss afterwards.
    Run(3);
    EXPECT_TRUE(ends.empty());
    gc().PlayGuest(guest);
    Run(2);
    EXPECT_FALSE(gc().LeaveGuest());
    EXPECT_EQ(left, 1);
}
