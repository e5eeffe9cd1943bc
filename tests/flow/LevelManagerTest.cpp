/*
 * Checks where level counts come from, what start-up opens and how the furthest open level is
 * found. The counts test writes a scene.json into a temporary folder, points a fresh world's
 * assets at it and asks the level manager for its totals. The other tests work through stored
 * preferences, some written as raw keys, so they also pin the key format.
 */
#include <filesystem>
#include <fstream>

#include "FlowTestSupport.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"

namespace fs = std::filesystem;

TEST_F(FlowTest, LevelCountsComeFromTheSceneAndABadEntryKeepsTheDefaults) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-scene-" + std::to_string(::getpid()));
    // A missing totalLevels falls back to 275 and 70 silently, while a malformed one does so with
    // one error. The fallback covers the whole pair: [18, -1] yields 275, not 18.
    struct Case { const char* scene; int normal; int challenge; size_t errors; };
    const Case cases[] = {
        {R"({"totalLevels": [18, 8]})", 18, 8, 0},
        {R"({"pools": {}})", 275, 70, 0},
        {R"({"totalLevels": "many"})", 275, 70, 1},
        {R"({"totalLevels": [18, -1]})", 275, 70, 1},
        {R"({"totalLevels": [18, 2.5]})", 275, 70, 1},
        {"not json", 275, 70, 1},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "scene.json") << c.scene;
        engine::World w;
        // The root is set before the manager is added, so it can only read this case's file.
        w.GetAssets().SetRoot(dir);
        engine::LogCapture log;
        auto& lm = w.Root().AddChild("Levels").AddComponent<LevelManager>();
        EXPECT_EQ(lm.GetTotalLevel(GameMode::RoridAdove), c.normal) << c.scene;
        EXPECT_EQ(lm.GetTotalLevel(GameMode::Challenge), c.challenge) << c.scene;
        EXPECT_EQ(lm.GetTotalLevel(GameMode::ComingSoon), 0) << "a mode beyond the list has no levels";
        EXPECT_EQ(log.error.size(), c.errors) << c.scene;
    }
    fs::remove_all(dir);
}

TEST_F(FlowTest, StartUpOpensNormalLevelOneAndInitSeesRandomModeFromTheUnlockedTotal) {
    // 276 is one past the default count of 275 normal levels.
    PrefInfo::SetTotalUnlockedLevel(276, GameMode::RoridAdove);
    auto& lm = world.Root().AddChild("Levels").AddComponent<LevelManager>();
    auto& gc = world.Root().AddChild("Game").AddComponent<GameController>();
    EXPECT_EQ(gc.levelManager, &lm);
    EXPECT_TRUE(lm.isRandom);
    EXPECT_TRUE(gc.canClickChangePopup);
    EXPECT_FALSE(PrefInfo::IsLevelOpenned(1, GameMode::RoridAdove));
    // Level 1 is opened by the step, not by adding the components.
    world.Step();
    EXPECT_TRUE(PrefInfo::IsLevelOpenned(1, GameMode::RoridAdove));
    EXPECT_EQ(lm.GetMaxLevelCanPlay(GameMode::RoridAdove), 1);
}

// The furthest open level of a mode: gaps, the other mode, levels past the
// mode's count and values of the wrong kind do not count.
TEST_F(FlowTest, TheFurthestOpenLevelIsTheHighestOpenOneOfItsMode) {
    auto& lm = world.Root().AddChild("Levels").AddComponent<LevelManager>();
    auto& store = PrefInfo::Store();
    EXPECT_EQ(lm.GetMaxLevelCanPlay(GameMode::Challenge), 0);
    PrefInfo::PassLevel(1, GameMode::RoridAdove);
    PrefInfo::OpenLevel(7, GameMode::RoridAdove);  // a gap: opened by a skip or a purchase
    PrefInfo::OpenLevel(9, GameMode::Challenge);
    // None of these five may lift the result above 7: a level one past the count, a string value,
    // a 0, a number with a leading zero and a key with no number.
    store.SetInt("LOCK_" + std::to_string(lm.GetTotalLevel(GameMode::RoridAdove) + 1) + "_RoridAdove", 1);
    store.SetString("LOCK_12_RoridAdove", "1");
    store.SetInt("LOCK_11_RoridAdove", 0);
    store.SetInt("LOCK_010_RoridAdove", 1);
    store.SetInt("LOCK_x_RoridAdove", 1);
    EXPECT_EQ(lm.GetMaxLevelCanPlay(GameMode::RoridAdove), 7);
    EXPECT_EQ(lm.GetMaxLevelCanPlay(GameMode::Challenge), 9);
}
