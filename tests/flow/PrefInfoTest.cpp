/*
 * Checks the stored player data: defaults, level states, boosters, coins, lives, dates and the
 * text formats around them. Most tests write through PrefInfo or straight into the store, then
 * read back through PrefInfo, so they fix both the key names and the fallback for bad values.
 * Change notices are counted by small callbacks, and logged errors by a log capture opened just
 * before the reads of interest. The last test repeats the bad-value checks on the SQLite store, in
 * a folder of its own.
 */
#include <climits>
#include <filesystem>

#include "engine/SqlitePreferenceStore.h"

#include "FlowTestSupport.h"
#include "flow/Converter.h"
#include "flow/GameDataManger.h"

using R = GameMode;

TEST_F(FlowTest, FreshInstallReadsItsDefaults) {
    EXPECT_EQ(PrefInfo::GetHint(), 1);
    EXPECT_EQ(PrefInfo::GetUndo(), 10);
    EXPECT_EQ(PrefInfo::GetSkip(), 0);
    EXPECT_TRUE(PrefInfo::IsUsingAd());
    // The unlocked total and the state of a level are separate values: the total reads 1 while
    // level 1 is still closed.
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 1);
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::Challenge), 1);
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(1, R::RoridAdove));
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(1, R::Challenge));
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 0);
    EXPECT_FALSE(PrefInfo::IsNotiChallenge());
    EXPECT_EQ(PrefInfo::GetLevelStats(1, R::RoridAdove), "01");
    EXPECT_EQ(PrefInfo::GetLevelStats(2, R::RoridAdove), "00");
    EXPECT_TRUE(PrefInfo::IsUnlocked(0, 0));
    EXPECT_FALSE(PrefInfo::IsUnlocked(1, 0));
    EXPECT_TRUE(PrefInfo::GetItemStatus(0));
    EXPECT_FALSE(PrefInfo::GetItemStatus(3));
    EXPECT_FLOAT_EQ(PrefInfo::GetIQ(), 85.f);
    EXPECT_EQ(PrefInfo::GetName(), "You");
    EXPECT_FLOAT_EQ(PrefInfo::GetSensitivity(), 0.5f);
    EXPECT_EQ(PrefInfo::GetHeart(), 5);
    EXPECT_TRUE(PrefInfo::IsNewGame());
    EXPECT_EQ(PrefInfo::GetLastDieTime(), now);
    EXPECT_TRUE(store().All().empty()) << "reading defaults writes nothing";
}

// No entry means closed, 1 means open and 2 means passed. A passed level also counts as open, so
// level 3 of Challenge answers true to both questions, while the same number in the other mode
// stays closed.
TEST_F(FlowTest, LevelStatesAreThreeValuedAndKeyedByModeName) {
    PrefInfo::OpenLevel(12, R::RoridAdove);
    PrefInfo::PassLevel(3, R::Challenge);
    EXPECT_EQ(store().GetInt("LOCK_12_RoridAdove"), 1);
    EXPECT_EQ(store().GetInt("LOCK_3_Challenge"), 2);
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(12, R::RoridAdove));
    EXPECT_FALSE(PrefInfo::IsLevelPassed(12, R::RoridAdove));
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(3, R::Challenge));
    EXPECT_TRUE(PrefInfo::IsLevelPassed(3, R::Challenge));
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(3, R::RoridAdove));
    PrefInfo::SetLevelHinted(4, R::Challenge);
    // The hint key ends in a number for the mode, unlike the LOCK keys, which carry its name.
    EXPECT_EQ(store().GetInt("Hint_4_1"), 1);
}

TEST_F(FlowTest, BoosterAdditionsRefuseGoingNegativeAndNotifyOnlyOnChange) {
    int hints = 0, undos = 0, skips = 0;
    PrefInfo::onHintChanged += [&] { ++hints; };
    PrefInfo::onUndoChanged += [&] { ++undos; };
    PrefInfo::onSkipChanged += [&] { ++skips; };
    struct Case { void (*add)(int); int (*get)(); int delta; int expected; int* counter; int raised; };
    // The rows run in order on the same store, so the second depends on the first having spent the
    // only hint. A refused change is dropped whole: 10 undos minus 11 stays at 10 rather than
    // stopping at 0.
    const Case cases[] = {
        {PrefInfo::AddHint, PrefInfo::GetHint, -1, 0, &hints, 1},   // one hint left: spent
        {PrefInfo::AddHint, PrefInfo::GetHint, -1, 0, &hints, 0},   // none left: refused
        {PrefInfo::AddUndo, PrefInfo::GetUndo, -11, 10, &undos, 0},
        {PrefInfo::AddUndo, PrefInfo::GetUndo, 5, 15, &undos, 1},
        {PrefInfo::AddSkip, PrefInfo::GetSkip, 2, 2, &skips, 1},
    };
    for (const auto& c : cases) {
        // The counters keep growing across rows, so only the difference belongs to this row.
        const int before = *c.counter;
        c.add(c.delta);
        EXPECT_EQ(c.get(), c.expected);
        EXPECT_EQ(*c.counter - before, c.raised);
    }
    PrefInfo::SetHint(7);
    EXPECT_EQ(hints, 1) << "Set raises nothing";
}

TEST_F(FlowTest, LargeGrantsSaturateInsteadOfWrapping) {
    // One below the limit, so adding 10 would overflow an int; the sum must stop at INT_MAX.
    PrefInfo::SetHint(INT_MAX - 1);
    PrefInfo::AddHint(10);
    EXPECT_EQ(PrefInfo::GetHint(), INT_MAX);
    PrefInfo::SetCoin(INT_MAX - 5);
    int coinNotes = 0;
    PrefInfo::onCoinChange += [&] { ++coinNotes; };
    PrefInfo::AddCoin(INT_MAX);
    EXPECT_EQ(PrefInfo::GetCoin(), INT_MAX);
    // A (damaged) balance near the bottom never wraps round to a fortune; a
    // negative count reads as none.
    PrefInfo::SetCoin(INT_MIN + 1);
    // INT_MIN + 1 minus 100 would pass the lower limit, where a wrapped result would be a huge
    // positive balance.
    PrefInfo::AddCoin(-100);
    EXPECT_EQ(PrefInfo::GetCoin(), 0);
    EXPECT_LE(store().GetInt("Coin", 0), 0);
    // Three coin writes follow the subscription: AddCoin, SetCoin, AddCoin. The first SetCoin came
    // before it and is not counted.
    EXPECT_EQ(coinNotes, 3);
    store().SetInt("OPEN_COUNT", INT_MAX);
    PrefInfo::CountGameOpen();
    EXPECT_EQ(PrefInfo::GetOpenCount(), INT_MAX);
    // The ad counter is stored under the given name with AD appended, and ViewAd returns the count
    // after the view.
    store().SetInt("skin_3AD", INT_MAX);
    EXPECT_EQ(PrefInfo::ViewAd("skin_3"), INT_MAX);
}

TEST_F(FlowTest, StartUpRaisesTheThreeBoosterNoticesButNotCoins) {
    int raised = 0, coins = 0;
    PrefInfo::onHintChanged += [&] { ++raised; };
    PrefInfo::onUndoChanged += [&] { ++raised; };
    PrefInfo::onSkipChanged += [&] { ++raised; };
    PrefInfo::onCoinChange += [&] { ++coins; };
    // The callbacks are attached before the component exists, so no start-up notice can be missed.
    world.Root().AddChild("Prefs").AddComponent<PrefInfo>();
    world.Step();
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(coins, 0);
}

TEST_F(FlowTest, SevenDailyGiftsCloseTheCycle) {
    // Seven advances bring the index back to 0, but the claim count stays at 7 and does not wrap
    // with it.
    for (int i = 0; i < 7; ++i) PrefInfo::SetCurrentDailyGiftIndex();
    EXPECT_EQ(PrefInfo::CurrentDailyIndex(), 0);
    EXPECT_TRUE(PrefInfo::Complete7Day());
    EXPECT_EQ(PrefInfo::GetDayClaim(), 7);
}

TEST_F(FlowTest, LivesHonourUnlimitedAndNeverReadNegative) {
    PrefInfo::SetHeart(-3);
    EXPECT_EQ(PrefInfo::GetHeart(), 0);
    PrefInfo::SetUnlimited(true);
    PrefInfo::SetTotalExtraLife(8);
    // With unlimited on, the extra-life total is what is read: 8, with the earlier -3 not taken
    // off, which would give 5.
    EXPECT_EQ(PrefInfo::GetHeart(), 8);
}

TEST_F(FlowTest, LastDieTimeRoundTripsAndAnUnreadableOneReadsAsNow) {
    const DateTime died{2025, 12, 31, 23, 59, 58};
    PrefInfo::SetLastDieTime(died);
    EXPECT_EQ(PrefInfo::GetLastDieTime(), died);
    // 2025-02-30 has the right shape but names no real day, so the reader has to check the
    // calendar and not just the digits.
    for (const char* bad : {"31/12/2025 11:59:58 PM", "", "2025-02-30T10:00:00", "garbage"}) {
        store().SetString("LastDieTime", bad);
        engine::LogCapture log;
        EXPECT_EQ(PrefInfo::GetLastDieTime(), now) << bad;
        EXPECT_EQ(log.error.size(), 1u) << bad;
    }
}

TEST_F(FlowTest, AValueOfTheWrongTypeReadsAsTheDefaultWithAnErrorAndLosesNothingElse) {
    store().SetString("Hint", "lots");
    // Text that looks like a number is still the wrong type: "7" reads as the default 1.
    store().SetString("TotalUnlockedLevel_RoridAdove", "7");
    store().SetInt("PlayerName", 3);
    store().SetString("IQ", "high");
    store().SetInt("Undo", 4);
    engine::LogCapture log;
    EXPECT_EQ(PrefInfo::GetHint(), 1);
    EXPECT_EQ(PrefInfo::GetTotalUnlockedLevel(R::RoridAdove), 1);
    EXPECT_EQ(PrefInfo::GetName(), "You");
    EXPECT_FLOAT_EQ(PrefInfo::GetIQ(), 85.f);
    EXPECT_EQ(PrefInfo::GetUndo(), 4);
    // One error for each of the four mistyped values; the valid Undo adds none.
    EXPECT_EQ(log.error.size(), 4u);
    // Reading does not remove or repair a bad entry, so all five keys are still there.
    EXPECT_EQ(store().All().size(), 5u);
    // A value equal to the default is no fault.
    store().SetInt("Skip", 0);
    log.Clear();
    EXPECT_EQ(PrefInfo::GetSkip(), 0);
    EXPECT_TRUE(log.error.empty());
    // A bad counter is replaced, not wrapped, by the next grant.
    PrefInfo::AddHint(2);
    EXPECT_EQ(PrefInfo::GetHint(), 3);
}

TEST_F(FlowTest, ConverterFormats) {
    // The order is day, month, year, then hour, minute, second, so 4 March 2026 at 05:06:07
    // becomes 04032026 050607.
    EXPECT_EQ(Converter::DateToString({2026, 3, 4, 5, 6, 7}), "04032026 050607");
    // Extra spaces around or between the two parts are accepted, but the gap itself is required
    // and trailing characters are refused. A failure gives MinValue and no success message, so
    // callers can tell it from a parsed date.
    struct Case { const char* text; bool ok; DateTime expected; };
    const Case cases[] = {
        {"04032026 050607", true, {2026, 3, 4, 5, 6, 7}},
        {"  04032026   050607 ", true, {2026, 3, 4, 5, 6, 7}},
        {"garbage", false, {}},
        {"", false, {}},
        {"31022026 000000", false, {}},   // no such day
        {"04032026 250000", false, {}},   // no such hour
        {"04032026050607", false, {}},
        {"04032026 050607x", false, {}},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        EXPECT_EQ(Converter::StringToDate(c.text), c.ok ? c.expected : DateTime::MinValue()) << c.text;
        EXPECT_EQ(log.HasDebug("String to date success"), c.ok) << c.text;
    }
    EXPECT_EQ(Converter::ToLevelStringLog(7), "007");
    EXPECT_EQ(Converter::ToLevelStringLog(42), "042");
    EXPECT_EQ(Converter::ToLevelStringLog(275), "275");
    // The leftover seconds are dropped, not rounded: one second here and 59 in the last case leave
    // the minutes as they are.
    EXPECT_EQ(Converter::SecondToTimeString(86400 + 3600 + 60 + 1), "01d:01h:01m");
    EXPECT_EQ(Converter::SecondToTimeString(36000), "00d:10h:00m");
    EXPECT_EQ(Converter::SecondToTimeString(12 * 86400 + 23 * 3600 + 59 * 60 + 59), "12d:23h:59m");
}

TEST_F(FlowTest, DatesCountSecondsAcrossLeapYearsAndBack) {
    // The samples cover the earliest date, a leap day and the last second of a year; each must
    // survive the trip to seconds and back.
    for (DateTime t : {DateTime{1, 1, 1}, DateTime{2024, 2, 29, 12}, DateTime{2026, 12, 31, 23, 59, 59}}) {
        EXPECT_EQ(DateTime::FromTotalSeconds(t.TotalSeconds()), t);
    }
    EXPECT_EQ(DateTime::MinValue().TotalSeconds(), 0);
    // 2024 is a leap year, so 29 February lies between the two dates and they are two days apart,
    // not one.
    EXPECT_EQ((DateTime{2024, 3, 1}.TotalSeconds() - DateTime{2024, 2, 28}.TotalSeconds()) / 86400, 2);
}

TEST_F(FlowTest, GameDataMangerKeepsTheFirstInstance) {
    auto& first = world.Root().AddChild("Data").AddComponent<GameDataManger>();
    auto& second = world.Root().AddChild("Data2").AddComponent<GameDataManger>();
    EXPECT_EQ(GameDataManger::Instance, &first);
    // The later component loses here and its node is switched off, the reverse of GamePlayManager,
    // where the newest takes over.
    EXPECT_FALSE(second.node().ActiveSelf());
    EXPECT_EQ(first.coinReward(), 200);
    EXPECT_EQ(first.coinRandomSkin(), 4000);
}

TEST_F(FlowTest, OnTheRealStoreABadValueIsADefaultAndEveryOtherKeySurvives) {
    const auto dir = std::filesystem::temp_directory_path() / ("wriggle-prefinfo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // The inner scope destroys the world, and the store it owns, before the folder is deleted
        // below.
        engine::World w;
        w.SetPrefs(std::make_unique<engine::SqlitePreferenceStore>(engine::SqlitePreferenceStore::FileIn(dir)));
        w.Prefs().SetString("Hint", "lots");
        w.Prefs().SetString("LastDieTime", "Tuesday, 3 PM");
        // A fraction is not cut down to an integer: 2.5 reads as the default 0, not 2.
        w.Prefs().SetFloat("CHALLENGE_UNLOCK", 2.5f);
        PrefInfo::PassLevel(4, R::RoridAdove);
        engine::LogCapture log;
        EXPECT_EQ(PrefInfo::GetHint(), 1);
        EXPECT_EQ(PrefInfo::GetLastDieTime(), now);
        EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 0);
        EXPECT_TRUE(PrefInfo::IsLevelPassed(4, R::RoridAdove));
        EXPECT_EQ(log.error.size(), 3u);
        // The three bad entries plus the passed level 4, which PrefInfo wrote. The count of 4
        // shows that its static calls reach this world's store and that the failed reads deleted
        // nothing.
        EXPECT_EQ(w.Prefs().All().size(), 4u);
    }
    std::filesystem::remove_all(dir);
}
