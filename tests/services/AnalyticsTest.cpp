/*
 * Follows analytics events from request to sending, and remote settings from a JSON file into the
 * preferences. Log calls are recorded in requested at once and reach sent only after frames have
 * run, while revenue events go out within the call. Remote settings pass through three stages: a
 * fetch that ends on a later step, activation, and an apply step that writes valid values to the
 * store and has the ads rules reloaded. The fixture shares one world, one temporary folder and a
 * fixed clock, and a test calls Make before it uses the analytics pointer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/LevelMap.h"
#include "engine/History.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/Controller.h"
#include "flow/DateTime.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"

namespace fs = std::filesystem;

namespace {
// A remote-settings file the test writes as it likes.
struct RemoteFile {
    // The process id and the test name make the folder unique, so test programs running side by
    // side do not remove each other's files.
    fs::path dir = fs::temp_directory_path() / ("wriggle-remote-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoteFile() { fs::remove_all(dir); fs::create_directories(dir); }
    ~RemoteFile() { fs::remove_all(dir); }
    fs::path path() const { return dir / FileRemoteConfigService::FILE_NAME; }
    void Write(const std::string& text) const { std::ofstream(path()) << text; }
};

struct AnalyticsTest : ::testing::Test {
    engine::World world;
    RemoteFile remote;
    AnalyticsManager* analytics = nullptr;
    // The data folder must be set before Make, so that the manager finds the test's files there.
    // The fixed clock lets the time in the event log be compared exactly.
    AnalyticsTest() {
        world.App().dataFolder = remote.dir;
        DateTime::SetClock([] { return DateTime{2026, 5, 1, 8, 0, 0}; });
    }
    // The clock is set for the whole process, so the fixed one is taken away again before the next
    // test.
    ~AnalyticsTest() override { DateTime::SetClock({}); }
    // Kept out of the constructor so that a test can first write the remote file, fill the store
    // or add the ads component.
    void Make() { analytics = &world.Root().AddChild("Analytics").AddComponent<AnalyticsManager>(); }
    // Runs frames until `seconds` of game time have passed.
    void Run(double seconds) { world.StepFrames(int(seconds * 60 + 0.5)); }
    std::vector<std::string> SentNames() const {
        std::vector<std::string> names;
        for (auto& e : analytics->sent) names.push_back(e.name);
        return names;
    }
};
}  // namespace

TEST_F(AnalyticsTest, LevelNumbersHaveAtLeastThreeDigits) {
    // Three is a minimum width and not a limit: 7 is padded to 007, while 1000 keeps its four
    // digits.
    for (auto [n, text] : {std::pair{7, "007"}, {42, "042"}, {275, "275"}, {1000, "1000"}, {0, "000"}})
        EXPECT_EQ(AnalyticsManager::GetLevel(n), text);
}

TEST_F(AnalyticsTest, AnEventBeforeReadinessIsSentAboutFiveSecondsLater) {
    Make();
    analytics->LogEvent("LEVEL_WIN_", 5);
    EXPECT_EQ(analytics->requested, std::vector<std::string>{"LEVEL_WIN_005"});
    // Run(4.9) is 294 frames and Run(0.2) adds 12, so the event must leave between 4.9 and 5.1
    // seconds after the request.
    Run(4.9);
    EXPECT_TRUE(analytics->sent.empty());
    Run(0.2);
    EXPECT_EQ(SentNames(), std::vector<std::string>{"LEVEL_WIN_005"});
}

TEST_F(AnalyticsTest, OnceReadyAnEventIsSentAfterOneSecondAndLandsInTheEventLog) {
    Make();
    // Calling Init directly makes the manager ready without a frame, which shortens the wait from
    // about five seconds to one.
    analytics->Init();
    EXPECT_TRUE(analytics->isReady);
    EXPECT_EQ(analytics->dependencyStatus, "available");
    analytics->LogParam("SKIN_BUY_", 3, {"coins", 4000.0});
    Run(0.9);
    EXPECT_TRUE(analytics->sent.empty());
    Run(0.2);
    ASSERT_EQ(SentNames(), std::vector<std::string>{"SKIN_BUY_003"});
    std::ifstream in(remote.dir / LocalAnalyticsService::FILE_NAME);
    std::string line;
    // The first line is parsed by itself, so an event must be written as one complete JSON object
    // on one line.
    ASSERT_TRUE(std::getline(in, line));
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["name"], "SKIN_BUY_003");
    EXPECT_EQ(j["params"]["coins"], 4000.0);
    EXPECT_EQ(j["time"], "2026-05-01T08:00:00");
}

TEST_F(AnalyticsTest, CanLogFalseSendsAndLogsNothing) {
    Make();
    analytics->CanLog = false;
    engine::LogCapture log;
    analytics->LogEvent("SKIN_CLICK");
    analytics->LogEvent("LEVEL_", 3);
    analytics->LogParam("X", {"p", std::string("v")});
    analytics->LogLevel(4, 1);
    analytics->LogLevel(4);
    // Six seconds is longer than the wait before readiness, so an event that was merely delayed
    // would show up here.
    Run(6);
    EXPECT_TRUE(analytics->sent.empty());
    EXPECT_TRUE(log.debug.empty());
}

TEST_F(AnalyticsTest, RevenueEventsAreSentAtOnceButNotUnderTheDeveloperSwitch) {
    Make();
    analytics->CanLog = false;  // revenue does not depend on the switch
    ImpressionData impression{"unity", "reward_unit", "RewardedVideo", 0.0123};
    analytics->OnPaidEvent(&impression);
    AdValue paid{2500, "EUR"};
    analytics->OnPaidEvent(&paid);
    // OnPaidEvent has two pointer overloads, so a bare nullptr would be ambiguous; the cast picks
    // one. The null call adds nothing, which is why two events are expected after three calls.
    analytics->OnPaidEvent(static_cast<const ImpressionData*>(nullptr));
    ASSERT_EQ(analytics->sent.size(), 2u);
    const auto& mediated = analytics->sent[0].params;
    ASSERT_EQ(mediated.size(), 6u);
    EXPECT_EQ(mediated[0].Text(), "unity");
    EXPECT_EQ(mediated[1].Text(), "ironSource");
    EXPECT_EQ(mediated[3].Text(), "RewardedVideo");
    EXPECT_EQ(std::get<double>(mediated[4].value), double(0.0123f));
    EXPECT_EQ(mediated[5].Text(), "USD");
    const auto& open = analytics->sent[1].params;
    EXPECT_EQ(open[2].Text(), "open_ads");
    // The amount arrives in millionths: 2500 / 1000000 = 0.0025. It passes through a float, so the
    // expected value is widened from 0.0025f; the plain double 0.0025 would not be equal.
    EXPECT_EQ(std::get<double>(open[4].value), double(0.0025f));
    EXPECT_EQ(open[5].Text(), "EUR");

    // With this Controller in the world the same paid event is dropped, and the count stays at
    // two.
    world.Root().AddChild("App").AddComponent<Controller>(true, false);
    analytics->OnPaidEvent(&paid);
    EXPECT_EQ(analytics->sent.size(), 2u);
}

TEST_F(AnalyticsTest, RemoteValuesAreStoredByTheirRules) {
    // The blank at the end of the CMP_RESET_GAME key belongs to the key in the file, but the value
    // is stored under the name without it.
    remote.Write(R"({"AdSetting_time_iap": "30,20", "AdSetting_time_reward": "x9",
                    "AdSetting_time_normal": "", "AdSetting_play": "1,1,1,1,1",
                    "level_show_rate": " 6 ", "lv_ab": "easy", "OpenAd": 0,
                    "CMP_RESET_GAME ": "3,9", "unknown": "ignored"})");
    auto& store = world.Prefs();
    // Values are stored beforehand so that a skipped remote value can be told from one that was
    // overwritten or cleared.
    store.SetString("AdSetting_time_normal", "99");
    store.SetInt("LV_AB_1", 1);
    store.SetInt("AdSetting_time_reward", 20);
    auto& master = world.Root().AddChild("Ads").AddComponent<MasterControl>();
    Make();
    engine::LogCapture log;
    world.Step();  // start-up: the ads layer starts analytics, the manager fetches
    Run(0.2);
    ASSERT_TRUE(analytics->applied);
    EXPECT_EQ(analytics->result, FetchStatus::Success);
    EXPECT_EQ(store.GetString("AdSetting_time_iap"), "30,20");
    EXPECT_EQ(store.GetInt("AdSetting_time_reward"), 20) << "a bad number leaves the stored value";
    EXPECT_EQ(store.GetString("AdSetting_time_normal"), "99") << "an empty value leaves the stored value";
    EXPECT_EQ(store.GetString("AdSetting_play"), "1,1,1,1,1");
    EXPECT_EQ(store.GetInt("level_show_rate"), 6) << "keys after a bad number still apply";
    EXPECT_EQ(store.GetInt("LV_AB_1"), 1);
    EXPECT_EQ(store.GetInt("OpenAd", -1), 0) << "a JSON number is read as its text";
    EXPECT_EQ(store.GetString("CMP_RESET_GAME"), "3,9");
    EXPECT_FALSE(store.HasKey("unknown"));
    EXPECT_TRUE(log.HasDebug("level_show_rate:  6 "));
    ASSERT_EQ(log.error.size(), 1u) << "only the bad time reward is an error; lv_ab is skipped quietly";
    EXPECT_NE(log.error[0].find("AdSetting_time_reward"), std::string::npos);
    EXPECT_EQ(master.adsController.loadCount, 2) << "rules reloaded after the apply step";
    EXPECT_EQ(master.adsController.timeIap, (std::vector<int>{30, 20}));
    EXPECT_EQ(GDPRHandler::ResetLevels(), (std::vector<int>{3, 9}));
}

TEST_F(AnalyticsTest, ABadShowRateIsSkippedAndTheRestStillApplies) {
    // 6.5 is not a whole number and 99999999999 is above the int limit of 2147483647, so neither
    // key may appear in the store. The valid lv_ab between them still applies.
    remote.Write(R"({"level_show_rate": "6.5", "lv_ab": "2", "OpenAd": "99999999999"})");
    Make();
    world.Step();
    analytics->Init();
    engine::LogCapture log;
    Run(0.2);
    EXPECT_FALSE(world.Prefs().HasKey("level_show_rate"));
    EXPECT_EQ(world.Prefs().GetInt("LV_AB_1"), 2);
    EXPECT_EQ(Zindle_Configurable::LevelDesign, 2);
    // LevelDesign is static, so the 2 applied above is replaced by 1 before later tests run.
    Zindle_Configurable::LevelDesign = 1;
    EXPECT_FALSE(world.Prefs().HasKey("OpenAd")) << "out of range is no number";
    EXPECT_EQ(log.error.size(), 1u);
}

TEST_F(AnalyticsTest, AFailedFetchLeavesStoredValuesAndTheApplyStepWaiting) {
    // A null content means that no file is written. That failure leaves only a debug line, whereas
    // a file with unusable content also gives one error.
    struct Case { const char* what; const char* content; bool errorLine; };
    const Case cases[] = {{"missing file", nullptr, false}, {"not JSON", "{oops", true}, {"an array", "[1,2]", true}};
    for (const auto& c : cases) {
        engine::World w;
        // The folder name depends on process and test only, so this is the fixture's folder again;
        // the constructor empties it, and no case sees the file of the one before.
        RemoteFile file;
        w.App().dataFolder = file.dir;
        if (c.content) file.Write(c.content);
        w.Prefs().SetInt("level_show_rate", 9);
        auto& a = w.Root().AddChild("A").AddComponent<AnalyticsManager>();
        engine::LogCapture log;
        w.Step();
        a.Init();
        EXPECT_EQ(a.result, FetchStatus::Pending) << c.what;
        w.StepFrames(30);
        EXPECT_EQ(a.result, FetchStatus::Failure) << c.what;
        EXPECT_FALSE(a.check) << c.what;
        EXPECT_FALSE(a.applied) << c.what;
        EXPECT_TRUE(log.HasDebug("FAIL TO LOAD")) << c.what;
        EXPECT_EQ(log.error.size(), c.errorLine ? 1u : 0u) << c.what;
        EXPECT_EQ(w.Prefs().GetInt("level_show_rate"), 9) << c.what;
    }
}

TEST_F(AnalyticsTest, TheRemoteServiceHonoursTheCacheAgeAndActivation) {
    remote.Write(R"({"OpenAd": "1"})");
    FileRemoteConfigService service(remote.path());
    int answers = 0;
    service.FetchAsync(0, [&] { ++answers; });
    // A fetch that has to read the file does not answer inside the call; the status stays Pending
    // until the world steps.
    EXPECT_EQ(service.LastFetchStatus(), FetchStatus::Pending);
    world.Step();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(service.LastFetchStatus(), FetchStatus::Success);
    EXPECT_EQ(service.GetValue("OpenAd"), "") << "not active before activation";
    service.ActivateAsync();
    EXPECT_EQ(service.GetValue("OpenAd"), "1");

    remote.Write(R"({"OpenAd": "0"})");
    // This answer comes inside the call, with no step. The rewritten file is not read, so
    // activating again still gives 1, until a fetch with age 0 brings in the 0.
    service.FetchAsync(3600, [&] { ++answers; });  // cached values are fresh enough
    EXPECT_EQ(answers, 2);
    service.ActivateAsync();
    EXPECT_EQ(service.GetValue("OpenAd"), "1");
    service.FetchAsync(0, [&] { ++answers; });  // always fresh
    world.Step();
    service.ActivateAsync();
    EXPECT_EQ(service.GetValue("OpenAd"), "0");
}

TEST_F(AnalyticsTest, TheGameReadsTheRemoteSettingsFromTheFileItIsGiven) {
    // The name differs from FILE_NAME, so the settings can be found only through the path in the
    // options.
    const fs::path file = remote.dir / "elsewhere.json";
    std::ofstream(file) << R"({"level_show_rate": "7"})";
    GameOptions options;
    options.remoteConfig = file;
    Game game(options);
    game.world.StepFrames(5);
    EXPECT_TRUE(game.analytics->applied);
    EXPECT_EQ(game.world.Prefs().GetInt("level_show_rate"), 7);
}

// The records of events asked for and sent, kept for the trace, stay bounded
// over a long session and keep the newest.
TEST_F(AnalyticsTest, TheRecordsOfEventsStayBounded) {
    Make();
    for (int i = 0; i < 20000; ++i) analytics->LogEvent("LEVEL_", i);
    // Init was not called, so the events wait about five seconds; six are enough for them to go
    // out.
    Run(6);
    EXPECT_LE(analytics->requested.size(), engine::kHistoryCap);
    EXPECT_LE(analytics->sent.size(), engine::kHistoryCap);
    ASSERT_FALSE(analytics->sent.empty());
    EXPECT_EQ(analytics->requested.back(), "LEVEL_19999");
    EXPECT_EQ(analytics->sent.back().name, "LEVEL_19999");
}
