/*
 * Keeps a bar's value, extra value and level in the preferences, under keys that begin with
 * ProgressName, and draws the result. FetchData turns the stored numbers into currentProgress and
 * currentLevelProgress; OnProgressGain and OnProgressComplete work from that level in memory, so
 * FetchData has to run before them, as Start does. The gain methods write the store but do not
 * redraw: the visible bar changes at once through SetProgressFill or over time through
 * UpdateProgress. ClaimGift judges fullness from the store, not from the drawn fill.
 */
#include "ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/PrefInfo.h"

HintProgress* HintProgress::Instance = nullptr;
UIProgressComponent* UIProgressComponent::Instance = nullptr;

float BaseProgressComponent::GainAt(int index) const {
    if (listGain.empty()) {
        engine::LogError("PROGRESS " + ProgressName + ": NO GAIN TABLE");
        return 0;
    }
    if (index >= 0 && size_t(index) < listGain.size()) return listGain[size_t(index)];
    engine::LogError("PROGRESS " + ProgressName + ": LEVEL " + std::to_string(index) +
                     " OUTSIDE THE GAIN TABLE, LAST STEP USED");
    return listGain.back();
}

float BaseProgressComponent::GetProgressValue() const { return PrefInfo::ReadFloat(ProgressName + "_VALUE", 0); }
float BaseProgressComponent::GetProgressValueExtra() const {
    return PrefInfo::ReadFloat(ProgressName + "_VALUE_EXTRA", 0);
}

void BaseProgressComponent::FetchData() {
    const float v = GetProgressValue(), e = GetProgressValueExtra();
    currentProgress = Capped(v + e);
    // An empty table gives 0 here instead of -1, which keeps the clamp's upper bound from falling
    // below its lower one.
    const int last = std::max(0, int(listGain.size()) - 1);
    const int stored = PrefInfo::ReadInt(Key("_LEVEL"), 0);
    // Only the copy in memory is corrected; the store keeps the odd level until OnProgressComplete
    // writes the next one.
    currentLevelProgress = std::clamp(stored, 0, last);
    if (stored != currentLevelProgress)
        engine::LogError("PROGRESS " + ProgressName + ": STORED LEVEL " + std::to_string(stored) +
                         " OUTSIDE THE GAIN TABLE, READ AS " + std::to_string(currentLevelProgress));
    if (uiComponent) uiComponent->SetProgressFill(v + e);
}

float BaseProgressComponent::GetProgressGain() {
    FetchData();
    return GainAt(currentLevelProgress);
}

// The sum is stored uncapped and only currentProgress is cut. At level 0 the default step of 34
// stores 34, 68 and 102, and the third gain reads as 100. A negative stored value counts as 0.
void BaseProgressComponent::OnProgressGain() {
    const float v = std::max(GetProgressValue(), 0.f) + GainAt(currentLevelProgress);
    currentProgress = Capped(v + GetProgressValueExtra());
    PrefInfo::Store().SetFloat(Key("_VALUE"), v);
}

void BaseProgressComponent::OnProgressGainAgain() {
    // Extra gains add up under their own key: with the default gainExtra two of them store 2 and
    // then 4, and the main value is not touched.
    const float e = gainExtra + std::max(GetProgressValueExtra(), 0.f);
    currentProgress = Capped(currentProgress + e);
    PrefInfo::Store().SetFloat(Key("_VALUE_EXTRA"), e);
}

void BaseProgressComponent::OnProgressComplete() {
    PrefInfo::Store().SetFloat(Key("_VALUE"), 0);
    PrefInfo::Store().SetFloat(Key("_VALUE_EXTRA"), 0);
    const int last = std::max(0, int(listGain.size()) - 1);
    // Anything above 100 is dropped, not carried over. The level stops at the table's last entry,
    // so with five steps level 4 repeats.
    currentLevelProgress = std::min(currentLevelProgress + 1, last);
    PrefInfo::Store().SetInt(Key("_LEVEL"), currentLevelProgress);
    // Reads back the values just written, so it has to follow the three writes.
    FetchData();
    if (uiComponent) uiComponent->SetProgressFill(0);
}

void BaseProgressComponent::OnGetReward() { PrefInfo::Store().SetInt(Key("_DIDGETFIRST"), 1); }
bool BaseProgressComponent::DidGetFirstReward() const { return PrefInfo::ReadInt(Key("_DIDGETFIRST"), 0) == 1; }

bool HintProgress::ClaimGift() {
    if (!IsProgressComplete()) return false;
    // The bar empties first, so a second press finds nothing to pay.
    GainReward();
    OnGetReward();
    PrefInfo::AddHint(kGiftHints);
    engine::Log("PROGRESS " + ProgressName + ": GIFT " + std::to_string(kGiftHints) + " HINT");
    return true;
}

void UIProgressComponent::GiftLook(bool complete, bool loop) {
    // Without the box image the buttons and the animator are left alone as well.
    if (!giftBoxImage) return;
    giftBoxImage->sprite = complete ? giftBoxCompletedSprite : giftBoxDisabledSprite;
    for (auto* b : btnGiftBox) if (b) b->interactable = complete;
    // A complete bar without `loop` starts no animation, so whatever was playing goes on.
    if (giftBoxAnimator && giftBoxAnimator->node().ActiveInHierarchy()) {
        if (!complete) giftBoxAnimator->Play("idle");
        else if (loop) giftBoxAnimator->Play("loop");
    }
}

void UIProgressComponent::SetProgressFill(float fill) {
    fill = std::clamp(fill, 0.f, 100.f);
    // An animation still running would write over this fill on its next frame.
    if (running_ && nodePtr()) StopCoroutine(running_);
    running_ = {};
    if (progressFillImg) progressFillImg->fillAmount = fill / 100;
    if (progressText) progressText->text = std::to_string(int(fill)) + "%";
    GiftLook(fill >= 100, false);
}

void UIProgressComponent::UpdateProgress(float fill, float delay) {
    if (running_) StopCoroutine(running_);
    running_ = StartCoroutine(UpdateProgressIE(fill, delay));
}

engine::Routine UIProgressComponent::UpdateProgressIE(float newFill, float delay) {
    auto* world = engine::World::Current();
    while (delay > 0) {
        delay -= world->DeltaTime();
        co_await engine::WaitEndOfFrame();
    }
    const float target = std::clamp(newFill, 0.f, 100.f) / 100;
    float timer = 0;
    // Read after the delay, so the movement starts from what the bar shows by then.
    float fill = progressFillImg ? progressFillImg->fillAmount : 0;
    while (timer < fillChangeTime) {
        // Each frame covers a growing share of the distance that is left: none at timer 0, half of
        // it at 0.3 s of 0.6 s. The sum need not land on the target, so the exact value is set
        // after the loop.
        fill = fill + std::clamp(timer / fillChangeTime, 0.f, 1.f) * (target - fill);
        if (progressFillImg) progressFillImg->fillAmount = fill;
        if (progressText) progressText->text = std::to_string(int(fill * 100)) + "%";
        timer += world->DeltaTime();
        co_await engine::WaitEndOfFrame();
    }
    if (progressFillImg) progressFillImg->fillAmount = target;
    if (progressText) progressText->text = std::to_string(int(std::clamp(newFill, 0.f, 100.f))) + "%";
    running_ = {};
    GiftLook(target >= 1, true);
}

// Fullness is not tested here; GiftLook makes the buttons interactable only at 100 %.
void UIProgressComponent::Button_GiftBox() {
    if (onGift) onGift();
}
