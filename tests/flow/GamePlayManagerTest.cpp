/*
 * Checks that a manager gathers the gameplay controllers under its child nodes, relays game events
 * to one of them and gives way to a newer manager. A recording controller stores each call as
 * text, so a single ordered list shows both which events arrived and in what sequence. That list
 * is read again at the end, to show that a manager with no controllers leaves the older
 * controllers alone.
 */
#include "FlowTestSupport.h"
#include "audio/SoundManager.h"
#include "flow/GameController.h"
#include "flow/GamePlayManager.h"
#include "gameplay/GameplayControllerAbstract.h"

namespace {
struct CountingController : engine::ComponentT<CountingController, GameplayControllerAbstract> {
    std::vector<std::string> calls;
    void Init() override { calls.push_back("Init"); }
    void OnPlay() override { calls.push_back("OnPlay"); }
    void Replay() override { calls.push_back("Replay"); }
    void OnBackHome() override { calls.push_back("OnBackHome"); }
    void Revive() override { calls.push_back("Revive"); }
    void OnPaused() override { calls.push_back("OnPaused"); }
    void OnUnPaused() override { calls.push_back("OnUnPaused"); }
    void SetupLevel(int level) override { calls.push_back("SetupLevel " + std::to_string(level)); }
};
}  // namespace

TEST_F(FlowTest, GamePlayManagerCollectsItsChildControllersAndRelaysToTheFirst) {
    auto& sound = world.Root().AddChild("Sound").AddComponent<SoundManager>();
    engine::Node& manager = world.Root().AddChild("GamePlayManager");
    auto& first = manager.AddChild("A").AddComponent<CountingController>();
    // A child without a controller must be passed over: three children give a list of 2.
    manager.AddChild("Empty");
    auto& second = manager.AddChild("B").AddComponent<CountingController>();
    auto& gpm = manager.AddComponent<GamePlayManager>();
    EXPECT_EQ(gpm.listGameplayController.size(), 2u);
    EXPECT_EQ(gpm.currentGameplayController, &first);
    gpm.OnPlay();
    gpm.OnPause();
    gpm.OnUnPause();
    gpm.Revive();
    gpm.Replay();
    gpm.SetupLevel(7);
    gpm.Clear();
    gpm.BackToHome();
    // The test never calls Init itself, yet it leads the list for both controllers. The final
    // Clear and BackToHome together leave two OnBackHome entries.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"Init", "OnPlay", "OnPaused", "OnUnPaused", "Revive", "Replay",
                                                     "SetupLevel 7", "OnBackHome", "OnBackHome"}));
    EXPECT_EQ(second.calls, std::vector<std::string>{"Init"});
    ASSERT_EQ(sound.musicFades.size(), 1u);
    EXPECT_FLOAT_EQ(sound.musicFades[0].volume, 0.9f);

    engine::LogCapture log;
    auto& newer = world.Root().AddChild("Other").AddComponent<GamePlayManager>();
    EXPECT_TRUE(log.HasError("GAMEPLAY MANAGER - 2 Instance"));
    EXPECT_EQ(GamePlayManager::Instance, &newer) << "the newest one takes over";
    newer.OnPlay();  // no controller: skipped
    // Still nine: Init plus the eight calls relayed above.
    EXPECT_EQ(first.calls.size(), 9u);
}
