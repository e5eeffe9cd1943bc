#pragma once
// The win screen's multiplier pointer: it swings to and fro over four
// segments (x2, x3, x4, x5 from left to right); where it stands when the bonus
// advertisement completes decides the bonus.
#include <array>

#include "engine/Components.h"
#include "engine/Node.h"

class RewardPointer : public engine::ComponentT<RewardPointer> {
public:
    static constexpr const char* PLUS = "+";
    static constexpr int kSegments = 4;

    engine::Label* rewardLabel = nullptr;   // "+" and the amount under the pointer
    engine::Node* needle = nullptr;         // moved across `trackWidth`, centred on this node
    float trackWidth = 720;                 // reference px
    float sweepSeconds = 0.9f;              // one sweep from end to end
    std::array<int, kSegments> rewardCoin{2, 3, 4, 5};
    std::array<int, kSegments> rewardCoinReal{60, 90, 120, 150};
    int currentIndex = 2;
    int currentReward = 60;
    bool spinning = false;                  // the swing's animator is enabled

    void Start() override;
    void Update(float dt) override;

    void UpdateCoinReward(int baseCoin);
    void StartSpin() { spinning = true; }
    void ShowSpin() { spinning = true; }
    void StopSpin() { spinning = false; }
    // The swing entered segment `value` (0..3); one past the table reads its
    // last entry, with an error line.
    void OnChangeValue(int value);

    // Where the pointer stands, 0 (left end) .. 1 (right end); the segment follows.
    void SetPosition(float position);
    float Position() const { return position_; }
    int Segment() const { return segment_; }

private:
    float phase_ = 0;      // 0..2: out and back
    float position_ = 0;
    int segment_ = -1;
};
