#pragma once
// The home screen: where the game opens and every "home" button returns.
#include <functional>
#include <vector>
#include <string>

#include "engine/Animation.h"
#include "engine/Routine.h"
#include "ui/Panel.h"

class HomeUI : public engine::ComponentT<HomeUI, Panel> {
public:
    static HomeUI* Instance;
    ~HomeUI() override;
    void PostInit() override;
    void Active() override;
    // Escape on home asks whether to quit.
    void OnBack() override;

    void ReloadUI();
    void CheckNoti();
    void ShowAnim();

    void Button_PlayNow();
    void Button_SelectLevel();
    void Button_MyLevels();  // the levels the player makes
    void Button_Challenge();
    void Button_ShopSkin();
    void Button_Setting();
    void Button_NoAds();
    void Button_ComingSoon();

    engine::Node* buttonNoAds = nullptr;
    engine::Node* coinLabel = nullptr;
    engine::Node* notiChallengeObject = nullptr;
    std::string ModeChallangeLockMessage = "COMPLETE LEVEL {0} TO UNLOCK THIS MODE";
    std::string BUTTONCHALLENGETEXT = "LEVEL {0}/{1}";
    engine::Label* challengeText = nullptr;
    engine::Label* playLevelText = nullptr;  // "LEVEL N" under PLAY
    engine::SkeletonAnimation* animHome = nullptr;
    engine::Node* mascot = nullptr;
    // The character in the worn skin: its tail and body pieces, its head.
    std::vector<engine::Image*> mascotBody;
    engine::Image* mascotHead = nullptr;
    void WearSkin();
    float WaitSec = 0.2f;

    // The skin shop opens through this when it exists (else "Coming soon.").
    static std::function<void()> openSkinShop;
    // What "yes" on the quit question does (the window closes); unset where
    // the game cannot close itself (a browser tab), and then nothing is asked.
    static std::function<void()> quitGame;

    static void Build(engine::Node& manager);

private:
    engine::Routine ShowAnimIE();
};
