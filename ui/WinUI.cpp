/*
 * Builds and runs the win screen, the lose screen and the bundle thank-you pop-up. FlowScreens
 * opens the two end screens through callbacks set in PostInit. Coins are already stored when the
 * win screen opens: held_ counts those the coin counter still keeps back, and ActiveIE, Deactive
 * or ReleaseHeldCoins lets them go. The hint bar follows the same idea, as GainHintBar stores the
 * step and Active only animates it. didClickNext turns away further presses once a way out is
 * chosen, until the next Active.
 */
#include "ui/WinUI.h"

#include <string>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "ui/CoinAddEffectUI.h"
#include "ui/FocusNavigator.h"
#include "ui/HudArt.h"
#include "ui/LabelCoin.h"
#include "ui/Layout.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

WinUI* WinUI::Instance = nullptr;
LoseUI* LoseUI::Instance = nullptr;
BundleRewardUI* BundleRewardUI::Instance = nullptr;

namespace {
void Sfx(SFX s, float volume = 1) { if (auto* m = SoundManager::Instance) m->PlaySFX(s, volume); }
void LogEvent(const std::string& e) { if (auto* a = AnalyticsManager::Instance) a->LogEvent(e); }
void ShowRewarded(const std::string& placement, std::function<void(bool)> cb) {
    // Without a MasterControl the callback still runs, at once and with false, so a caller that
    // locked its buttons gets to unlock them.
    if (auto* m = MasterControl::Instance) m->ShowRewardedAd(std::move(cb), placement);
    else cb(false);
}
int Earned() { return GameController::Instance ? GameController::Instance->currentEarnedCoin : 0; }
engine::Vec3 CanvasPoint(engine::Node* n) { return n ? n->WorldPosition() : engine::Vec3{}; }
engine::Vec3 CoinTarget() {
    // The fallback is the spot where Build puts the coin label: 330 across, in a top bar at height
    // 850.
    return LabelCoin::Instance && LabelCoin::Instance->coinIconTrans ? LabelCoin::Instance->coinIconTrans->WorldPosition()
                                                                     : engine::Vec3{330, 850, 0};
}
void GoHome() {
    FlowScreens::Get().ShowHome();
    if (auto* s = SoundManager::Instance) s->FadeMusicVolume(0.9f, 0.5f);
}

// "+1" rising from a button and fading: a booster granted.
void PopText(engine::Node& layer, engine::Node* at, const std::string& text, engine::Vec3 offset = {0, 80, 0}) {
    // Each end screen owns one label named "AddEffect", and it is reused for every pop. Both
    // tweens are killed first, or the end of an earlier fade would hide the new text halfway.
    engine::Node* pop = layer.Find("AddEffect");
    if (!pop || !at) return;
    auto* label = pop->GetComponent<engine::Label>();
    engine::tween::Kill(pop);
    engine::tween::Kill(label);
    label->text = text;
    label->color.a = 255;
    // The button may sit deeper in the tree than the layer, so its place is converted to the
    // layer's local space before the offset is added.
    const engine::Vec3 from = layer.InverseTransformPoint(at->WorldPosition()) + offset;
    pop->SetLocalPosition(from);
    pop->SetActive(true);
    engine::tween::MoveLocal(*pop, from + engine::Vec3{0, 150, 0}, 0.9f).SetEase(engine::Ease::OutCubic);
    engine::tween::Fade(*label, 0, 0.9f).SetEase(engine::Ease::InQuad).OnComplete([pop] { pop->SetActive(false); });
}

// A wide button with an advertisement badge in its corner.
ui::ButtonParts AdButton(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                         const std::string& caption, std::function<void()> f, AdsButton*& out) {
    auto parts = ui::AddButton(parent, name, ui::art::kButtonOrange, pos, size, caption, 58, std::move(f));
    engine::Node& content = *parts.node->Find("Content");
    // The badge overhangs the corner. On a 620 wide button its centre is at 280 and its right edge
    // at 326, past the button's edge at 310.
    engine::Node& badge = ui::AddImage(content, "Ad", hud::art::kAdBadge, {size.x / 2 - 30, size.y / 2 - 20}, {92, 70}).node();
    // The grey face covers the whole button. Callers that add content afterwards must move "Spent"
    // to the end again, or their icons would show on top of it.
    engine::Node& grey = ui::AddImage(content, "Spent", ui::art::kButtonGrey, {0, 0}, size).node();
    ui::AddLabel(grey, "Caption", "CLAIMED", {0, 6}, {size.x * 0.8f, size.y * 0.5f}, 54);
    auto& ab = parts.node->AddComponent<AdsButton>();
    ab.thisButton = parts.button;
    // A claimed offer shows no advertisement badge (it overhangs the grey face).
    ab.listAvailableObj = {&badge};
    ab.listUnAvailableObj = {&grey};
    out = &ab;
    return parts;
}

engine::Node& Ribbon(engine::Node& body, const std::string& text, float y) {
    engine::Node& r = ui::AddRect(body, "Title", {0, y}, {760, 170});
    ui::AddImage(r, "Ribbon", ui::art::kTitleRibbon, {0, 0}, {760, 170});
    ui::AddLabel(r, "Shadow", text, {0, 8}, {640, 110}, 76, true, ui::kOutline);
    ui::AddLabel(r, "Text", text, {0, 14}, {640, 110}, 76);
    return r;
}
// The glow behind the reward: sixteen rays from the centre, as flat shapes
// (turned every frame; a turned picture of them cost a frame's budget).
engine::Node& AddRays(engine::Node& parent, engine::Vec2 pos, engine::Vec2 size) {
    // Each ray's two outer corners, on an 800 x 800 square with the centre at 400, 400 (y down).
    static constexpr float kCorners[16][4] = {
        {370, 0, 430, 0},     {370, 800, 430, 800}, {0, 370, 0, 430},     {800, 370, 800, 430},
        {95, 140, 140, 95},   {705, 660, 660, 705}, {660, 95, 705, 140},  {140, 705, 95, 660},
        {230, 20, 285, 2},    {570, 780, 515, 798}, {20, 570, 2, 515},    {780, 230, 798, 285},
        {515, 2, 570, 20},    {285, 798, 230, 780}, {2, 285, 20, 230},    {798, 515, 780, 570}};
    engine::Node& n = ui::AddRect(parent, "Rays", pos, size);
    auto& shapes = n.AddComponent<engine::UiShapes>();
    // Maps the 800 x 800 drawing, y down, to a unit square around the centre, y up: (400, 400)
    // becomes (0, 0) and (370, 0) becomes (-0.0375, 0.5).
    auto at = [](float x, float y) { return engine::Vec2{x / 800 - 0.5f, 0.5f - y / 800}; };
    for (const auto& c : kCorners) shapes.polygons.push_back({at(400, 400), at(c[0], c[1]), at(c[2], c[3])});
    shapes.color = {0xFF, 0xF4, 0xB8, uint8_t(0.35f * 255 + 0.5f)};
    return n;
}

}  // namespace

// ---------------------------------------------------------------- win

WinUI::~WinUI() {
    // Only the current instance may withdraw the callbacks; an older one going away must leave a
    // newer screen's in place.
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showWin = nullptr;
    FlowScreens::Get().gainHintBar = nullptr;
}

void WinUI::PostInit() {
    Instance = this;
    FlowScreens::Get().showWin = [] { if (Instance) Instance->Active(); };
    FlowScreens::Get().gainHintBar = [] { if (Instance) Instance->GainHintBar(); };
    FlowScreens::Get().holdWonCoins = [](int coins) {
        LabelCoin::Hold(coins);
        // Active sees a held_ that is not zero and adds no second hold: 30 coins held at the win
        // stay 30 when the screen opens.
        if (Instance) Instance->held_ += coins;
    };
}

// Ends the hold from outside the screen. Since held_ drops to 0, a later Deactive has nothing left
// to release and the coins are not counted twice.
void WinUI::ReleaseHeldCoins() {
    if (!Instance || Instance->held_ == 0) return;
    LabelCoin::Release(Instance->held_);
    Instance->held_ = 0;
}

bool WinUI::ShouldAskReview(int level) {
    // The level must equal the stored one, 4 by default, and not merely reach it, so passing level
    // 5 does not ask.
    return level == PrefInfo::ReadInt("level_show_rate", 4) && PrefInfo::ReadInt("Rate", 0) == 0;
}

// Both conditions are needed: advertisements still to remove, and a store that can sell the
// removal.
void WinUI::ReloadUI() { if (buttonNoAds) buttonNoAds->SetActive(PrefInfo::IsUsingAd() && ui::HasStore()); }

void WinUI::Active() {
    if (BackgroundObject) BackgroundObject->SetActive(true);
    if (hintBooster) hintBooster->SetActive(false);
    ReloadUI();
    activeDone = false;
    const int earned = Earned();
    if (rewardText) rewardText->text = PLUS + std::to_string(earned) + COIN;
    if (rewardPointer) rewardPointer->UpdateCoinReward(earned);
    if (levelText && GameController::Instance) {
        auto* gc = GameController::Instance;
        levelText->text = std::string(gc->currentMode == GameMode::Challenge ? "CHALLENGE " : "LEVEL ") +
                          std::to_string(gc->currentLevel);
    }
    // Stored at the win already: the counter waits for the flight to show them
    // (held since the win; a screen opened on its own holds them now).
    if (held_ == 0) {
        LabelCoin::Hold(earned);
        held_ = earned;
    }
    Panel::Active();
    // Opens the buttons again. Next leaves the flag set when it closes the screen, so without this
    // a reopened screen would ignore its presses.
    didClickNext = false;
    if (adRewardButton) adRewardButton->SetAvailable();
    if (rewardPointer) rewardPointer->StartSpin();
    if (rays) {
        // The endless turn from an earlier opening is stopped first, so that two do not run on the
        // same node.
        engine::tween::Kill(rays);
        rays->transform.localEulerAngles.z = 0;
        // Reduced motion: the rays glow without turning.
        auto* w = engine::World::Current();
        // One turn in 24 s is 15 degrees a second, and the linear ease keeps the speed even where
        // the loop restarts. SetTarget ties the tween to the rays so that Kill can find it here
        // and in Deactive.
        if (!w || !w->Access().reduceMotion)
            engine::tween::Rotate(*rays, -360, 24).SetEase(engine::Ease::Linear).SetLoops(-1).SetTarget(rays);
    }
    // A level passed for the first time fills the hint bar one step.
    // The step was stored with the win (GainHintBar); here it is only shown.
    if (hintProgress && progressUI) {
        // A negative value means that no step was gained. If the bar went from 0.4 to 0.6, it is
        // set to 0.4 and then runs to 0.6. The reset to -1 below keeps a reopened screen from
        // playing the step again.
        const bool gain = hintBarBefore_ >= 0;
        progressUI->SetProgressFill(gain ? hintBarBefore_ : hintProgress->GetProgress());
        if (gain) progressUI->UpdateProgress(hintProgress->GetProgress(), 0.6f);
        hintBarBefore_ = -1;
    }
    StartCoroutine(ActiveIE());
    // Next becomes the focused button each time the screen opens.
    if (auto* nav = FocusNavigator::Instance) nav->focused = nextButton;
}

void WinUI::GainHintBar() {
    // Cleared before the early return, so that a value left from an earlier win cannot start an
    // animation. A complete bar takes no further step until its gift is claimed.
    hintBarBefore_ = -1;
    if (!hintProgress || hintProgress->IsProgressComplete()) return;
    // Read before OnProgressGain, because afterwards the old position is gone and Active could not
    // show the bar moving.
    hintBarBefore_ = hintProgress->GetProgress();
    hintProgress->OnProgressGain();
}

engine::Routine WinUI::ActiveIE() {
    // If the screen is closed during this wait, Deactive stops the routine and releases the coins
    // itself.
    co_await engine::WaitForSeconds(1.1);
    activeDone = true;
    Sfx(SFX::coinReward);
    // Copied first because held_ is cleared before the flight starts, and the flight needs the
    // amount.
    const int amount = held_;
    // The screen's hold ends in the same step in which the flight begins. Without a
    // CoinAddEffectUI the counter just shows the coins from here on.
    LabelCoin::Release(held_);
    held_ = 0;
    if (auto* fx = CoinAddEffectUI::Instance)
        fx->Show(CanvasPoint(rewardText ? &rewardText->node() : nullptr), CoinTarget(), [] {
            if (Instance) Instance->RewardAction();
        }, amount);
}

void WinUI::Deactive() {
    // Must come first: a waiting ActiveIE would otherwise resume after the screen has closed and
    // send coins across whatever is shown next.
    StopAllCoroutines();
    // Coins the flight has not started to show are shown at once.
    LabelCoin::Release(held_);
    held_ = 0;
    if (rays) engine::tween::Kill(rays);
    if (BackgroundObject) BackgroundObject->SetActive(false);
    Panel::Deactive();
}

void WinUI::Button_Ad() {
    if (didClickNext) return;
    // The flag doubles as a lock while the advertisement runs, so Next and Home do nothing until
    // the callback clears it, rewarded or not.
    didClickNext = true;
    Sfx(SFX::clickSFX);
    ShowRewarded("win_bonus", [](bool rewarded) {
        // The answer can come after the screen is destroyed, so the instance is looked up again
        // instead of being captured.
        if (!Instance) return;
        if (rewarded) {
            LogEvent("ADS_REWARDED");
            LogEvent("ADS_ENDGAME_WIN_0");
            // The pointer's index becomes part of the event name: index 1 logs ADS_ENDGAME_WIN_1.
            // Without a pointer the 2 stands in.
            LogEvent("ADS_ENDGAME_WIN_" + std::to_string(Instance->rewardPointer ? Instance->rewardPointer->currentIndex : 2));
            Instance->Ads_Reward();
        }
        Instance->didClickNext = false;
    });
}

void WinUI::Ads_Reward() {
    if (adRewardButton) adRewardButton->SetUnavailable();
    if (rewardTextAnimator) rewardTextAnimator->SetTrigger("in");
    // The needle stops before currentReward is read, so the amount paid cannot move on from the
    // one on display.
    if (rewardPointer) rewardPointer->StopSpin();
    const int bonus = rewardPointer ? rewardPointer->currentReward : 0;
    // The label shows the total, but only the bonus is stored below, because the earned coins were
    // stored at the win. With 30 earned and a bonus of 60 it reads +90 and 60 are added.
    if (rewardText) rewardText->text = PLUS + std::to_string(bonus + Earned()) + COIN;
    // The flight holds the counter back first, then the bonus is stored.
    if (auto* fx = CoinAddEffectUI::Instance)
        fx->Show(CanvasPoint(adRewardButton ? &adRewardButton->node() : nullptr), CoinTarget(), [] {
            if (Instance) Instance->RewardAction1();
        }, bonus);
    CoinManage::AddGem(bonus);
    Sfx(SFX::coinReward);
}

void WinUI::Button_Next() {
    if (didClickNext) return;
    didClickNext = true;
    auto* gc = GameController::Instance;
    // The level is checked before NextLevel can move the controller on.
    if (gc && ShouldAskReview(gc->currentLevel)) GameReviewController::ShowReview();
    Sfx(SFX::clickSFX);
    // Closing comes before the next level starts, so the pending flight is stopped and the held
    // coins are back on the counter by then.
    Deactive();
    if (gc) gc->NextLevel();
}

void WinUI::Button_Home() {
    if (didClickNext) return;
    // The coin flights have their own canvas above the panels, so closing this screen alone would
    // leave them flying over the home screen.
    if (auto* fx = CoinAddEffectUI::Instance) fx->HideAll();
    Sfx(SFX::clickSFX);
    if (auto* gc = GameController::Instance) gc->Clear();
    Deactive();
    GoHome();
}

void WinUI::Button_GiftBox() {
    // Taken before the claim, because the booster first shows the old count and ticks up when the
    // hint lands.
    const int before = PrefInfo::GetHint();
    // The claim is the only step here that can change the player's hints. The rest is display, so
    // the early returns below cost the player nothing.
    if (!hintProgress || !hintProgress->ClaimGift()) return;
    Sfx(SFX::popUpOpen);
    if (progressUI) progressUI->SetProgressFill(0);
    engine::Node* gift = body ? body->Find("HintBar/Gift") : nullptr;
    if (!body || !gift || !hintBooster || !hintBoosterCount) return;
    // The hint flies from the gift into the hint booster, whose count then ticks up.
    engine::tween::Kill(hintBooster);
    hintBooster->SetActive(true);
    hintBooster->transform.localScale = {1, 1, 1};
    hintBoosterCount->text = std::to_string(before);
    engine::Node* bulb = body->Find("GiftFlight");
    if (!bulb) return;
    engine::tween::Kill(bulb);
    // Gift and booster have different parents, so their local positions cannot be compared. Both
    // are converted to the body's space, where the bulb moves.
    const engine::Vec3 from = body->InverseTransformPoint(gift->WorldPosition());
    const engine::Vec3 to = body->InverseTransformPoint(hintBooster->WorldPosition());
    bulb->SetLocalPosition(from);
    bulb->transform.localScale = {1.3f, 1.3f, 1};
    bulb->SetActive(true);
    engine::tween::Scale(*bulb, {0.8f, 0.8f, 1}, 0.55f).SetEase(engine::Ease::InQuad).SetTarget(bulb);
    // The shrink and the move take the same 0.55 s, so the finish hangs on the move alone. Both
    // have the bulb as target, which lets one Kill stop them.
    engine::tween::MoveLocal(*bulb, to, 0.55f).SetEase(engine::Ease::InOutSine).SetTarget(bulb).OnComplete([bulb] {
        bulb->SetActive(false);
        if (!Instance || !Instance->hintBooster) return;
        // The stored count is read again instead of adding one to the old number, so the badge
        // agrees with the save even if it changed during the flight.
        Instance->hintBoosterCount->text = std::to_string(PrefInfo::GetHint());
        engine::Node* b = Instance->hintBooster;
        b->transform.localScale = {1.25f, 1.25f, 1};
        engine::tween::Scale(*b, {1, 1, 1}, 0.3f).SetEase(engine::Ease::OutBack).SetTarget(b);
        Sfx(SFX::coinReward);
        // Beside the booster: above it the text would run off the screen's edge.
        if (Instance->body) PopText(*Instance->body, b, "+1 HINT", {200, 10, 0});
    });
}

void WinUI::Build(engine::Node& manager) {
    using engine::Vec2;
    auto& win = ui::AddPanel<WinUI>(manager, "WinUI", false);
    engine::Node& body = *win.body;
    // Larger than the 1080 x 1920 canvas, so that wider or taller screens show no bare edges.
    win.BackgroundObject = &ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1500, 2700}).node();
    win.rays = &AddRays(body, {0, 470}, {1300, 1300});

    engine::Node& top = ui::AddRect(body, "TopBar", {0, 850}, {1080, 150});
    ScaleCustom2::Edge(top, {210, 180, 120, 40, 0});
    AddCoinLabel(top, {330, 0});
    auto noAds = ui::AddButton(top, "Button_NoAds", ui::art::kSquareRed, {-440, 0}, {120, 120}, "", 10,
                               [] { if (Instance) Instance->Button_NoAds(); });
    ui::AddImage(*noAds.node->Find("Content"), "Icon", hud::art::kNoAds, {0, 4}, {80, 80});
    win.buttonNoAds = noAds.node;

    Ribbon(body, "WELL DONE!", 640);
    // The text is a placeholder; Active writes the mode and level over it when there is a
    // GameController.
    win.levelText = &ui::AddLabel(body, "LevelText", "LEVEL 1", {0, 520}, {600, 70}, 50, true, ui::kInk);

    // The level's coins.
    engine::Node& reward = ui::AddRect(body, "Reward", {0, 380}, {600, 150});
    auto& rewardShadow = ui::AddLabel(reward, "RewardShadow", "+30 <size=110><sprite=0>", {0, -7}, {600, 150}, 110,
                                      true, ui::kOutline);
    win.rewardText = &ui::AddLabel(reward, "RewardText", "+30 <size=110><sprite=0>", {0, 0}, {600, 150}, 110, true,
                                   {255, 214, 64, 255});
    rewardShadow.node().AddComponent<ui::LabelShadow>().source = win.rewardText;
    auto& pop = reward.AddComponent<engine::Animator>();
    // Runs when Ads_Reward sets the "in" trigger. Capturing the node by reference works because
    // the animator that keeps this handler sits on that same node.
    pop.onTrigger["in"] = [&reward](engine::Animator&) {
        engine::tween::Kill(&reward);
        reward.transform.localScale = {1.35f, 1.35f, 1};
        engine::tween::Scale(reward, {1, 1, 1}, 0.35f).SetEase(engine::Ease::OutBack).SetTarget(&reward);
    };
    win.rewardTextAnimator = &pop;

    // The multiplier: four segments and the swinging needle.
    engine::Node& meter = ui::AddRect(body, "Multiplier", {0, 170}, {760, 120});
    const engine::Color segColor[4] = {{86, 180, 233, 255}, {0, 114, 178, 255}, {230, 159, 0, 255}, {213, 94, 0, 255}};
    const float segW = 180;
    // The frame is 4 x 180 + 24 = 744 wide, and each segment is drawn 8 narrower than its slot, so
    // the outline colour shows between segments as dividers.
    ui::AddImage(meter, "Frame", "", {0, 0}, {4 * segW + 24, 112}, ui::kOutline);
    for (int i = 0; i < 4; ++i) {
        // Centres the four slots on the meter: i = 0 gives -270 and i = 3 gives 270. The captions
        // below use i + 2, so they run from x2 to x5.
        const float x = (i - 1.5f) * segW;
        ui::AddImage(meter, "Segment" + std::to_string(i), "", {x, 0}, {segW - 8, 96}, segColor[i]);
        ui::AddImage(meter, "Shine" + std::to_string(i), "", {x, 30}, {segW - 30, 16}, {255, 255, 255, 70});
        ui::AddLabel(meter, "Times" + std::to_string(i), "x" + std::to_string(i + 2), {x, -2}, {segW - 20, 80}, 56);
    }
    auto& pointer = meter.AddComponent<RewardPointer>();
    pointer.trackWidth = 4 * segW - 20;
    pointer.needle = &ui::AddRect(meter, "Needle", {0, 86}, {70, 104});
    ui::AddImage(*pointer.needle, "Picture", hud::art::kNeedle, {0, 0}, {70, 104});
    win.rewardPointer = &pointer;

    // The bonus advertisement shows the amount under the needle.
    auto ad = AdButton(body, "Button_Ad", {0, -30}, {620, 180}, "", [] { if (Instance) Instance->Button_Ad(); },
                       win.adRewardButton);
    engine::Node& adContent = *ad.node->Find("Content");
    // The shadow is added before the label it follows so that it lies underneath. Its source does
    // not exist yet at this point and is filled in after the label is made.
    ui::AddLabel(adContent, "Shadow", "+60", {-40, 4}, {360, 110}, 84, true, ui::kOutline)
        .node().AddComponent<ui::LabelShadow>();
    pointer.rewardLabel = &ui::AddLabel(adContent, "Bonus", "+60", {-40, 10}, {360, 110}, 84);
    adContent.Find("Shadow")->GetComponent<ui::LabelShadow>()->source = pointer.rewardLabel;
    ui::AddImage(adContent, "Coin", hud::art::kCoin, {170, 10}, {96, 96});
    // The amount and the coin were added after the grey face, so the face goes back to the end to
    // cover them once the bonus is claimed.
    adContent.Find("Spent")->SetSiblingIndex(int(adContent.Children().size()) - 1);

    // The hint bar: one step per level passed for the first time, a hint at the end.
    engine::Node& bar = ui::AddRect(body, "HintBar", {0, -280}, {900, 160});
    ui::AddLabel(bar, "Caption", "NEW LEVELS FILL THE GIFT", {-60, 62}, {700, 50}, 36, true, ui::kInk);
    ui::AddImage(bar, "Track", hud::art::kBarTrack, {-60, -10}, {700, 70});
    auto& fill = ui::AddImage(bar, "Fill", hud::art::kBarFill, {-60, -10}, {700, 70});
    fill.fillAmount = 0;
    auto& percent = ui::AddLabel(bar, "Percent", "0%", {-60, -8}, {300, 56}, 40);
    auto& progressUI = bar.AddComponent<UIProgressComponent>();
    progressUI.progressFillImg = &fill;
    progressUI.progressText = &percent;
    auto gift = ui::AddButton(bar, "Gift", hud::art::kGiftGrey, {350, 0}, {150, 150}, "", 10,
                              [] { if (Instance) Instance->Button_GiftBox(); });
    progressUI.giftBoxImage = gift.face;
    progressUI.giftBoxDisabledSprite = hud::art::kGiftGrey;
    progressUI.giftBoxCompletedSprite = hud::art::kGiftClosed;
    progressUI.btnGiftBox = {gift.button};
    auto& giftAnim = gift.node->AddComponent<engine::Animator>();
    engine::Node* giftContent = gift.node->Find("Content");
    giftAnim.onState["loop"] = [giftContent](engine::Animator&) {
        engine::tween::Kill(giftContent);
        // The wiggle repeats without end and turns the content, not the button node. The "idle"
        // state therefore has to kill it and set the angle back to 0, or the gift would stay
        // tilted.
        engine::tween::Rotate(*giftContent, 8, 0.18f).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo)
            .SetTarget(giftContent);
    };
    giftAnim.onState["idle"] = [giftContent](engine::Animator&) {
        engine::tween::Kill(giftContent);
        giftContent->transform.localEulerAngles.z = 0;
    };
    progressUI.giftBoxAnimator = &giftAnim;
    // The hint booster, shown while a gift's hint flies into it.
    win.hintBooster = &ui::AddImage(body, "HintBooster", ui::art::kSquareOrange, {-400, -405}, {110, 110}).node();
    ui::AddImage(*win.hintBooster, "Icon", hud::art::kIconHint, {0, 4}, {64, 64}).preserveAspect = true;
    engine::Node& count = ui::AddImage(*win.hintBooster, "Count", hud::art::kCountBadge, {42, 42}, {54, 54}).node();
    win.hintBoosterCount = &ui::AddLabel(count, "Amount", "1", {0, 2}, {46, 36}, 30);
    win.hintBooster->SetActive(false);
    // Button_GiftBox finds this node by name and gives up the flight if it is missing. Added after
    // the booster, it passes in front of it.
    ui::AddImage(body, "GiftFlight", hud::art::kIconHint, {0, 0}, {80, 80}).node().SetActive(false);
    auto& hintBar = bar.AddComponent<HintProgress>();
    hintBar.uiComponent = &progressUI;
    win.hintProgress = &hintBar;
    win.progressUI = &progressUI;

    ui::AddButton(body, "Button_Home", ui::art::kSquareBlue, {-330, -560}, {170, 170}, "", 10,
                  [] { if (Instance) Instance->Button_Home(); });
    // The path relies on AddButton calling the inner node "Content"; an icon placed there moves
    // with the face when pressed.
    ui::AddImage(*body.Find("Button_Home/Content"), "Icon", hud::art::kIconHome, {0, 6}, {96, 96});
    win.nextButton = ui::AddButton(body, "Button_Next", ui::art::kButtonGreen, {110, -560}, {560, 190}, "NEXT", 84,
                                   [] { if (Instance) Instance->Button_Next(); }).button;

    // PopText looks for this name directly in the layer it is given. Added last, the text rises in
    // front of the rest of the body.
    auto& add = ui::AddLabel(body, "AddEffect", "+1", {0, 0}, {400, 100}, 64, true, {255, 228, 90, 255});
    add.node().SetActive(false);
}

// ---------------------------------------------------------------- lose

LoseUI::~LoseUI() {
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showLose = nullptr;
}

void LoseUI::PostInit() {
    Instance = this;
    FlowScreens::Get().showLose = [] { if (Instance) Instance->Active(); };
}

void LoseUI::ReloadUI() { if (buttonNoAds) buttonNoAds->SetActive(PrefInfo::IsUsingAd() && ui::HasStore()); }

void LoseUI::Active() {
    ReloadUI();
    // When returning is set the offer stays as it was, so a hint already claimed is not offered
    // again. The flag serves for one opening and is then cleared.
    if (!returning && adsRewardButton) adsRewardButton->SetAvailable();
    returning = false;
    if (BackgroundObject) BackgroundObject->SetActive(true);
    Panel::Active();
    didClickNext = false;
    if (auto* nav = FocusNavigator::Instance) nav->focused = replayButton;
}

void LoseUI::Deactive() {
    if (BackgroundObject) BackgroundObject->SetActive(false);
    Panel::Deactive();
}

void LoseUI::Button_Replay() {
    if (didClickNext) return;
    didClickNext = true;
    Sfx(SFX::clickSFX);
    // The lose screen is closed before the level restarts, and the HUD is switched on last, over
    // the restarted level.
    Deactive();
    if (auto* gc = GameController::Instance) gc->Replay();
    FlowScreens::Get().SetHud(true);
}

void LoseUI::Button_Home() {
    if (didClickNext) return;
    didClickNext = true;
    Sfx(SFX::clickSFX);
    if (auto* gc = GameController::Instance) gc->Clear();
    Deactive();
    GoHome();
}

void LoseUI::Button_Ads() {
    // After a claim, Ads_Reward has marked the offer unavailable, and this test turns presses away
    // until Active makes it available again.
    if (didClickNext || !adsRewardButton || !adsRewardButton->IsAvailable()) return;
    Sfx(SFX::clickSFX);
    ShowRewarded("lose_hint", [](bool rewarded) {
        // An advertisement that earned nothing leaves the offer open, so the player can try again.
        if (!rewarded || !Instance) return;
        LogEvent("ADS_REWARDED");
        Instance->Ads_Reward();
    });
}

void LoseUI::Ads_Reward() {
    if (adsRewardButton) adsRewardButton->SetUnavailable();
    // The hint is stored whether or not the text can be shown; PopText quietly does nothing
    // without a button to rise from.
    PrefInfo::AddHint(1);
    if (body) PopText(*body, adsRewardButton ? &adsRewardButton->node() : nullptr, "+1 HINT");
    Sfx(SFX::coinReward);
    LogEvent("ADS_ENDGAME_LOSE");
}

void LoseUI::Build(engine::Node& manager) {
    auto& lose = ui::AddPanel<LoseUI>(manager, "LoseUI", false);
    engine::Node& body = *lose.body;
    lose.BackgroundObject = &ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1500, 2700}).node();
    engine::Node& top = ui::AddRect(body, "TopBar", {0, 850}, {1080, 150});
    ScaleCustom2::Edge(top, {210, 180, 120, 40, 0});
    AddCoinLabel(top, {330, 0});
    auto noAds = ui::AddButton(top, "Button_NoAds", ui::art::kSquareRed, {-440, 0}, {120, 120}, "", 10,
                               [] { if (Instance) Instance->Button_NoAds(); });
    ui::AddImage(*noAds.node->Find("Content"), "Icon", hud::art::kNoAds, {0, 4}, {80, 80});
    lose.buttonNoAds = noAds.node;

    Ribbon(body, "OOPS!", 600);
    ui::AddLabel(body, "Text", "The worm did not make it.<br>Try again, or take a hint.", {0, 430}, {860, 160}, 50,
                 true, ui::kInk);
    ui::AddImage(body, "Mascot", ui::art::kMascotSad, {0, 140}, {480, 320}).preserveAspect = true;

    auto ad = AdButton(body, "Button_Ads", {0, -170}, {620, 180}, "", [] { if (Instance) Instance->Button_Ads(); },
                       lose.adsRewardButton);
    engine::Node& content = *ad.node->Find("Content");
    ui::AddImage(content, "Icon", hud::art::kIconHint, {-190, 8}, {110, 110});
    ui::AddLabel(content, "Shadow", "FREE HINT", {50, 2}, {380, 90}, 62, true, ui::kOutline);
    ui::AddLabel(content, "Caption", "FREE HINT", {50, 8}, {380, 90}, 62);
    // As on the win screen, the grey face must come after the icon and caption just added in order
    // to hide them.
    content.Find("Spent")->SetSiblingIndex(int(content.Children().size()) - 1);

    ui::AddButton(body, "Button_Home", ui::art::kSquareBlue, {-330, -440}, {170, 170}, "", 10,
                  [] { if (Instance) Instance->Button_Home(); });
    ui::AddImage(*body.Find("Button_Home/Content"), "Icon", hud::art::kIconHome, {0, 6}, {96, 96});
    // The caption is left empty because AddButton would centre it. The word is added by hand
    // further right, which leaves room for the replay icon.
    auto replay = ui::AddButton(body, "Button_Replay", ui::art::kButtonGreen, {110, -440}, {560, 190}, "", 84,
                                [] { if (Instance) Instance->Button_Replay(); });
    lose.replayButton = replay.button;
    engine::Node& rc = *replay.node->Find("Content");
    ui::AddImage(rc, "Icon", hud::art::kIconReplay, {-170, 8}, {100, 100});
    ui::AddLabel(rc, "Shadow", "RETRY", {50, 2}, {330, 100}, 80, true, ui::kOutline);
    ui::AddLabel(rc, "Caption", "RETRY", {50, 8}, {330, 100}, 80);

    auto& add = ui::AddLabel(body, "AddEffect", "+1", {0, 0}, {400, 100}, 64, true, {255, 228, 90, 255});
    add.node().SetActive(false);
}

// ---------------------------------------------------------------- bundle thanks

BundleRewardUI::~BundleRewardUI() { if (Instance == this) Instance = nullptr; }

// Only closes the thanks; nothing is granted by this button.
void BundleRewardUI::Button_Ok() {
    Sfx(SFX::clickSFX);
    Close();
}

void BundleRewardUI::Build(engine::Node& manager) {
    auto& p = ui::AddPanel<BundleRewardUI>(manager, "BundleRewardUI", true);
    engine::Node& root = p.node();
    ui::AddDim(root).node().SetSiblingIndex(0);
    engine::Node& body = *p.body;
    ui::AddImage(body, "Panel", ui::art::kPanel, {0, 0}, {900, 1000});
    Ribbon(body, "THANK YOU!", 450);
    ui::AddImage(body, "Bundle", hud::art::kBundle, {0, 200}, {300, 240});
    struct Row { const char* icon; const char* text; };
    // These amounts are plain text and repeat those of pack 4 in StoreDialogs.cpp, so the two must
    // be changed together.
    const Row rows[] = {{hud::art::kCoin, "9000 coins"}, {hud::art::kIconHint, "8 hints"},
                        {hud::art::kIconUndo, "40 undos"}, {hud::art::kIconSkip, "4 skips"}};
    float y = 20;
    for (const Row& r : rows) {
        ui::AddImage(body, std::string("Icon_") + r.text, r.icon, {-180, y}, {80, 80}).preserveAspect = true;
        ui::AddLabel(body, std::string("Text_") + r.text, r.text, {60, y}, {420, 70}, 50, true, ui::kInk)
            .alignment = engine::TextAlign::Left;
        // The rows sit at 20, -80, -180 and -280. The last icon ends at -320, just where the OK
        // button begins, so a fifth row would need a new layout.
        y -= 100;
    }
    ui::AddButton(body, "Button_Ok", ui::art::kButtonGreen, {0, -400}, {480, 160}, "OK", 72,
                  [] { if (Instance) Instance->Button_Ok(); });
}
