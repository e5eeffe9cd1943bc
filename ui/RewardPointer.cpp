/*
 * Swings a needle over four segments and keeps the multiplier and coin amount of the one it is in.
 * Update turns time into a position, SetPosition turns that into a segment, and OnChangeValue
 * refreshes the reward and label when the segment changes.
 */
#include "ui/RewardPointer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"

void RewardPointer::Start() {
    // An UpdateCoinReward call made before Start has already set a segment, so its amounts are
    // kept and not replaced by those for 30 coins.
    if (segment_ < 0) UpdateCoinReward(30);
    SetPosition(position_);
}

void RewardPointer::UpdateCoinReward(int baseCoin) {
    for (int i = 0; i < kSegments; ++i) rewardCoinReal[i] = baseCoin * rewardCoin[i];
    const int seg = segment_ < 0 ? 0 : segment_;
    segment_ = -1;  // refresh the label with the new amounts
    SetPosition(position_);
    if (segment_ < 0) OnChangeValue(seg);
}

void RewardPointer::OnChangeValue(int value) {
    if (value < 0 || value >= kSegments) {
        engine::LogError("REWARD POINTER: SEGMENT " + std::to_string(value) + " OUT OF RANGE, LAST ONE USED");
        value = value < 0 ? 0 : kSegments - 1;
    }
    // Despite its name this holds the multiplier, 2 to 5 by default, not the segment number.
    currentIndex = rewardCoin[value];
    currentReward = rewardCoinReal[value];
    if (rewardLabel) rewardLabel->text = PLUS + std::to_string(rewardCoinReal[value]);
}

void RewardPointer::SetPosition(float position) {
    position_ = std::clamp(position, 0.f, 1.f);
    if (needle) needle->transform.localPosition.x = (position_ - 0.5f) * trackWidth;
    // Position 1 would give segment 4, hence the cap at 3; 0.25 already belongs to segment 1.
    const int seg = std::min(kSegments - 1, int(position_ * kSegments));
    if (seg != segment_) {
        segment_ = seg;
        OnChangeValue(seg);
    }
}

void RewardPointer::Update(float dt) {
    if (!spinning || sweepSeconds <= 0) return;
    phase_ = std::fmod(phase_ + dt / sweepSeconds, 2.f);
    // Phase 0 to 1 is the way out and 1 to 2 the way back, so 0.5 and 1.5 both put the needle in
    // the middle. The easing keeps it in each outer segment for a third of a sweep and in each
    // inner one for a sixth.
    const float t = phase_ <= 1 ? phase_ : 2 - phase_;
    // Eased at the ends like a swinging needle.
    SetPosition(0.5f - 0.5f * std::cos(t * 3.14159265f));
}
