#pragma once
// The win screen: the level's coins fly into the counter, a pointer swings
// over the x2..x5 segments and the bonus advertisement pays the base times
// the segment it stops on, the hint bar fills one step; next or home.
// Every coin is stored the moment it is earned; the flights only show them.
#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Routine.h"
#include "ui/AdsButton.h"
#include "ui/Panel.h"
#include "ui/LabelCoin.h"
#include "ui/ProgressBar.h"
#include "ui/RewardPointer.h"

class WinUI : public engine::ComponentT<WinUI, Panel> {
public:
    static WinUI* Instance;
    static constexpr const char* PLUS = "+";
    static constexpr const char* COIN = " <size=110><sprite=0>";
    ~WinUI() override;
    void PostInit() override;
    void Active() override;
    // Fills the hint bar one step (inside the win's store transaction).
    void GainHintBar();
    void Deactive() override;
    void OnApplicationPause(bool) override { didClickNext = false; }
    void OnApplicationFocus(bool) override { didClickNext = false; }
    void OnBack() override { Button_Home(); }

    engine::Label* rewardText = nullptr;
    engine::Animator* rewardTextAnimator = nullptr;
    AdsButton* adRewardButton = nullptr;
    RewardPointer* rewardPointer = nullptr;
    engine::Node* buttonNoAds = nullptr;
    engine::Node* BackgroundObject = nullptr;
    engine::Label* levelText = nullptr;
    engine::Node* rays = nullptr;
    engine::Button* nextButton = nullptr;  // the keyboard's first focus
    HintProgress* hintProgress = nullptr;
    UIProgressComponent* progressUI = nullptr;
    // The hint booster the gift's hint flies into, and its count.
    engine::Node* hintBooster = nullptr;
    engine::Label* hintBoosterCount = nullptr;
    bool didClickNext = false;
    bool activeDone = false;

    void ReloadUI();
    void Button_Next();
    void Button_Home();
    void Button_Ad();
    // The removal of advertisements is sold in the coin shop.
    void Button_NoAds() { if (LabelCoin::onPlus) LabelCoin::onPlus(); }
    // A win whose screen never came (the player replayed first) shows its coins.
    static void ReleaseHeldCoins();
    void Button_GiftBox();
    void Ads_Reward();
    void RewardAction() {}
    void RewardAction1() {}
    engine::Routine ActiveIE();

    // Asked when next is pressed on the level "level_show_rate" (default 4)
    // by a player who has not rated.
    static bool ShouldAskReview(int level);

    static void Build(engine::Node& manager);

private:
    int held_ = 0;  // the level's coins the counter still waits for
    float hintBarBefore_ = -1;  // the bar before the stored step of this win; -1: no step
};

class LoseUI : public engine::ComponentT<LoseUI, Panel> {
public:
    static LoseUI* Instance;
    ~LoseUI() override;
    void PostInit() override;
    void Active() override;
    void Deactive() override;
    void OnApplicationPause(bool) override { didClickNext = false; }
    void OnApplicationFocus(bool) override { didClickNext = false; }
    void OnBack() override { Button_Home(); }

    engine::Node* buttonNoAds = nullptr;
    AdsButton* adsRewardButton = nullptr;
    bool didClickNext = false;
    engine::Node* BackgroundObject = nullptr;
    // Back from the coin shop: the same visit, so the hint advertisement stays spent.
    bool returning = false;
    engine::Button* replayButton = nullptr;  // the keyboard's first focus

    void ReloadUI();
    void Button_Replay();
    void Button_Home();
    void Button_Ads();
    // The removal of advertisements is sold in the coin shop.
    void Button_NoAds() { if (LabelCoin::onPlus) LabelCoin::onPlus(); }
    void Ads_Reward();

    static void Build(engine::Node& manager);
};

// Thanks the player after the bundle purchase.
class BundleRewardUI : public engine::ComponentT<BundleRewardUI, Panel> {
public:
    static BundleRewardUI* Instance;
    ~BundleRewardUI() override;
    void PostInit() override { Instance = this; }
    void Button_Ok();
    static void Build(engine::Node& manager);
};
