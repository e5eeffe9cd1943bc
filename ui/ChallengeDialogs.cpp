#include "ui/ChallengeDialogs.h"

#include "audio/SoundManager.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "ui/UiArt.h"
#include "ui/WinUI.h"
#include "ui/Widgets.h"

ChallengeModeCompletedCheckPointUI* ChallengeModeCompletedCheckPointUI::Instance = nullptr;
ChallengeModeUnlockUI* ChallengeModeUnlockUI::Instance = nullptr;

namespace {
void Log(const std::string& event) {
    if (auto* analytics = AnalyticsManager::Instance) analytics->LogEvent(event);
}
// The dialogs' common frame: dim, body, ribbon with the title.
engine::Node& Frame(Panel& p, const std::string& title, float height) {
    ui::AddDim(p.node()).node().SetSiblingIndex(0);
    engine::Node& body = *p.body;
    ui::AddImage(body, "Frame", ui::art::kPanel, {0, 0}, {900, height}).raycastTarget = true;
    ui::AddImage(body, "Ribbon", ui::art::kTitleRibbon, {0, height / 2 - 10}, {700, 150});
    ui::AddLabel(body, "Title", title, {0, height / 2 + 2}, {560, 90}, 60);
    return body;
}
}  // namespace

// ---- checkpoint ----

void ChallengeModeCompletedCheckPointUI::Build(engine::Node& manager) {
    auto& c = ui::AddPanel<ChallengeModeCompletedCheckPointUI>(manager, "ChallengeModeCompletedCheckPointUI", true);
    engine::Node& body = Frame(c, "CHECKPOINT", 1000);
    ui::AddImage(body, "Lock", ui::art::kLock, {0, 270}, {150, 180});
    c.notiText = &ui::AddLabel(body, "NotiText", "", {0, 40}, {760, 260}, 52, true, ui::kInk);
    ui::AddButton(body, "ButtonAds", ui::art::kButtonOrange, {0, -200}, {600, 170}, "UNLOCK NOW", 60,
                  [] { if (Instance) Instance->ButtonAds(); });
    ui::AddButton(body, "ButtonOk", ui::art::kButtonGreen, {0, -380}, {500, 160}, "OK", 64,
                  [] { if (Instance) Instance->ButtonOk(); });
}

void ChallengeModeCompletedCheckPointUI::PostInit() {
    Instance = this;
    FlowScreens::Get().showCheckpoint = [] { if (Instance) Instance->Active(); };
}

ChallengeModeCompletedCheckPointUI::~ChallengeModeCompletedCheckPointUI() {
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showCheckpoint = nullptr;
}

void ChallengeModeCompletedCheckPointUI::Active() {
    if (notiText) {
        std::string text = notiString;
        const auto at = text.find("{0}");
        if (at != std::string::npos) text.replace(at, 3, std::to_string(Controller::GetNextMileStone()));
        notiText->text = text;
    }
    Panel::Active();
}

void ChallengeModeCompletedCheckPointUI::ButtonOk() {
    Deactive();
    if (auto* gc = GameController::Instance) gc->PlayHome();
    FlowScreens::Get().SetHud(true);
}

void ChallengeModeCompletedCheckPointUI::ButtonAds() {
    auto* master = MasterControl::Instance;
    if (!master) return;
    master->ShowRewardedAd(
        [](bool rewarded) {
            if (!rewarded || !Instance) return;
            Log("ADS_REWARDED");
            Log("ADS_CHALLENGE_UNLOCK_POP");
            Instance->AdReward();
        },
        "challenge_unlock_pop");
}

void ChallengeModeCompletedCheckPointUI::AdReward() {
    Controller::UnlockLevelChallenge();
    Deactive();
    FlowScreens::Get().SetHud(true);
    if (auto* gc = GameController::Instance) gc->SetUpPlayChallenge();
}

// ---- challenge unlocked ----

void ChallengeModeUnlockUI::Build(engine::Node& manager) {
    auto& u = ui::AddPanel<ChallengeModeUnlockUI>(manager, "ChallengeModeUnlockUI", true);
    engine::Node& body = Frame(u, "NEW LEVELS!", 1000);
    ui::AddImage(body, "Mascot", ui::art::kMascot, {0, 250}, {420, 280});
    ui::AddLabel(body, "Text", "CHALLENGE MODE UNLOCKED!<br><size=80%>New challenge levels are waiting for you.",
                 {0, 10}, {760, 200}, 56, true, ui::kInk);
    ui::AddButton(body, "Button_PlayChallenge", ui::art::kButtonPurple, {0, -200}, {600, 170}, "PLAY NOW", 64,
                  [] { if (Instance) Instance->Button_PlayChallenge(); });
    ui::AddButton(body, "Button_Ok", ui::art::kButtonGreen, {0, -380}, {500, 160}, "LATER", 60,
                  [] { if (Instance) Instance->Button_Ok(); });
    ui::AddButton(body, "Button_Close", ui::art::kSquareRed, {390, 440}, {130, 130}, "X", 64,
                  [] { if (Instance) Instance->Button_Close(); });
}

void ChallengeModeUnlockUI::PostInit() {
    Instance = this;
    FlowScreens::Get().showChallengeUnlocked = [] { if (Instance) Instance->Active(); };
}

ChallengeModeUnlockUI::~ChallengeModeUnlockUI() {
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showChallengeUnlocked = nullptr;
}

void ChallengeModeUnlockUI::Button_Ok() {
    if (auto* sound = SoundManager::Instance) sound->PlaySFX(SFX::clickSFX);
    Close();
}

void ChallengeModeUnlockUI::Button_Close() { Button_Ok(); }

void ChallengeModeUnlockUI::Button_PlayChallenge() {
    auto* gc = GameController::Instance;
    if (gc) gc->StopShowWinToPlayChallenge();
    Close();
    // The win screen under this pop-up goes (its coins were stored at the win).
    if (auto* win = WinUI::Instance; win && win->IsShown()) win->Deactive();
    FlowScreens::Get().SetHud(true);
    if (gc) gc->SetUp(1, GameMode::Challenge);
    PrefInfo::ClearNotiChallenge();
}
