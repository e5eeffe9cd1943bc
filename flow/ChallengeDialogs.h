#pragma once
// The two small challenge dialogs: what their buttons do. Their look comes
// with the screens; until then they are plain shown/hidden scene objects.
#include <string>

#include "engine/Components.h"
#include "engine/Node.h"

// Shown when the player runs out of unlocked challenge levels.
class ChallengeModeCompletedCheckPointUI : public engine::ComponentT<ChallengeModeCompletedCheckPointUI> {
public:
    static ChallengeModeCompletedCheckPointUI* Instance;
    void Awake() override;
    ~ChallengeModeCompletedCheckPointUI() override;

    std::string notiString = "COMPLETE LEVEL {0} NORMAL MODE TO UNLOCK NEW LEVEL OR UNLOCK NOW WITH ADS";
    engine::Label* notiText = nullptr;

    void Active();
    void Deactive();
    bool IsShown() const { return nodePtr() && node().ActiveSelf(); }
    void ButtonOk();
    void ButtonAds();
    void AdReward();
};

// Tells the player a block of challenge levels has opened.
class ChallengeModeUnlockUI : public engine::ComponentT<ChallengeModeUnlockUI> {
public:
    static ChallengeModeUnlockUI* Instance;
    void Awake() override;
    ~ChallengeModeUnlockUI() override;

    void Active();
    void Deactive();
    bool IsShown() const { return nodePtr() && node().ActiveSelf(); }
    void Button_Ok();
    void Button_Close();
    void Button_PlayChallenge();
};
