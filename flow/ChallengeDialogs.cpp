/*
 * Two dialogs that stay hidden until the flow calls them: on waking, each registers a callback in
 * FlowScreens that shows it, and its destructor takes the callback away again. The checkpoint
 * dialog leads either home or, after a rewarded ad, through the controller's unlock into challenge
 * play. The unlock dialog either closes or starts challenge level 1.
 */
#include "flow/ChallengeDialogs.h"

#include "audio/SoundManager.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"

ChallengeModeCompletedCheckPointUI* ChallengeModeCompletedCheckPointUI::Instance = nullptr;
ChallengeModeUnlockUI* ChallengeModeUnlockUI::Instance = nullptr;

namespace {
void Log(const std::string& event) {
    if (auto* analytics = AnalyticsManager::Instance) analytics->LogEvent(event);
}
}  // namespace

void ChallengeModeCompletedCheckPointUI::Awake() {
    // A second copy leaves before hiding itself or registering, so the callback stays tied to the
    // first one.
    if (Instance) return;
    Instance = this;
    node().SetActive(false);
    FlowScreens::Get().showCheckpoint = [] { if (Instance) Instance->Active(); };
}

ChallengeModeCompletedCheckPointUI::~ChallengeModeCompletedCheckPointUI() {
    // Only the registered copy may clear the callback; a duplicate being destroyed must not cut
    // off the live dialog.
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showCheckpoint = nullptr;
}

void ChallengeModeCompletedCheckPointUI::Active() {
    if (notiText) {
        // Works on a copy so that notiString keeps its {0} for the next showing. With challenge
        // level 6 unlocked the next milestone is 30, and the text reads "COMPLETE LEVEL 30 ...".
        std::string text = notiString;
        const auto at = text.find("{0}");
        if (at != std::string::npos) text.replace(at, 3, std::to_string(Controller::GetNextMileStone()));
        notiText->text = text;
    }
    node().SetActive(true);
}

void ChallengeModeCompletedCheckPointUI::Deactive() { node().SetActive(false); }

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
            // Instance is looked up again when the ad reports back, as the dialog may be gone by
            // then. Without a reward nothing changes and the dialog stays up.
            if (!rewarded || !Instance) return;
            Log("ADS_REWARDED");
            Log("ADS_CHALLENGE_UNLOCK_POP");
            Instance->AdReward();
        },
        "challenge_unlock_pop");
}

void ChallengeModeCompletedCheckPointUI::AdReward() {
    // The unlock is stored before challenge play is set up, so the set-up already finds the new
    // block.
    Controller::UnlockLevelChallenge();
    Deactive();
    FlowScreens::Get().SetHud(true);
    if (auto* gc = GameController::Instance) gc->SetUpPlayChallenge();
}

void ChallengeModeUnlockUI::Awake() {
    if (Instance) return;
    Instance = this;
    node().SetActive(false);
    FlowScreens::Get().showChallengeUnlocked = [] { if (Instance) Instance->Active(); };
}

ChallengeModeUnlockUI::~ChallengeModeUnlockUI() {
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showChallengeUnlocked = nullptr;
}

void ChallengeModeUnlockUI::Active() { node().SetActive(true); }
void ChallengeModeUnlockUI::Deactive() { node().SetActive(false); }

void ChallengeModeUnlockUI::Button_Ok() {
    if (auto* sound = SoundManager::Instance) sound->PlaySFX(SFX::clickSFX);
    Deactive();
}

void ChallengeModeUnlockUI::Button_Close() { Button_Ok(); }

void ChallengeModeUnlockUI::Button_PlayChallenge() {
    auto* gc = GameController::Instance;
    if (gc) gc->StopShowWinToPlayChallenge();
    Deactive();
    FlowScreens::Get().SetHud(true);
    if (gc) gc->SetUp(1, GameMode::Challenge);
    PrefInfo::ClearNotiChallenge();
}
