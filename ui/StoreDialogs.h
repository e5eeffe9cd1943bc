#pragma once
// The stand-ins of the outside services on desktop: the test store's confirm
// dialog and the simulated rewarded advertisement with its countdown.
#include "engine/Components.h"
#include "ui/Panel.h"

// "TEST STORE": buy or cancel; nothing is charged.
class TestStoreUI : public engine::ComponentT<TestStoreUI, Panel> {
public:
    static TestStoreUI* Instance;
    ~TestStoreUI() override;
    void PostInit() override;
    void OnBack() override { Button_Cancel(); }
    void Ask(int packId, const std::string& price);
    void Button_Buy();
    void Button_Cancel();
    engine::Label* productText = nullptr;
    static void Build(engine::Node& manager);

private:
    void Answer(bool confirmed);
};

// The advertisement: a countdown; closing early earns nothing.
class RewardedAdUI : public engine::ComponentT<RewardedAdUI, Panel> {
public:
    static RewardedAdUI* Instance;
    ~RewardedAdUI() override;
    void PostInit() override { Instance = this; }
    void Update(float) override;
    void OnBack() override { Button_Close(); }
    void Button_Close();
    engine::Label* countdownText = nullptr;
    engine::Image* progressFill = nullptr;
    static void Build(engine::Node& manager);
};

// Opens and closes the advertisement panel as the advertisement comes and goes.
class RewardedAdWatcher : public engine::ComponentT<RewardedAdWatcher> {
public:
    void Update(float) override;
};

namespace ui {
// The play screen, the end screens and the coin shop.
void BuildPlayScreens(engine::Node& manager);
// Their pop-ups (bundle thanks, test store, advertisement).
void BuildPlayPopups(engine::Node& manager);
// The coin flights' own canvas, above every panel, and the advertisement watcher.
void BuildCoinEffects(engine::Node& root, int sortingOrder);
}  // namespace ui
