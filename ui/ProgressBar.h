#pragma once
// A stored progress bar that fills in steps toward a gift box. Each gain adds
// the step of the bar's level (`listGain`), an extra gain can come on top, and
// at 100 % the gift can be taken: the bar empties and moves to its next level.
// The game's one bar, `HintProgress`, fills by one step per level passed for
// the first time and its gift is a hint.
#include <functional>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class UIProgressComponent;

class BaseProgressComponent : public engine::ComponentT<BaseProgressComponent> {
public:
    std::string ProgressName = "PROGRESS";
    std::vector<float> listGain{34, 25, 20, 20, 10};
    float gainExtra = 2;
    float deltaProgressAceptable = 0.001f;
    UIProgressComponent* uiComponent = nullptr;
    float currentProgress = 0;
    int currentLevelProgress = 0;

    void Start() override { FetchData(); }
    virtual void FetchData();
    virtual void GainReward() { OnProgressComplete(); }
    virtual void RewardRejected() { OnProgressComplete(); }

    float GetProgressValue() const;
    float GetProgressValueExtra() const;
    float GetProgress() const { return GetProgressValue() + GetProgressValueExtra(); }
    bool IsProgressComplete() const { return GetProgress() >= 100 - deltaProgressAceptable; }
    float GetProgressGain();
    void OnProgressGain();
    void OnProgressGainAgain();
    void OnProgressComplete();
    void OnGetReward();
    bool DidGetFirstReward() const;

    // listGain[index]; an index past the table (a bar level beyond the list,
    // a stored value out of range) reads the last entry, with one error line.
    float GainAt(int index) const;

protected:
    std::string Key(const char* suffix) const { return ProgressName + suffix; }
    float Capped(float sum) const { return sum + deltaProgressAceptable >= 100 ? 100 : sum; }
};

class HintProgress : public engine::ComponentT<HintProgress, BaseProgressComponent> {
public:
    static HintProgress* Instance;
    static constexpr int kGiftHints = 1;
    HintProgress() { ProgressName = "HINT_PROGRESS"; }
    void Awake() override { if (!Instance) Instance = this; }
    ~HintProgress() override { if (Instance == this) Instance = nullptr; }
    // Pays the gift when the bar is full: one hint, once; the bar moves on.
    // False (and nothing paid) when it is not full.
    bool ClaimGift();
};

// Draws a bar: a horizontal fill, the percentage, steps of the current gain,
// and the gift box that can be pressed only at 100 %.
class UIProgressComponent : public engine::ComponentT<UIProgressComponent> {
public:
    static UIProgressComponent* Instance;
    engine::Image* progressFillImg = nullptr;
    engine::Label* progressText = nullptr;
    float fillChangeTime = 0.6f;
    engine::Image* giftBoxImage = nullptr;
    std::string giftBoxDisabledSprite, giftBoxCompletedSprite;
    std::vector<engine::Button*> btnGiftBox;
    engine::Animator* giftBoxAnimator = nullptr;

    void Awake() override { if (!Instance) Instance = this; }
    ~UIProgressComponent() override { if (Instance == this) Instance = nullptr; }

    void SetProgressFill(float fill);
    void UpdateProgress(float fill, float delay);
    // The gift button: `onGift` when the bar is full.
    void Button_GiftBox();
    std::function<void()> onGift;

private:
    engine::Routine UpdateProgressIE(float newFill, float delay);
    void GiftLook(bool complete, bool loop);
    engine::RoutineHandle running_;
};
