#pragma once
// The play screen's HUD: four move buttons (press, hold, release), the hint,
// undo and skip boosters with their count and advertisement faces, replay,
// home, the coin counter, the no-ads and hint-shop buttons, the tutorial
// overlays of levels 1, 7 and 101, and, for level designers, the
// hint-recording switch. It decides at every moment which buttons may be
// pressed. Keys are bound to the same actions as the buttons (arrows, Z, H,
// R, Escape), so a key can do only what its button may do at that moment.
#include <array>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Input.h"
#include "engine/Routine.h"
#include "ui/AdsButton.h"
#include "ui/BoosterButton.h"
#include "ui/Panel.h"

class LabelCoin;

// What a key or a button asks of the play screen.
enum class HudAction { None = 0, MoveUp = 1, MoveDown = 2, MoveLeft = 3, MoveRight = 4, Undo, Hint, Replay, Home };

class GameUI : public engine::ComponentT<GameUI, Panel> {
public:
    static GameUI* Instance;
    ~GameUI() override;
    void PostInit() override;
    void Active() override;
    void Deactive() override;
    void Start() override;
    void Update(float dt) override;
    // The move pad on the player's side, the booster row mirrored to the other.
    void ApplyHudSide();
    void OnApplicationPause(bool) override { ClearHeld(); }
    void OnApplicationFocus(bool) override { ClearHeld(); }
    // Escape on the play screen goes home, as the home button does.
    void OnBack() override { Button_Home(); }

    AdsButton *moveLeftButton = nullptr, *moveRightButton = nullptr, *moveUpButton = nullptr, *moveDownButton = nullptr;
    AdsButton *undoButton = nullptr, *hintButton = nullptr, *skipButton = nullptr;
    engine::Animator *animBtnUp = nullptr, *animBtnDown = nullptr, *animBtnLeft = nullptr, *animBtnRight = nullptr;
    BoosterButton *HintButon = nullptr, *UndoButton = nullptr, *SkipButton = nullptr;
    engine::Animator* handTutAnimator = nullptr;
    engine::Node *tutLevel2 = nullptr, *tutLevel60 = nullptr, *tutLevel101 = nullptr;
    engine::Node* tutTeach = nullptr;     // the lesson line of a level that brings something new
    engine::Label* teachText = nullptr;
    engine::Node* BackgroundObject = nullptr;
    engine::Label* recordHintText = nullptr;
    engine::Node* recordHintButton = nullptr;
    engine::Node* buttonNoAds = nullptr;
    engine::Node* buttonShopHint = nullptr;
    engine::Label* levelText = nullptr;
    int lockMove = -1;
    int hintTut1 = -1;
    int maxLevelAtSetup = -1;  // the highest normal level open when this level was set up
    float delayTimer = 0;

    void CheckHint();
    void CheckUndo();
    void CheckSkip();
    void SetupNewLevel();
    void CheckButtonAvailable();
    void LockButtonForHint(int NextDirection);
    void LockAllButton();
    void FreeAllButton();
    void LockBooster();

    void Button_Replay();
    void Button_Home();
    void Button_Hint();
    void Button_Undo();
    void Button_Skip();
    void Button_ShopHint();
    void Button_NoAds();
    void Button_Record_Hint();
    void Button_Move_Up() { MovePress(1); }
    void Button_Move_Down() { MovePress(2); }
    void Button_Move_Left() { MovePress(3); }
    void Button_Move_Right() { MovePress(4); }
    void Button_Move_Up_Release() { MoveRelease(1); }
    void Button_Move_Down_Release() { MoveRelease(2); }
    void Button_Move_Left_Release() { MoveRelease(3); }
    void Button_Move_Right_Release() { MoveRelease(4); }
    void UndoReward();
    void SkipReward();
    void HintReward();

    // A key or button of `action` went down or up: the button's handler, with its gates.
    void PressAction(HudAction action);
    void ReleaseAction(HudAction action);
    // The key bound to each action (arrows, Z, H, R, Escape by default).
    struct KeyBinding {
        engine::Key key;
        HudAction action;
    };
    static std::vector<KeyBinding> keyBindings;
    // The move of that direction may be pressed now (the greyed buttons may not).
    bool MayMove(int direction) const;

    // The move buttons' press protocol without the HUD's gates (the rules' tests).
    void OnMoveButtonDown(int direction);
    void OnMoveButtonUp(int direction);

    // The hint-recording switch is shown with the setting "DESIGNER" = 1.
    static bool DesignerMode();
    // "#000" level tag of the events: mode number, "_", level.
    static std::string ModeLevel();

    // Kept for the rules' tests: how often the rules asked for a refresh.
    int setupCalls = 0;
    int checkCalls = 0;
    int lockedDirection = 0;

    // The lesson shown the first time normal level `level` is played, or null.
    static const char* TeachingLine(int level);

    static void Build(engine::Node& manager);

private:
    void MovePress(int direction);
    void MoveRelease(int direction);
    AdsButton* MoveButton(int direction) const;
    engine::Animator* MoveAnim(int direction) const;
    void ClearHeld();
    void ShowAddEffect(engine::Node* at, const std::string& text);
    void ApplyTutorialGates(int m, int c);
    void ShowTeaching(int m, int c);
    int HeldDirection() const { return heldDirection_; }
    void PumpPresses(float dt);
    void RefuseMove(int direction);
    int heldDirection_ = 0;
    // Presses made while the worm was busy, each moving in turn once it is free
    // (through the gates of that moment); dropped when not spent soon.
    struct PendingPress {
        int direction;
        float secondsLeft;
    };
    std::vector<PendingPress> pending_;
    std::array<bool, 5> held_{};  // a key or button of that direction is down

private:
    uint64_t hudSideSeen_ = ~uint64_t(0);
    std::vector<std::pair<engine::Node*, float>> boosterHome_;  // each booster's x as built
};
