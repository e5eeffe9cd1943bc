#pragma once
// The two small challenge dialogs: the checkpoint shown when the player runs
// out of unlocked challenge levels, and the notice that a new block opened.
#include <string>

#include "engine/Components.h"
#include "ui/Panel.h"

class ChallengeModeCompletedCheckPointUI : public engine::ComponentT<ChallengeModeCompletedCheckPointUI, Panel> {
public:
    static ChallengeModeCompletedCheckPointUI* Instance;
    ~ChallengeModeCompletedCheckPointUI() override;
    void PostInit() override;

    std::string notiString = "COMPLETE LEVEL {0} NORMAL MODE TO UNLOCK NEW LEVEL OR UNLOCK NOW WITH ADS";
    engine::Label* notiText = nullptr;

    void Active() override;
    void OnBack() override { ButtonOk(); }
    void ButtonOk();
    void ButtonAds();
    void AdReward();

    static void Build(engine::Node& manager);
};

class ChallengeModeUnlockUI : public engine::ComponentT<ChallengeModeUnlockUI, Panel> {
public:
    static ChallengeModeUnlockUI* Instance;
    ~ChallengeModeUnlockUI() override;
    void PostInit() override;

    void OnBack() override { Button_Close(); }
    void Button_Ok();
    void Button_Close();
    void Button_PlayChallenge();

    static void Build(engine::Node& manager);
};
