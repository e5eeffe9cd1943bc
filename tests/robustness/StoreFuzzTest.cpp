// A player's preference database with garbage in every key the game reads:
// values of the wrong type, numbers at the ends of the range, dates that are
// no dates, odd bytes. The game must start over it, play level 1 through the
// flow, show sane counts, record the win, and lose none of the other keys.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/LevelMap.h"
#include "engine/SqlitePreferenceStore.h"
#include "flow/DailyRewardController.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "tests/robustness/Fuzz.h"
#include "tests/support/Levels.h"

namespace fs = std::filesystem;
using robustness::Rng;

namespace {

enum class Kind { Int, Float, Text, Any };

// Remembers every key the game asks for, and as what.
class RecordingStore final : public engine::PreferenceStore {
public:
    std::map<std::string, Kind>* reads;
    explicit RecordingStore(std::map<std::string, Kind>* r) : reads(r) {}
    int GetInt(const std::string& k, int d) override { Note(k, Kind::Int); return mem_.GetInt(k, d); }
    float GetFloat(const std::string& k, float d) override { Note(k, Kind::Float); return mem_.GetFloat(k, d); }
    std::string GetString(const std::string& k, const std::string& d) override {
        Note(k, Kind::Text);
        return mem_.GetString(k, d);
    }
    void SetInt(const std::string& k, int v) override { mem_.SetInt(k, v); }
    void SetFloat(const std::string& k, float v) override { mem_.SetFloat(k, v); }
    void SetString(const std::string& k, const std::string& v) override { mem_.SetString(k, v); }
    bool HasKey(const std::string& k) override { Note(k, Kind::Any); return mem_.HasKey(k); }
    void DeleteKey(const std::string& k) override { mem_.DeleteKey(k); }
    void DeleteAll() override { mem_.DeleteAll(); }
    std::map<std::string, Value> All() override { return mem_.All(); }

private:
    void Note(const std::string& k, Kind kind) { reads->emplace(k, kind); }
    engine::MemoryPreferenceStore mem_;
};

// Every key in the database file, whatever its value's type.
std::set<std::string> RawKeys(const fs::path& file) {
    std::set<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM prefs", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return keys;
}

void StepSeconds(Game& game, double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) game.world.Step();
}

struct FlowRun {
    bool loaded = false;
    std::string outcome;
};

// Level 1 as a player plays it: home's play button, the recorded solution,
// the win screen's wait.
FlowRun PlayLevelOne(Game& game) {
    FlowRun run;
    game.gameController->SetUp(1, GameMode::RoridAdove);
    for (int i = 0; i < 600 && game.gameController->IsSettingUp(); ++i) game.world.Step();
    auto* map = game.levelManager->selectedLevelMap;
    if (!map) return run;
    run.loaded = true;
    for (int i = 0; i < 600 && game.controller->isMoving; ++i) game.world.Step();
    HeadlessPlayer player(game);
    for (const auto& step : static_cast<ZindleLevelMap*>(map)->hintData.allStep)
        player.Play(HeadlessPlayer::LetterOfDirection(step.Direction));
    run.outcome = player.Result().outcome;
    StepSeconds(game, 4);
    return run;
}

// What the HUD, the home screen and the daily gift show (their screens read
// these through the same calls), taken from the store as it stands.
struct Shown {
    int coins, gems, hints, undos, skips, hearts, extraLives, dailyIndex, dayClaim, rewardedCount;
    float iq, sensitivity, timeLeft;
    DateTime lastDie;
    std::string name, adsText;
};

Shown ReadWhatScreensShow() {
    Shown s{};
    s.coins = PrefInfo::GetCoin();
    s.gems = PrefInfo::ReadCount("GEM", 0);
    s.hints = PrefInfo::GetHint();
    s.undos = PrefInfo::GetUndo();
    s.skips = PrefInfo::GetSkip();
    s.hearts = PrefInfo::GetHeart();
    s.extraLives = PrefInfo::TotalExtraLife();
    s.dailyIndex = PrefInfo::CurrentDailyIndex();
    s.dayClaim = PrefInfo::GetDayClaim();
    s.rewardedCount = DailyRewardController::GetRewardedCount();
    s.iq = PrefInfo::GetIQ();
    s.sensitivity = PrefInfo::GetSensitivity();
    s.timeLeft = DailyRewardController::GetTimeLeft();
    s.lastDie = PrefInfo::GetLastDieTime();
    s.name = PrefInfo::GetName();
    s.adsText = DailyRewardController::GetAdsText();
    (void)PrefInfo::IsUsingAd();
    (void)PrefInfo::Complete7Day();
    (void)PrefInfo::TimeLastDayLogin();
    (void)PrefInfo::IsUnlimited();
    (void)PrefInfo::GetPlayTime(0);
    (void)PrefInfo::GetCurrentSkin(1);
    (void)PrefInfo::IsLevelHinted(1, GameMode::RoridAdove);
    (void)PrefInfo::GetLevelStats(1, GameMode::RoridAdove);
    (void)DailyRewardController::DidGetReward();
    (void)DailyRewardController::CanViewAds();
    (void)DailyRewardController::IsGetRewardToday();
    return s;
}

std::map<std::string, Kind> KeysTheGameReads() {
    std::map<std::string, Kind> reads;
    GameOptions o = testing_support::TestGameOptions();
    o.prepareWorld = [&](engine::World& w) { w.SetPrefs(std::make_unique<RecordingStore>(&reads)); };
    Game game(o);
    const FlowRun run = PlayLevelOne(game);
    EXPECT_EQ(run.outcome, "won") << "level 1's solution on a fresh store";
    ReadWhatScreensShow();
    return reads;
}

// Every write of the store is synced to disk; a memory-backed folder keeps the suite fast.
fs::path ScratchRoot() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("wriggle_qa_store_" + std::to_string(::getpid()));
}

fs::path FreshFolder(const std::string& name) {
    const fs::path dir = ScratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Writes one raw value of any SQLite type, bypassing the store's typed setters.
void PutRaw(sqlite3* db, const std::string& key, const std::function<void(sqlite3_stmt*)>& bind) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    bind(s);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
}

void PutGarbage(sqlite3* db, const std::string& key, Kind kind, Rng& r) {
    static const std::vector<std::string> texts = {
        "garbage", "", "99999999999999999999", "-1", "1e9", "0x10", "31132026 256161", "ddMMyyyy HHmmss",
        "14032026 103000 extra", "\xFF\xFE\xC3(", std::string(70000, '7'), "NaN", "true"};
    switch (r.Below(kind == Kind::Int ? 9 : 8)) {
        case 0: case 1: {  // a text where a number is expected, or a text of no use
            const std::string t = r.Pick(texts);
            PutRaw(db, key, [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 2, t.c_str(), int(t.size()), SQLITE_TRANSIENT); });
            break;
        }
        case 2: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, INT_MAX); }); break;
        case 3: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, INT_MIN); }); break;
        case 4: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, 1LL << 40); }); break;
        case 5: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, std::nan("")); }); break;
        case 6: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, 1e300); }); break;
        case 7: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_null(s, 2); }); break;
        default: PutRaw(db, key, [](sqlite3_stmt* s) { sqlite3_bind_blob(s, 2, "\x00\xFF", 2, SQLITE_TRANSIENT); }); break;
    }
}

}  // namespace

TEST(StoreFuzz, GarbageInEveryKeyTheGameReads) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    const auto reads = KeysTheGameReads();
    ASSERT_GT(reads.size(), 15u) << "the game reads its progress, boosters and settings";
    // Keys of the player the game does not read: they must come through untouched.
    const std::map<std::string, engine::PreferenceStore::Value> keep = {
        {"qa_keep_int", 41}, {"qa_keep_text", std::string("left alone")}, {"qa_keep_float", 2.5f}};

    for (uint64_t seed = 0; seed < 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path dir = FreshFolder("seed" + std::to_string(seed));
        {
            engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
            for (const auto& [k, v] : keep)
                std::visit([&, k = k](auto x) {
                    using T = decltype(x);
                    if constexpr (std::is_same_v<T, int>) store.SetInt(k, x);
                    else if constexpr (std::is_same_v<T, float>) store.SetFloat(k, x);
                    else store.SetString(k, x);
                }, v);
        }
        std::set<std::string> before;
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(engine::SqlitePreferenceStore::FileIn(dir).c_str(), &db), SQLITE_OK);
            Rng r(seed);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (const auto& [key, kind] : reads) {
                PutGarbage(db, key, kind, r);
                before.insert(key);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        for (const auto& [k, v] : keep) before.insert(k);

        Shown shown{};
        bool passed = false, nextOpen = false;
        {
            GameOptions o = testing_support::TestGameOptions();
            o.dataFolder = dir;
            Game game(o);
            const FlowRun run = PlayLevelOne(game);
            EXPECT_TRUE(run.loaded) << "level 1 did not load";
            EXPECT_EQ(run.outcome, "won");
            shown = ReadWhatScreensShow();
            passed = PrefInfo::IsLevelPassed(1, GameMode::RoridAdove);
            nextOpen = PrefInfo::IsLevelOpenned(2, GameMode::RoridAdove);
        }
        // What the player sees of the store.
        const std::pair<const char*, int> counts[] = {
            {"coins", shown.coins},       {"gems", shown.gems},          {"hints", shown.hints},
            {"undos", shown.undos},       {"skips", shown.skips},        {"hearts", shown.hearts},
            {"extra lives", shown.extraLives}, {"daily index", shown.dailyIndex}, {"day claimed", shown.dayClaim},
            {"daily rewards", shown.rewardedCount}};
        for (const auto& [what, count] : counts) EXPECT_GE(count, 0) << what << " shown below zero";
        for (float f : {shown.iq, shown.sensitivity, shown.timeLeft}) EXPECT_TRUE(std::isfinite(f)) << f;
        EXPECT_TRUE(shown.lastDie.IsValid());
        EXPECT_LT(shown.name.size(), 1000u);
        EXPECT_TRUE(passed) << "the win was not recorded";
        EXPECT_TRUE(nextOpen) << "the next level did not open";

        engine::SqlitePreferenceStore after(engine::SqlitePreferenceStore::FileIn(dir));
        EXPECT_TRUE(after.Persistent());
        EXPECT_TRUE(after.MovedAside().empty()) << "odd values are no reason to drop the whole store";
        const auto all = after.All();
        const auto raw = RawKeys(engine::SqlitePreferenceStore::FileIn(dir));
        for (const auto& k : before) EXPECT_TRUE(raw.count(k)) << "lost key " << k;
        for (const auto& [k, v] : keep) {
            ASSERT_TRUE(all.count(k)) << k;
            EXPECT_EQ(all.at(k), v) << k;
        }
    }
    fs::remove_all(ScratchRoot());
    FlowScreens::Reset();
}

// The seven-day gift index stays inside the gift table whatever is stored.
TEST(StoreFuzz, TheDailyGiftIndexStaysInTheTable) {
    robustness::QuietLog quiet;
    engine::World world;  // an in-memory store
    for (int stored : {INT_MIN, -1, 0, 3, 6, 7, 1000, INT_MAX}) {
        PrefInfo::Store().SetInt(PrefInfo::CurrentDailyIndexStr, stored);
        const int index = PrefInfo::CurrentDailyIndex();
        EXPECT_TRUE(index >= 0 && index <= 6) << stored << " read as " << index;
        PrefInfo::SetCurrentDailyGiftIndex();  // the gift of that day is claimed
        const int next = PrefInfo::CurrentDailyIndex();
        EXPECT_EQ(next, index == 6 ? 0 : index + 1) << stored;
    }
}

// Raw values another program may have left: numbers beyond what the game
// stores read as absent (the caller's default), never as their low bits.
TEST(StoreFuzz, NumbersBeyondTheStoredTypesReadAsTheDefault) {
    const fs::path dir = FreshFolder("wide");
    const fs::path file = engine::SqlitePreferenceStore::FileIn(dir);
    { engine::SqlitePreferenceStore create(file); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    PutRaw(db, "Coin", [](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, (1LL << 32) + 30); });
    PutRaw(db, "Hint", [](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, -(1LL << 40)); });
    PutRaw(db, "IQ", [](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, 1e300); });
    PutRaw(db, "Undo", [](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, INT_MAX); });
    sqlite3_close(db);
    engine::SqlitePreferenceStore store(file);
    EXPECT_EQ(store.GetInt("Coin", -1), -1) << "2^32 + 30 is no balance of 30";
    EXPECT_EQ(store.GetInt("Hint", -1), -1);
    EXPECT_EQ(store.GetFloat("IQ", 85.f), 85.f);
    EXPECT_EQ(store.GetInt("Undo", -1), INT_MAX) << "the largest int is still an int";
    EXPECT_FALSE(store.All().count("Coin"));
    fs::remove_all(dir);
}

// A database file that is no database (a torn copy, another program's file):
// the game starts on a fresh store, plays, and keeps the damaged file aside.
TEST(StoreFuzz, ADamagedDatabaseFileIsSetAsideAndTheGamePlays) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    for (uint64_t seed = 0; seed < 3; ++seed) {
        const fs::path dir = FreshFolder("damaged" + std::to_string(seed));
        Rng r(seed);
        std::string bytes = seed == 0 ? std::string("SQLite format 3") + std::string(1, '\0') : std::string();
        for (int i = 0; i < 5000; ++i) bytes += char(r.Below(256));
        std::ofstream(engine::SqlitePreferenceStore::FileIn(dir), std::ios::binary) << bytes;
        {
            GameOptions o = testing_support::TestGameOptions();
            o.dataFolder = dir;
            Game game(o);
            EXPECT_EQ(PlayLevelOne(game).outcome, "won") << "seed " << seed;
            EXPECT_TRUE(PrefInfo::IsLevelOpenned(2, GameMode::RoridAdove)) << "seed " << seed;
        }
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != engine::SqlitePreferenceStore::FILE_NAME &&
                e.path().filename().string().rfind(engine::SqlitePreferenceStore::FILE_NAME, 0) == 0 &&
                robustness::ReadText(e.path()) == bytes)
                ++aside;
        EXPECT_EQ(aside, 1) << "seed " << seed << ": the damaged file is kept once, untouched";
    }
    fs::remove_all(ScratchRoot());
    FlowScreens::Reset();
}

// Counters and balances at the top of the range stay there through a start
// and a win: they never wrap round to a negative count.
TEST(StoreFuzz, CountsAtTheLimitDoNotWrap) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    const auto reads = KeysTheGameReads();
    const fs::path dir = FreshFolder("limit");
    {
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
        for (const auto& [k, kind] : reads)
            if (kind == Kind::Int) store.SetInt(k, INT_MAX);
    }
    GameOptions o = testing_support::TestGameOptions();
    o.dataFolder = dir;
    {
        Game game(o);
        EXPECT_EQ(PlayLevelOne(game).outcome, "won");
    }
    engine::SqlitePreferenceStore after(engine::SqlitePreferenceStore::FileIn(dir));
    for (const auto& [k, v] : after.All())
        if (const int* i = std::get_if<int>(&v)) {
            EXPECT_GE(*i, 0) << k << " wrapped";
        }
    fs::remove_all(dir);
    FlowScreens::Reset();
}

// A count stored below zero (a damaged or edited store) would show as a
// negative balance or booster stock, and the daily gift's index as no day.
TEST(StoreFuzz, CountsStoredBelowZeroReadAsZero) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    const auto reads = KeysTheGameReads();
    const fs::path dir = FreshFolder("negative");
    {
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
        for (const auto& [k, kind] : reads)
            if (kind == Kind::Int) store.SetInt(k, INT_MIN);
    }
    GameOptions o = testing_support::TestGameOptions();
    o.dataFolder = dir;
    {
        Game game(o);
        EXPECT_EQ(PlayLevelOne(game).outcome, "won");
        const Shown shown = ReadWhatScreensShow();
        for (int count : {shown.coins, shown.gems, shown.hints, shown.undos, shown.skips, shown.hearts,
                          shown.extraLives, shown.dailyIndex, shown.dayClaim, shown.rewardedCount})
            EXPECT_GE(count, 0);
        // A grant counts from zero, not from the damaged value.
        PrefInfo::AddHint(2);
        EXPECT_EQ(PrefInfo::GetHint(), 2);
        PrefInfo::AddCoin(30);
        EXPECT_EQ(PrefInfo::GetCoin(), 30);
    }
    // Reading leaves the stored values alone.
    EXPECT_EQ(engine::SqlitePreferenceStore(engine::SqlitePreferenceStore::FileIn(dir)).GetInt("Undo", 0), INT_MIN);
    fs::remove_all(dir);
    FlowScreens::Reset();
}

// Remote settings files with garbage for every remote key (and files that are
// no settings at all): the game applies what it can, plays, and keeps the
// player's other keys.
TEST(StoreFuzz, GarbageRemoteSettings) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    const std::vector<std::string> keys = {"AdSetting_time_iap", "AdSetting_time_reward", "AdSetting_time_normal",
                                           "AdSetting_play", "AdSetting_level", "level_show_rate", "lv_ab",
                                           "OpenAd", "CMP_RESET_GAME "};
    const std::vector<std::string> values = {"\"abc\"", "\"\"", "\"99999999999999999999\"", "\"-5\"", "\" 7 \"",
                                             "\"1e3\"", "12", "-2147483649", "1e300", "null", "true",
                                             "[1, 2]", "{\"a\": {\"b\": []}}", "\"\\u0000\"", "\"7\""};
    for (uint64_t seed = 0; seed < 5; ++seed) {
        const fs::path dir = FreshFolder("remote" + std::to_string(seed));
        Rng r(seed);
        std::string text;
        if (seed == 3) text = "[\"not\", \"an object\"]";
        else if (seed == 4) text = std::string(3000, '{');
        else {
            text = "{";
            for (size_t i = 0; i < keys.size(); ++i)
                text += (i ? ", \"" : "\"") + keys[i] + "\": " + r.Pick(values);
            text += "}";
        }
        std::ofstream(dir / "remote_config.json") << text;
        { engine::SqlitePreferenceStore(engine::SqlitePreferenceStore::FileIn(dir)).SetString("qa_keep", "mine"); }
        {
            GameOptions o = testing_support::TestGameOptions();
            o.dataFolder = dir;
            Game game(o);
            StepSeconds(game, 8);  // the settings are fetched and applied after start-up
            EXPECT_EQ(PlayLevelOne(game).outcome, "won") << text;
        }
        engine::SqlitePreferenceStore after(engine::SqlitePreferenceStore::FileIn(dir));
        EXPECT_EQ(after.GetString("qa_keep", ""), "mine") << text;
        EXPECT_TRUE(after.MovedAside().empty());
    }
    fs::remove_all(ScratchRoot());
    FlowScreens::Reset();
}
