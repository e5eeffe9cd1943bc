/*
 * Builds the in-level HUD out of engine nodes and runs it: arrow pad, boosters, home and replay
 * buttons, tutorial captions. Pad, keyboard and swipe input meet in MovePress, wait in the short
 * pending_ queue, and PumpPresses hands them to the gameplay controller once it can move. An arrow
 * answers only if its AdsButton is available and lockMove permits it. Game code reaches the HUD
 * through hooks that PostInit installs and the destructor clears. SetupNewLevel resets the state
 * of a level, and CheckButtonAvailable then recomputes boosters and lessons from the current
 * progress.
 */
#include "ui/GameUI.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/View.h"
#include "engine/World.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "core/LevelMap.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/PlayHost.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "ui/HudArt.h"
#include "ui/LabelCoin.h"
#include "ui/Layout.h"
#include "ui/MessageUI.h"
#include "ui/SwiftController.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"
#include "ui/WinUI.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

GameUI* GameUI::Instance = nullptr;

namespace {
using GC = GameplayController_Zindle;

void Sfx(SFX s, float volume = 1) { if (auto* m = SoundManager::Instance) m->PlaySFX(s, volume); }
void LogEvent(const std::string& e) { if (auto* a = AnalyticsManager::Instance) a->LogEvent(e); }
void AskInterstitial() { if (auto* m = MasterControl::Instance) m->ShowInterstitialAd(); }
void ShowRewarded(const std::string& placement, std::function<void(bool)> cb) {
    // With no MasterControl the callback still runs, with false, so a caller is answered and gives
    // no reward.
    if (auto* m = MasterControl::Instance) m->ShowRewardedAd(std::move(cb), placement);
    else cb(false);
}
// These three queries answer false when their singleton is missing, so the HUD then acts as on an
// unfinished level with no hint showing and nothing to undo.
bool LevelDone() { return GameController::Instance && GameController::Instance->isLevelDone; }
bool ShowingHint() { return HintManager::Instance && HintManager::Instance->isShowingHint; }
bool CanUndo() { return UndoManager::Instance && UndoManager::Instance->CanUndo(); }
void SetOn(engine::Node* n, bool on) { if (n) n->SetActive(on); }
void Play(engine::Animator* a, const char* state) { if (a) a->Play(state); }
void Avail(AdsButton* b, bool on) { if (b) { if (on) b->SetAvailable(); else b->SetUnavailable(); } }

// Directions are numbered 1 up, 2 down, 3 left, 4 right throughout the HUD, and the move values of
// HudAction are cast to the same numbers. Any other number gives null, which callers must test
// unless they have checked the range.
bool* FlagOf(GC& gc, int direction) {
    switch (direction) {
        case 1: return &gc.isUp;
        case 2: return &gc.isDown;
        case 3: return &gc.isLeft;
        case 4: return &gc.isRight;
        default: return nullptr;
    }
}
void MoveOnce(GC& gc, int direction) {
    switch (direction) {
        case 1: gc.MoveUp(); break;
        case 2: gc.MoveDown(); break;
        case 3: gc.MoveLeft(); break;
        case 4: gc.MoveRight(); break;
    }
}

// A button that reports its press and its release, for the move pad: the
// press moves at once, holding repeats, letting go (anywhere) stops.
class HoldButton : public engine::ComponentT<HoldButton> {
public:
    // onDown runs once per press and onUp once when that press ends, so the owner can treat them
    // as a matched pair.
    std::function<void()> onDown, onUp;
    void Update(float) override {
        auto* w = engine::World::Current();
        auto* own = node().GetComponent<engine::Button>();
        if (!w || !own) return;
        const engine::Input& in = w->GetInput();
        // The hit test must return this node's own button, so a press that lands on another button
        // does not start here. After that pressed_ carries the hold, and the finger may slide off
        // the arrow without ending it.
        if (in.PointerDown() && !pressed_ &&
            engine::HitTestButton(w->Root(), w->GetPlatform().SafeArea(), in.PointerPosition()) == own) {
            pressed_ = true;
            if (onDown) onDown();
        }
        // PointerHeld is tested as well as PointerUp, so a press whose release frame was not seen
        // still ends.
        if (pressed_ && (in.PointerUp() || !in.PointerHeld())) Release();
    }
    // A node disabled in mid-press gets no more updates, so the release is reported here;
    // otherwise the direction would stay held after the HUD is hidden.
    void OnDisable() override { if (pressed_) Release(); }

private:
    void Release() {
        // Cleared before the callback, so an onUp that disables this node does not make OnDisable
        // release a second time.
        pressed_ = false;
        if (onUp) onUp();
    }
    bool pressed_ = false;
};

// The pulse of a move button the hint points at, and the tutorial hand's bob.
void WirePulse(engine::Animator& a, engine::Node& target, float scale) {
    a.defaultState = "idle";
    // Lets SetTrigger("in") enter the pulse, which is how LockButtonForHint starts it;
    // Play("idle") ends it.
    a.transitions = {{"in", "in"}};
    // The node is captured by reference and must live as long as the animator. In Build it is the
    // Content child of the button that carries the animator.
    a.onState["in"] = [&target, scale](engine::Animator&) {
        // The old tween is killed and the scale put back to 1 before a new one begins. Otherwise
        // two endless loops could drive the same node, or the pulse would start from a half-grown
        // size.
        engine::tween::Kill(&target);
        target.transform.localScale = {1, 1, 1};
        engine::tween::Scale(target, {scale, scale, 1}, 0.35f)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetTarget(&target);
    };
    a.onState["idle"] = [&target](engine::Animator&) {
        engine::tween::Kill(&target);
        target.transform.localScale = {1, 1, 1};
    };
}
// Has no trigger, unlike the pulse: CheckButtonAvailable starts and stops the bob by playing the
// states by name. Both states first return the hand to rest, so it does not drift when
// interrupted.
void WireBob(engine::Animator& a, engine::Node& hand, engine::Vec3 rest, engine::Vec3 press) {
    a.defaultState = "idle";
    a.onState["in"] = [&hand, rest, press](engine::Animator&) {
        engine::tween::Kill(&hand);
        hand.SetLocalPosition(rest);
        engine::tween::MoveLocal(hand, press, 0.45f)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetTarget(&hand);
    };
    a.onState["idle"] = [&hand, rest](engine::Animator&) {
        engine::tween::Kill(&hand);
        hand.SetLocalPosition(rest);
    };
}
}  // namespace

GameUI::~GameUI() {
    // Only the registered HUD may clear the hooks; destroying another instance must leave the live
    // one connected.
    if (Instance != this) return;
    Instance = nullptr;
    auto& s = FlowScreens::Get();
    s.setHud = nullptr;
    s.checkHudButtons = nullptr;
    PlayHost& h = PlayHost::Get();
    // The PlayHost lambdas use Instance without testing it, so they have to be removed together
    // with it.
    h.hudSetupNewLevel = h.hudCheckButtons = nullptr;
    h.hudLockButtonForHint = nullptr;
}

bool GameUI::DesignerMode() { return PrefInfo::ReadInt("DESIGNER", 0) == 1; }

// Builds the suffix of the analytics events: the mode as a number, an underscore, then the level
// as AnalyticsManager formats it. Without a controller it falls back to a fixed text.
std::string GameUI::ModeLevel() {
    auto* gc = GameController::Instance;
    if (!gc) return "0_001";
    return std::to_string(int(gc->currentMode)) + "_" + AnalyticsManager::GetLevel(gc->currentLevel);
}

void GameUI::PostInit() {
    Instance = this;
    auto& s = FlowScreens::Get();
    s.setHud = [](bool on) {
        if (!Instance) return;
        if (on) Instance->Active();
        else Instance->Deactive();
    };
    s.checkHudButtons = [] { if (Instance) Instance->CheckButtonAvailable(); };
    PlayHost& h = PlayHost::Get();
    h.hudSetupNewLevel = [] { Instance->SetupNewLevel(); };
    h.hudCheckButtons = [] { Instance->CheckButtonAvailable(); };
    h.hudLockButtonForHint = [](int direction) { Instance->LockButtonForHint(direction); };
    // These three subscriptions are not withdrawn by the destructor, so each lambda tests Instance
    // before use.
    PrefInfo::onHintChanged += [] { if (Instance) Instance->CheckHint(); };
    PrefInfo::onUndoChanged += [] { if (Instance) Instance->CheckUndo(); };
    PrefInfo::onSkipChanged += [] { if (Instance) Instance->CheckSkip(); };
}

void GameUI::Start() {
    CheckHint();
    CheckUndo();
    CheckSkip();
}

// Redraws what may have changed while the HUD was hidden: store buttons, booster counts and the
// title. Arrow locks and lessons are left alone, since SetupNewLevel and CheckButtonAvailable own
// them.
void GameUI::Active() {
    Panel::Active();
    SetOn(BackgroundObject, true);
    SetOn(buttonNoAds, PrefInfo::IsUsingAd() && ui::HasStore());
    // Hints are bought in the coin shop's bundle: no store, no plus.
    SetOn(buttonShopHint, ui::HasStore());
    SetOn(recordHintButton, DesignerMode());
    CheckHint();
    CheckUndo();
    CheckSkip();
    if (levelText && GameController::Instance) {
        auto* gc = GameController::Instance;
        levelText->text = std::string(gc->currentMode == GameMode::Challenge ? "CHALLENGE " : "LEVEL ") +
                          std::to_string(gc->currentLevel);
    }
}

void GameUI::Deactive() {
    // Held directions and queued presses are dropped before hiding, so the worm does not go on
    // walking behind the next screen or step when the HUD returns.
    ClearHeld();
    pending_.clear();
    Panel::Deactive();
    SetOn(tutLevel2, false);
    SetOn(tutLevel60, false);
    SetOn(tutLevel101, false);
    SetOn(tutTeach, false);
    SetOn(BackgroundObject, false);
}

// Only the arrows compete for a frame; undo, hint and replay each act whenever their key goes
// down.
std::vector<GameUI::KeyBinding> GameUI::keyBindings = {
    // The first arrow in this order wins when several go down in one frame.
    {engine::Key::Down, HudAction::MoveDown}, {engine::Key::Up, HudAction::MoveUp},
    {engine::Key::Left, HudAction::MoveLeft}, {engine::Key::Right, HudAction::MoveRight},
    {engine::Key::Z, HudAction::Undo},        {engine::Key::H, HudAction::Hint},
    {engine::Key::R, HudAction::Replay}};

void GameUI::ApplyHudSide() {
    auto* w = engine::World::Current();
    engine::Node* pad = body ? body->Find("MovePad") : nullptr;
    engine::Node* boosters = body ? body->Find("Boosters") : nullptr;
    if (!w || !pad || !boosters) return;
    // The booster positions are recorded once, before any mirroring. Each later call starts from
    // these home values, so applying the left side twice does not flip the row back. The stored
    // child pointers rely on the row keeping its children.
    if (boosterHome_.empty())
        for (size_t i = 0; i < boosters->ChildCount(); ++i)
            if (engine::Node* c = boosters->Child(i)) boosterHome_.push_back({c, c->LocalPosition().x});
    const engine::HudSide side = w->Access().hudSide;
    // The pad's room on the reference canvas: 1080 wide, the pad 700.
    const float padX = side == engine::HudSide::Right ? 170.f : side == engine::HudSide::Left ? -170.f : 0.f;
    // The pad is 700 wide on a canvas of 1080, leaving 190 on each side. A shift of 170 puts its
    // outer edge at 170 + 350 = 520, which is 20 short of the canvas edge at 540.
    engine::Vec3 p = pad->LocalPosition();
    pad->SetLocalPosition({padX, p.y, p.z});
    const float mirror = side == engine::HudSide::Left ? -1.f : 1.f;
    // On the left side each x changes sign, so the hint button at 265 goes to -265; on the other
    // sides the home x is restored.
    for (auto& [n, x] : boosterHome_) {
        engine::Vec3 q = n->LocalPosition();
        n->SetLocalPosition({x * mirror, q.y, q.z});
    }
}

void GameUI::Update(float dt) {
    // Started at 0.1 by the home and skip buttons; while it is above zero both refuse another
    // press.
    if (delayTimer > 0) delayTimer -= dt;
    auto* w = engine::World::Current();
    // The comfort settings apply at once, also in the middle of a level.
    if (w && w->Access().Generation() != hudSideSeen_) {
        // The generation is remembered first, so the layout is redone once per settings change and
        // not every frame.
        hudSideSeen_ = w->Access().Generation();
        ApplyHudSide();
    }
    // The keyboard plays only when nothing covers the HUD. Which panel is on
    // top is a search of every screen's components: asked only when a key
    // went down or up this frame.
    const auto* pm = PanelManager::Instance;
    const bool keyed = w && IsShown() && (w->GetInput().AnyKeyDown() || w->GetInput().AnyKeyUp());
    if (keyed && (!pm || pm->TopPanel() == this)) {
        const engine::Input& in = w->GetInput();
        bool moved = false;
        for (const KeyBinding& b : keyBindings) {
            const int d = int(b.action);
            // The move actions are numbered 1 to 4 like the directions, so the cast value also
            // serves as an index into held_ and as the argument of FlagOf.
            const bool isMove = d >= 1 && d <= 4;
            if (in.GetKeyDown(b.key)) {
                if (!isMove) PressAction(b.action);
                else if (!moved) {
                    PressAction(b.action);
                    moved = true;
                } else if (MayMove(d) && lockMove == -1) {
                    // A second arrow in the same frame only joins the held ones.
                    held_[size_t(d)] = true;
                    // The range was checked through isMove, so FlagOf is not null here. With Down
                    // and Right pressed in one frame, Down goes through MovePress while Right only
                    // sets its flag and makes no step of its own.
                    if (auto* gc = GC::Instance) *FlagOf(*gc, d) = true;
                }
            }
            if (in.GetKeyUp(b.key)) ReleaseAction(b.action);
        }
    }
    // Runs every frame, even with no key touched, because queued presses must age and be spent as
    // soon as the worm is free.
    PumpPresses(dt);
}

void GameUI::PressAction(HudAction a) {
    switch (a) {
        case HudAction::MoveUp: case HudAction::MoveDown: case HudAction::MoveLeft: case HudAction::MoveRight:
            MovePress(int(a));
            break;
        case HudAction::Undo: Button_Undo(); break;
        case HudAction::Hint: Button_Hint(); break;
        case HudAction::Replay: Button_Replay(); break;
        case HudAction::Home: Button_Home(); break;
        case HudAction::None: break;
    }
}

void GameUI::ReleaseAction(HudAction a) {
    const int d = int(a);
    if (d >= 1 && d <= 4) MoveRelease(d);
}

// ---------------------------------------------------------------- faces

void GameUI::CheckHint() { if (HintButon) HintButon->SetupOwn(PrefInfo::GetHint()); }
// UndoButton is the face that shows the count, while undoButton, with a small first letter, is the
// availability switch on the same node. The skip pair is named the same way, and the hint pair is
// HintButon and hintButton.
void GameUI::CheckUndo() { if (UndoButton) UndoButton->SetupOwn(PrefInfo::GetUndo()); }
void GameUI::CheckSkip() { if (SkipButton) SkipButton->SetupOwn(PrefInfo::GetSkip()); }

// ---------------------------------------------------------------- locks

AdsButton* GameUI::MoveButton(int d) const {
    switch (d) {
        case 1: return moveUpButton;
        case 2: return moveDownButton;
        case 3: return moveLeftButton;
        case 4: return moveRightButton;
        default: return nullptr;
    }
}
engine::Animator* GameUI::MoveAnim(int d) const {
    switch (d) {
        case 1: return animBtnUp;
        case 2: return animBtnDown;
        case 3: return animBtnLeft;
        case 4: return animBtnRight;
        default: return nullptr;
    }
}

void GameUI::LockAllButton() {
    // A direction held from before must not keep repeating past the new locks.
    ClearHeld();
    // lockMove is -1 when every direction is allowed, 0 when none is, and 1 to 4 when only that
    // one is.
    lockMove = 0;
    Avail(moveDownButton, false);
    Avail(moveUpButton, false);
    Avail(moveRightButton, false);
    Avail(moveLeftButton, false);
    for (int d = 1; d <= 4; ++d) Play(MoveAnim(d), "idle");
}

// Opens all four arrows, including those the first levels keep shut, so SetupNewLevel must apply
// the tutorial gates after this call.
void GameUI::FreeAllButton() {
    lockMove = -1;
    for (int d = 1; d <= 4; ++d) Play(MoveAnim(d), "idle");
    for (int d = 1; d <= 4; ++d) Avail(MoveButton(d), true);
    CheckSkip();
}

void GameUI::LockBooster() {
    Avail(hintButton, false);
    Avail(undoButton, false);
    Avail(skipButton, false);
}

// Locks everything, then reopens the one arrow the hint wants. A direction outside 1 to 4
// therefore leaves the whole pad locked. For example, 3 leaves only Left available and sets
// lockMove to 3, so MayMove accepts just 3.
void GameUI::LockButtonForHint(int NextDirection) {
    lockedDirection = NextDirection;
    LockAllButton();
    if (NextDirection < 1 || NextDirection > 4) return;
    Avail(MoveButton(NextDirection), true);
    lockMove = NextDirection;
    if (hintTut1 != -1) if (auto* a = MoveAnim(NextDirection)) a->SetTrigger("in");
}

// Arrows open with progress, where m is the highest normal level that can be played and c the
// current one: Right from the start, Up at 2, Left at 3, Down at 4. With m = 2 the player has
// Right and Up, and the other two are grey. Captions are only switched off here;
// CheckButtonAvailable switches them on.
void GameUI::ApplyTutorialGates(int m, int c) {
    const bool left = m >= 3, right = true, up = m >= 2, down = m >= 4;
    Avail(moveLeftButton, left);
    Avail(moveRightButton, right);
    Avail(moveUpButton, up);
    Avail(moveDownButton, down);
    // In the code tutLevel2 is the lesson of level 1 and tutLevel60 that of level 7, whatever the
    // names suggest.
    if (m >= 2) {
        SetOn(tutLevel2, false);
        Play(handTutAnimator, "idle");
    }
    if (!(c == 7 && m < 8)) SetOn(tutLevel60, false);
    if (!(c == 101 && m < 102)) SetOn(tutLevel101, false);
}

namespace {
int MaxNormalLevel() {
    auto* lm = LevelManager::Instance;
    return lm ? lm->GetMaxLevelCanPlay(GameMode::RoridAdove) : 1;
}
// Without a controller the level counts as 1, as the highest level does above, which gives the
// state of a new player.
int CurrentLevel() { return GameController::Instance ? GameController::Instance->currentLevel : 1; }
// A guest level (a level code, the editor's test) has no lessons, and its
// boosters stay shut: their counters are the player's progress.
bool Guest() { return GameController::Instance && GameController::Instance->IsGuestLevel(); }
// Stands in for the highest level on guest levels. It is 1048576, above every threshold compared
// with it, so all arrows open and the first-time lessons stay off.
constexpr int kNoLessons = 1 << 20;
}  // namespace

namespace {
// The current level has a recorded solution and the player a hint to spend
// (without one, pressing the bulb offers an advertisement instead).
bool BulbHasHint() {
    // A hint needs a loaded map, recorded steps and a stored count above zero; a missing
    // controller or map counts as no hint.
    auto* gc = GC::Instance;
    return gc && gc->currentLevelMap && !gc->currentLevelMap->hintData.allStep.empty() && PrefInfo::GetHint() > 0;
}
}  // namespace

// The order matters: old presses go first, the arrows are freed, the boosters shut, and only then
// do the gates close what the player has not yet learned. The boosters stay shut until
// CheckButtonAvailable runs.
void GameUI::SetupNewLevel() {
    ++setupCalls;
    lockedDirection = 0;
    hintTut1 = -1;
    pending_.clear();
    WinUI::ReleaseHeldCoins();
    FreeAllButton();
    LockBooster();
    // Read once a level: it scans every level's key, and only a win changes it.
    maxLevelAtSetup = Guest() ? kNoLessons : MaxNormalLevel();
    ApplyTutorialGates(maxLevelAtSetup, CurrentLevel());
    if (levelText && Guest()) {
        // The conditional yields a temporary string, a copy of the title or an empty one, and the
        // const reference keeps it alive to the end of this block.
        const std::string& title = LevelManager::Instance ? LevelManager::Instance->guestTitle : std::string();
        levelText->text = title.empty() ? "GUEST LEVEL" : title;
    } else if (levelText && GameController::Instance) {
        auto* gc = GameController::Instance;
        levelText->text = std::string(gc->currentMode == GameMode::Challenge ? "CHALLENGE " : "LEVEL ") +
                          std::to_string(gc->currentLevel);
    }
}

// Returns null for a level that introduces nothing, and ShowTeaching then hides the caption. The
// texts are literals, so the returned pointer stays valid.
const char* GameUI::TeachingLine(int level) {
    // The first meeting of each mechanism and rule of the campaign.
    static const std::pair<int, const char*> lines[] = {
        {2, "The longer the worm, the higher it climbs"},
        {3, "The worm cannot turn back into itself"},
        {4, "Nothing holds you up: you fall"},
        {7, "Spikes kill. Climb over them"},
        {11, "Push a rock to make a step"},
        {14, "A rock on spikes makes them safe"},
        {17, "A golden apple makes you two longer"},
        {21, "A net holds whatever falls on it"},
        {26, "Toxic water kills. Keep out of it"},
        {31, "Walk into the wall behind a teleport: you come out of its twin"},
        {36, "Two pairs of teleports: each leads to its own twin"},
        {41, "Stand on the button to open the door"},
        {51, "Lasers kill. A rock stops the beam"},
        {60, "Bombs blow up walls. Bite the trigger to set them off"},
        {66, "A button moves the slide bar"},
        {101, "Gravity is reversed: you fall up"},
    };
    for (const auto& [n, line] : lines)
        if (n == level) return line;
    return nullptr;
}

void GameUI::ShowTeaching(int m, int c) {
    // Shown while a normal level is met for the first time.
    const bool normal = GameController::Instance && GameController::Instance->currentMode == GameMode::RoridAdove;
    // The test m <= c means the player has not got past this level. On level 11 with a highest
    // level of 11 the line about rocks shows; once 12 is open, a replay of 11 shows nothing.
    const char* line = normal && !Guest() && m <= c ? TeachingLine(c) : nullptr;
    if (line && teachText) teachText->text = line;
    SetOn(tutTeach, line != nullptr);
}

// Recomputes boosters and lessons from scratch and starts no game action, so it may be called
// again after any change. The arrows are not touched here.
void GameUI::CheckButtonAvailable() {
    ++checkCalls;
    // A negative maxLevelAtSetup means no level has been set up yet, so progress is read directly.
    const int m = maxLevelAtSetup < 0 ? MaxNormalLevel() : maxLevelAtSetup, c = CurrentLevel();
    // A new player on level 1 who has not pressed an arrow yet sees only the pointing hand, with
    // the boosters shut. MovePress sets hintTut1 to 1, and from then on this branch is passed
    // over.
    if (m == 1 && hintTut1 == -1 && c == 1) {
        // Once pointing, the hand bobs on: starting it again at every move made it jump back.
        if (handTutAnimator && handTutAnimator->CurrentState() != "in") handTutAnimator->Play("in");
        LockBooster();
        SetOn(tutLevel2, true);
        return;
    }
    // At rest already: nothing else moves the hand.
    if (handTutAnimator && handTutAnimator->CurrentState() != "idle") handTutAnimator->Play("idle");
    // The bulb is pointed at only when it has a hint to give.
    SetOn(tutLevel60, c == 7 && m <= 7 && BulbHasHint());
    if (c >= 2) SetOn(tutLevel2, false);
    SetOn(tutLevel101, c == 101);
    ShowTeaching(m, c);
    // Comes after the captions are updated, so a finished or guest level still gets those right
    // before its boosters are shut.
    if (LevelDone() || Guest()) {
        LockBooster();
        return;
    }
    Avail(skipButton, true);
    // Hint and undo are both shut while a hint plays; skip, opened just above, stays usable.
    if (ShowingHint()) {
        Avail(hintButton, false);
        Avail(undoButton, false);
    } else {
        Avail(hintButton, true);
        Avail(undoButton, CanUndo());
    }
}

// ---------------------------------------------------------------- moves

void GameUI::OnMoveButtonDown(int direction) {
    // Starts a held move: the flag marks the direction as held, the press timer restarts, and the
    // first step is made at once. PumpPresses calls it only for a press that is still held on an
    // unlocked pad.
    auto* gc = GC::Instance;
    if (!gc) return;
    bool* flag = FlagOf(*gc, direction);
    if (!flag) return;
    gc->timerPress = 0;
    *flag = true;
    gc->waitMove = 1;
    heldDirection_ = direction;
    MoveOnce(*gc, direction);
}

void GameUI::OnMoveButtonUp(int direction) {
    auto* gc = GC::Instance;
    if (!gc) return;
    if (bool* flag = FlagOf(*gc, direction)) *flag = false;
    gc->timerPress = 0;
    // Forgotten only if it is the direction being released, so letting go of Left does not lose
    // track of a Right that was started after it.
    if (heldDirection_ == direction) heldDirection_ = 0;
}

// Both conditions are needed: availability covers the tutorial gates, lockMove the hint. A missing
// button counts as not allowed.
bool GameUI::MayMove(int direction) const {
    const AdsButton* b = MoveButton(direction);
    if (!b || !b->IsAvailable()) return false;
    return lockMove == -1 || lockMove == direction;
}

void GameUI::MovePress(int direction) {
    if (direction < 1 || direction > 4) return;
    // Recorded before any refusal or queueing, because PumpPresses reads it later to tell a press
    // still held from one already let go.
    held_[size_t(direction)] = true;
    const AdsButton* b = MoveButton(direction);
    if (!b || !b->IsAvailable()) {
        RefuseMove(direction);
        return;
    }
    // Quick presses while the worm is busy each move in turn, as far as three.
    if (MayMove(direction) && pending_.size() < 3) {
        // Each press lives 0.6 seconds in the queue. The pump that follows with zero time lets it
        // move in the same frame if the worm is free, without ageing the others.
        pending_.push_back({direction, 0.6f});
        PumpPresses(0);
    }
    // The first accepted press on level 1 ends the pointing hand; a press on a greyed arrow
    // returned earlier and does not count.
    if (CurrentLevel() == 1) {
        hintTut1 = 1;
        Play(handTutAnimator, "idle");
    }
}

void GameUI::RefuseMove(int) {
    // A greyed arrow does nothing, whether pressed on the screen or by its key.
}

// Spends at most one press per call, oldest first. Every press starts with the same lifetime and
// joins at the back, so the front one expires first and checking only the front is enough.
void GameUI::PumpPresses(float dt) {
    for (auto& p : pending_) p.secondsLeft -= dt;
    // A press not spent within a short while (the opening, a long fall) is
    // dropped rather than moving the worm by surprise later.
    while (!pending_.empty() && pending_.front().secondsLeft < 0) pending_.erase(pending_.begin());
    auto* gc = GC::Instance;
    if (pending_.empty() || !gc || !gc->CheckCanMove()) return;
    const int d = pending_.front().direction;
    // Removed before the lock check, so a press that is no longer allowed is thrown away and
    // cannot block those behind it.
    pending_.erase(pending_.begin());
    // The locks may have changed since the press (the hint moved on).
    if (!MayMove(d)) return;
    // A press still held on an unlocked pad begins repeating. One already released, or made under
    // a hint lock, gives a single step: tap Right while the worm is busy, and held_[4] is false by
    // now, so it moves once.
    if (lockMove == -1 && held_[size_t(d)]) OnMoveButtonDown(d);
    else MoveOnce(*gc, d);
}

void GameUI::MoveRelease(int direction) {
    if (direction >= 1 && direction <= 4) held_[size_t(direction)] = false;
    OnMoveButtonUp(direction);
}

// OnMoveButtonUp also resets the press timer for the last started direction. The flags are then
// all wiped, since a second arrow joined in Update sets its flag without becoming heldDirection_.
void GameUI::ClearHeld() {
    if (heldDirection_) OnMoveButtonUp(heldDirection_);
    if (auto* gc = GC::Instance) gc->isUp = gc->isDown = gc->isLeft = gc->isRight = false;
}

// ---------------------------------------------------------------- buttons

void GameUI::Button_Replay() {
    // Once the level is done the win flow is in charge, so this and the other HUD buttons do
    // nothing.
    if (LevelDone()) return;
    AskInterstitial();
    Sfx(SFX::clickSFX);
    if (auto* gc = GameController::Instance) gc->Replay();
    LogEvent("LEVEL_REPLAY_" + ModeLevel());
    LogEvent("LEVEL_LOSE_" + ModeLevel());
}

// There are two ways out: if LeaveGuest returns true the HUD only hides itself, otherwise the home
// screen is set up and shown as well.
void GameUI::Button_Home() {
    if (LevelDone() || delayTimer > 0) return;
    delayTimer = 0.1f;
    AskInterstitial();
    Sfx(SFX::clickSFX);
    if (auto* gc = GameController::Instance; gc && gc->LeaveGuest()) {
        Deactive();
        return;
    }
    if (auto* gc = GameController::Instance) gc->SetupHome();
    Deactive();
    FlowScreens::Get().ShowHome();
    if (auto* s = SoundManager::Instance) s->FadeMusicVolume(0.9f, 0.5f);
    AskInterstitial();
}

void GameUI::Button_Hint() {
    if (LevelDone() || !hintButton || !hintButton->IsAvailable()) return;
    auto* gc = GC::Instance;
    // A level without a recorded solution has nothing to show: nothing is spent.
    if (!gc || !gc->currentLevelMap || gc->currentLevelMap->hintData.allStep.empty()) {
        Sfx(SFX::falseAnswer);
        if (auto* m = MessageUI::Instance) m->Setup("There is no hint for this level yet.");
        return;
    }
    Sfx(SFX::buttonClick);
    // The stored count decides (a count set without its notice must not give a free hint).
    CheckHint();
    if (PrefInfo::GetHint() > 0) {
        PrefInfo::AddHint(-1);
        LogEvent("BOOSTER_HINT_" + ModeLevel());
        gc->Hint();
        return;
    }
    // With no hint stored, a rewarded advertisement is offered. The callback may come much later,
    // so it looks Instance up again and captures nothing.
    ShowRewarded("hint", [](bool rewarded) {
        if (!rewarded) return;
        LogEvent("ADS_REWARDED");
        LogEvent("ADS_BOOSTER_0");
        LogEvent("ADS_BOOSTER_1");
        if (Instance) Instance->HintReward();
    });
}

// A rewarded hint plays at once and does not pass through the stored count.
void GameUI::HintReward() {
    LogEvent("BOOSTER_HINT_" + ModeLevel());
    if (auto* gc = GC::Instance) gc->Hint();
}

void GameUI::Button_Undo() {
    if (LevelDone() || !undoButton || !undoButton->IsAvailable()) return;
    Sfx(SFX::buttonClick);
    CheckUndo();
    // With undos in stock the press ends here even if nothing could be taken back, so an
    // advertisement is offered only at a count of zero.
    if (PrefInfo::GetUndo() > 0) {
        // Spent only when a move was really taken back.
        if (CanUndo() && !ShowingHint())
            if (auto* gc = GC::Instance; gc && gc->Undo()) PrefInfo::AddUndo(-1);
        return;
    }
    ShowRewarded("undo", [](bool rewarded) {
        if (!rewarded) return;
        LogEvent("ADS_REWARDED");
        LogEvent("ADS_BOOSTER_0");
        LogEvent("ADS_BOOSTER_2");
        if (Instance) Instance->UndoReward();
    });
}

// Unlike the hint and skip rewards, this fills the stock and takes no move back; the player
// presses undo again to use it. The "+10" text has to match the amount added.
void GameUI::UndoReward() {
    PrefInfo::AddUndo(10);
    Sfx(SFX::coinReward);
    ShowAddEffect(undoButton ? &undoButton->node() : nullptr, "+10");
}

void GameUI::Button_Skip() {
    if (LevelDone() || delayTimer > 0 || !skipButton || !skipButton->IsAvailable()) return;
    CheckSkip();
    if (PrefInfo::GetSkip() > 0) {
        PrefInfo::AddSkip(-1);
        Sfx(SFX::buttonClick);
        delayTimer = 0.1f;
        if (auto* gc = GameController::Instance) gc->SkipLevel();
        LogEvent("BOOSTER_SKIP_" + ModeLevel());
        return;
    }
    ShowRewarded("skip", [](bool rewarded) {
        if (!rewarded) return;
        LogEvent("ADS_REWARDED");
        LogEvent("ADS_BOOSTER_0");
        LogEvent("ADS_BOOSTER_3");
        if (Instance) Instance->SkipReward();
    });
}

// The timer is set here too, so a home or skip press right after the advertisement does not act on
// top of this skip.
void GameUI::SkipReward() {
    LogEvent("BOOSTER_SKIP_" + ModeLevel());
    Sfx(SFX::buttonClick);
    delayTimer = 0.1f;
    if (auto* gc = GameController::Instance) gc->SkipLevel();
}

// Opens the coin shop only during a running level, with a store and a registered onPlus; otherwise
// the press just clicks.
void GameUI::Button_ShopHint() {
    // More hints come with the coin shop's bundle.
    if (!LevelDone() && ui::HasStore() && LabelCoin::onPlus) LabelCoin::onPlus();
    else Sfx(SFX::clickSFX);
}

void GameUI::Button_NoAds() {
    // The removal of advertisements is sold in the coin shop.
    if (!LevelDone() && ui::HasStore() && LabelCoin::onPlus) LabelCoin::onPlus();
}

void GameUI::Button_Record_Hint() {
    auto* hint = HintManager::Instance;
    // The button is hidden outside designer mode, and the check is repeated here so that recording
    // cannot start by another route.
    if (!hint || !DesignerMode()) return;
    if (hint->isRecording) {
        hint->isRecording = false;
        if (recordHintText) recordHintText->text = "RECORD HINT: Off";
    } else {
        if (recordHintText) recordHintText->text = "RECORD HINT: On";
        hint->SetupNewRecord();
    }
}

void GameUI::ShowAddEffect(engine::Node* at, const std::string& text) {
    if (!at || !body) return;
    engine::Node* pop = body->Find("AddEffect");
    if (!pop) return;
    auto* label = pop->GetComponent<engine::Label>();
    if (!label) return;
    // Earlier animations are stopped first. If two rewards came close together, the first fade's
    // completion would otherwise hide the second pop while it was still rising.
    engine::tween::Kill(pop);
    engine::tween::Kill(label);
    label->text = text;
    // The previous fade left the label at alpha 0, so it must be made opaque again before it is
    // shown.
    label->color.a = 255;
    // The button lives under another parent, so its world position is converted into the body's
    // space. The text starts 60 above it and rises another 140 while fading.
    const engine::Vec3 from = body->InverseTransformPoint(at->WorldPosition()) + engine::Vec3{0, 60, 0};
    pop->SetLocalPosition(from);
    pop->SetActive(true);
    engine::tween::MoveLocal(*pop, from + engine::Vec3{0, 140, 0}, 0.9f).SetEase(engine::Ease::OutCubic);
    engine::tween::Fade(*label, 0, 0.9f).SetEase(engine::Ease::InQuad).OnComplete([pop] { pop->SetActive(false); });
}

// ---------------------------------------------------------------- layout

void GameUI::Build(engine::Node& manager) {
    using engine::Vec2;
    // Nodes made below are found again by name: ApplyHudSide looks for "MovePad" and "Boosters",
    // ShowAddEffect for "AddEffect". Renaming one would make those methods return without doing
    // anything.
    auto& hud = ui::AddPanel<GameUI>(manager, "GameUI", false);
    engine::Node& body = *hud.body;
    // The level shows through: the HUD is two plates, at the top and the bottom.
    hud.BackgroundObject = &ui::AddRect(body, "Backdrop", {0, 0}, {1080, 1920});
    // Wider than the widest game area (3:4 and beyond), so no strip shows at the sides.
    ui::AddImage(*hud.BackgroundObject, "TopPlate", hud::art::kTopPlate, {0, 900}, {1800, 420});
    ui::AddImage(*hud.BackgroundObject, "BottomPlate", hud::art::kBottomPlate, {0, -880}, {1800, 560});

    engine::Node& top = ui::AddRect(body, "TopBar", {0, 850}, {1080, 150});
    ScaleCustom2::Edge(top, {210, 180, 120, 40, 0});
    auto square = [](engine::Node& parent, const std::string& name, const char* face, const char* icon, Vec2 pos,
                     float size, std::function<void()> f) {
        // The icon is sized from the button: on a 130 button it is 72.8 wide and sits 5.2 above
        // the centre.
        auto parts = ui::AddButton(parent, name, face, pos, {size, size}, "", 10, std::move(f));
        ui::AddImage(*parts.node->Find("Content"), "Icon", icon, {0, size * 0.04f}, {size * 0.56f, size * 0.56f})
            .preserveAspect = true;
        return parts;
    };
    square(top, "Button_Home", ui::art::kSquareBlue, hud::art::kIconHome, {-440, 0}, 130,
           [] { if (Instance) Instance->Button_Home(); });
    square(top, "Button_Replay", ui::art::kSquareOrange, hud::art::kIconReplay, {-290, 0}, 130,
           [] { if (Instance) Instance->Button_Replay(); });
    // The title keeps to the gap between the replay button (right edge -225)
    // and the coin icon (left edge 138); a long one shrinks to fit it.
    ui::AddLabel(top, "LevelTextShadow", "LEVEL 1", {-45, -4}, {330, 90}, 60, true, ui::kOutline)
        .node().AddComponent<ui::LabelShadow>();
    hud.levelText = &ui::AddLabel(top, "LevelText", "LEVEL 1", {-45, 2}, {330, 90}, 60);
    // Linked only now, because the shadow is created before the label it follows.
    top.Find("LevelTextShadow")->GetComponent<ui::LabelShadow>()->source = hud.levelText;
    AddCoinLabel(top, {330, 0});

    // Boosters: the count on a badge, or the advertisement badge at none.
    engine::Node& boosters = ui::AddRect(body, "Boosters", {0, 690}, {1080, 150});
    ScaleCustom2::Edge(boosters, {210, 180, 120, 40, 0});
    auto booster = [&](const std::string& name, const char* face, const char* icon, Vec2 pos,
                       std::function<void()> f, AdsButton*& avail, BoosterButton*& faceOut) {
        auto parts = square(boosters, name, face, icon, pos, 140, std::move(f));
        engine::Node& content = *parts.node->Find("Content");
        // Joins the two roles of a booster: AdsButton controls whether it can be used and shows
        // the grey cover, BoosterButton shows the count or the advertisement badge. Both pointers
        // go out through the reference parameters into the members of hud.
        auto& ab = parts.node->AddComponent<AdsButton>();
        ab.thisButton = parts.button;
        engine::Node& grey = ui::AddImage(content, "Unavailable", ui::art::kSquareGrey, {0, 0}, {140, 140},
                                          {255, 255, 255, 200}).node();
        ui::AddImage(grey, "Icon", icon, {0, 6}, {78, 78}, {255, 255, 255, 150}).preserveAspect = true;
        ab.listUnAvailableObj = {&grey};
        auto& bb = parts.node->AddComponent<BoosterButton>();
        bb.OwnPart = &ui::AddImage(content, "Count", hud::art::kCountBadge, {52, 52}, {66, 66}).node();
        bb.amountText = &ui::AddLabel(*bb.OwnPart, "Amount", "1", {0, 2}, {56, 44}, 36);
        bb.AdPart = &ui::AddImage(content, "Ad", hud::art::kAdBadge, {44, 52}, {72, 55}).node();
        avail = &ab;
        faceOut = &bb;
        return parts;
    };
    booster("Button_Undo", ui::art::kSquarePurple, hud::art::kIconUndo, {110, 0},
            [] { if (Instance) Instance->Button_Undo(); }, hud.undoButton, hud.UndoButton);
    booster("Button_Hint", ui::art::kSquareOrange, hud::art::kIconHint, {265, 0},
            [] { if (Instance) Instance->Button_Hint(); }, hud.hintButton, hud.HintButon);
    booster("Button_Skip", ui::art::kSquareBlue, hud::art::kIconSkip, {420, 0},
            [] { if (Instance) Instance->Button_Skip(); }, hud.skipButton, hud.SkipButton);
    // Sits on the lower right corner of the hint button, whose centre is at 265: 265 + 52 = 317.
    // If that button is moved, this one has to move with it.
    hud.buttonShopHint = ui::AddButton(boosters, "Button_ShopHint", hud::art::kPlus, {317, -58}, {56, 56}, "", 10,
                                       [] { if (Instance) Instance->Button_ShopHint(); }).node;
    hud.buttonNoAds = square(boosters, "Button_NoAds", ui::art::kSquareRed, hud::art::kNoAds, {-440, 0}, 120,
                             [] { if (Instance) Instance->Button_NoAds(); }).node;
    auto record = ui::AddButton(boosters, "Button_Record_Hint", ui::art::kButtonGrey, {-180, 0}, {330, 100},
                                "RECORD HINT: Off", 30, [] { if (Instance) Instance->Button_Record_Hint(); });
    hud.recordHintText = record.caption;
    hud.recordHintButton = record.node;

    // The move pad: a cross at the bottom, under the player's thumb.
    engine::Node& pad = ui::AddRect(body, "MovePad", {0, -700}, {700, 520});
    ScaleCustom2::Edge(pad, {-210, -180, -120, -20, 0});
    struct PadKey {
        int direction;
        const char* name;
        const char* icon;
        Vec2 pos;
    };
    // The numbers must agree with FlagOf and MoveOnce. With buttons 200 wide, Up covers 25 to 225
    // and Down -225 to -25, so they do not overlap and stay inside the pad's half height of 260.
    const PadKey keys[] = {{1, "Button_Move_Up", hud::art::kArrowUp, {0, 125}},
                           {2, "Button_Move_Down", hud::art::kArrowDown, {0, -125}},
                           {3, "Button_Move_Left", hud::art::kArrowLeft, {-230, 0}},
                           {4, "Button_Move_Right", hud::art::kArrowRight, {230, 0}}};
    for (const PadKey& k : keys) {
        const int d = k.direction;
        // No click handler is passed, because a click would arrive only as one event; HoldButton
        // reports press and release separately, and both are needed for repeating.
        auto parts = square(pad, k.name, ui::art::kSquareBlue, k.icon, k.pos, 200, nullptr);
        engine::Node& content = *parts.node->Find("Content");
        auto& hold = parts.node->AddComponent<HoldButton>();
        hold.onDown = [d] { if (Instance) Instance->MovePress(d); };
        hold.onUp = [d] { if (Instance) Instance->MoveRelease(d); };
        auto& ab = parts.node->AddComponent<AdsButton>();
        ab.thisButton = parts.button;
        engine::Node& grey = ui::AddImage(content, "Unavailable", ui::art::kSquareGrey, {0, 0}, {200, 200},
                                          {255, 255, 255, 215}).node();
        ab.listUnAvailableObj = {&grey};
        auto& anim = parts.node->AddComponent<engine::Animator>();
        // The pulse scales the content and not the button node. At 1.12 a half width of 100
        // becomes 112, so the Left arrow reaches -342 and remains inside the pad's edge at -350.
        WirePulse(anim, content, 1.12f);
        (d == 1 ? hud.moveUpButton : d == 2 ? hud.moveDownButton : d == 3 ? hud.moveLeftButton : hud.moveRightButton) = &ab;
        (d == 1 ? hud.animBtnUp : d == 2 ? hud.animBtnDown : d == 3 ? hud.animBtnLeft : hud.animBtnRight) = &anim;
    }

    // Tutorials: a hand on the right arrow (level 1), a word on the hint (level 7) and on skip (level 101).
    auto caption = [&](engine::Node& parent, const std::string& text, Vec2 pos) {
        engine::Node& plate = ui::AddImage(parent, "Plate", hud::art::kTipPlate, pos, {760, 150}).node();
        ui::AddLabel(plate, "Text", text, {0, 4}, {700, 110}, 46, true, ui::kInk);
    };
    hud.tutLevel2 = &ui::AddRect(body, "Tutorial_Level1", {0, 0}, {1080, 1920});
    caption(*hud.tutLevel2, "Tap the arrow to move the worm", {0, -330});
    engine::Node& hand = ui::AddImage(*hud.tutLevel2, "Hand", ui::art::kHand, {300, -800}, {150, 180}).node();
    hud.handTutAnimator = &hud.tutLevel2->AddComponent<engine::Animator>();
    // The hand moves from its resting place towards the Right arrow, which is laid out at (230,
    // -700) in the body's space while the pad is centred.
    WireBob(*hud.handTutAnimator, hand, {300, -800, 0}, {262, -748, 0});
    hud.tutLevel60 = &ui::AddRect(body, "Tutorial_Level7", {0, 0}, {1080, 1920});
    caption(*hud.tutLevel60, "Stuck? The bulb shows the way", {80, 520});
    hud.tutLevel101 = &ui::AddRect(body, "Tutorial_Level101", {0, 0}, {1080, 1920});
    caption(*hud.tutLevel101, "Stuck? You may skip a level", {80, 520});
    // The lesson of a level that brings something new, above the move pad.
    hud.tutTeach = &ui::AddRect(body, "Tutorial_Teach", {0, 0}, {1080, 1920});
    // Created without text; ShowTeaching fills it through teachText before showing it.
    caption(*hud.tutTeach, "", {0, -330});
    hud.teachText = hud.tutTeach->Find("Plate/Text")->GetComponent<engine::Label>();
    // All lessons start hidden, and CheckButtonAvailable shows the one that fits the level.
    for (auto* t : {hud.tutLevel2, hud.tutLevel60, hud.tutLevel101, hud.tutTeach}) t->SetActive(false);

    auto& pop = ui::AddLabel(body, "AddEffect", "+10", {0, 0}, {300, 100}, 70, true, {255, 228, 90, 255});
    pop.node().SetActive(false);

    // A swipe across the play field steps left or right, as the arrows do.
    auto& swipe = hud.node().AddComponent<SwiftController>();
    // Press and release come together, so a swipe is one step and does not repeat. If the worm is
    // busy, the press waits in the queue like a tapped arrow, and the same locks apply.
    swipe.onSwipeRight = [] { if (Instance) { Instance->MovePress(4); Instance->MoveRelease(4); } };
    swipe.onSwipeLeft = [] { if (Instance) { Instance->MovePress(3); Instance->MoveRelease(3); } };
}
