/*
 * Runs the two level-select screens, normal and challenge, on one shared base that handles pages,
 * dots, swipes and the reuse of a fixed set of buttons. SetUp picks the mode and the page, then
 * SetText and PrepareButton redraw from `current`, so that has to be set first. Each screen works
 * out its own highest open level and hands it to PrepareButtonUpTo, which sets up the buttons. A
 * press goes from LevelButton::Select to the screen's OnSelected, which closes the screen and
 * starts the level. The challenge screen also lays a lock over pages the player has not reached.
 */
#include "ui/SelectLevelUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "gameplay/GameplayController_Zindle.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "ui/HomeUI.h"
#include "ui/Layout.h"
#include "ui/LevelPreview.h"
#include "ui/MessageUI.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

SelectLevelUI* SelectLevelUI::Instance = nullptr;
SelectLevelChallengeUI* SelectLevelChallengeUI::Instance = nullptr;

namespace {
void Play(SFX sfx) { if (auto* s = SoundManager::Instance) s->PlaySFX(sfx); }
void LogEvent(const std::string& e) { if (auto* a = AnalyticsManager::Instance) a->LogEvent(e); }
// Measured in reference pixels, so a swipe takes the same share of the width on every screen.
constexpr float kSwipeDistance = 160;  // reference px
}  // namespace

// ---- page arithmetic ----

int LevelPages::SafeCount(int n) {
    // Both counts end up in divisions or page sums, so zero and negative ones become 1, with an
    // error line.
    if (n >= 1) return n;
    engine::LogError("LEVEL PAGES: A COUNT OF " + std::to_string(n) + " IS TAKEN AS 1");
    return 1;
}

// Pages count from 0: 25 levels at 12 a page give 24 / 12 = 2, which means three pages. An empty
// list still has page 0.
int LevelPages::LastPage(int total, int perPage) { return (SafeCount(total) - 1) / SafeCount(perPage); }

// Levels count from 1, so at 12 a page level 12 is on page 0 and level 13 on page 1. A level below
// 1 counts as the first.
int LevelPages::PageOf(int level, int perPage) { return (std::max(level, 1) - 1) / SafeCount(perPage); }

// ---- both screens ----

int SelectLevelBase::Total() const {
    auto* lm = LevelManager::Instance;
    return lm ? lm->GetTotalLevel(currentMode) : 0;
}

// The arrows are hidden when everything fits on one page; exactly levelPerPage levels still count
// as one page.
void SelectLevelBase::SetText() {
    const bool paged = Total() > levelPerPage;
    if (nextBtn) nextBtn->SetActive(paged);
    if (prevBtn) prevBtn->SetActive(paged);
    UpdatePageIcon();
}

void SelectLevelBase::UpdatePageIcon() {
    const int last = LastPage();
    // One dot per page, made as the page count needs them.
    if (dotRow_) {
        // Dots are added but never removed, as the same row serves later visits with other totals;
        // spare ones are hidden below. The row stops at 60 dots.
        while (int(listPageIcon.size()) <= last && listPageIcon.size() < 60) {
            auto& dot = ui::AddImage(*dotRow_, "Dot" + std::to_string(listPageIcon.size()), iconNormalPage, {0, 0}, {36, 36});
            listPageIcon.push_back(&dot);
        }
        const int shown = std::min(int(listPageIcon.size()), last + 1);
        // Dots stand 44 apart until the row would outgrow 900: 20 dots keep 44, while 30 move
        // together to 30. The row is centred, so three dots stand at -44, 0 and 44.
        const float step = std::min(44.f, 900.f / float(std::max(1, shown)));
        for (int i = 0; i < int(listPageIcon.size()); ++i)
            listPageIcon[size_t(i)]->node().transform.localPosition = {(float(i) - float(shown - 1) / 2) * step, 0, 0};
    }
    for (int i = 0; i < int(listPageIcon.size()); ++i) {
        engine::Image* dot = listPageIcon[size_t(i)];
        dot->node().SetActive(i <= last);
        dot->sprite = i == current ? iconCurrentPage : iconNormalPage;
        dot->node().GetComponent<engine::RectTransform>()->size = i == current ? engine::Vec2{44, 44} : engine::Vec2{32, 32};
    }
}

// `m` is the highest open level, counted from 1. With m = 5 on the first page, levels 1 to 4 are
// open, 5 is open and marked as the current one, and those from 6 on are locked. Slots past the
// last level are hidden, so the final page may be partly empty.
void SelectLevelBase::PrepareButtonUpTo(int m) {
    const int T = Total();
    const int perPage = LevelPages::SafeCount(levelPerPage);
    for (int i = 0; i < perPage; ++i) {
        if (size_t(i) >= buttons.size()) {
            // Logged once per screen, since this runs again on every page turn.
            if (!reportedOutside_) engine::LogError("SELECT LEVEL: " + std::to_string(perPage) + " LEVELS A PAGE BUT " +
                                                    std::to_string(buttons.size()) + " BUTTONS");
            reportedOutside_ = true;
            break;
        }
        LevelButton* b = buttons[size_t(i)];
        const int n = LevelPages::LevelAt(current, perPage, i);
        if (n > T) {
            b->node().SetActive(false);
            continue;
        }
        engine::Log("BUTTON: " + std::to_string(n) + " :" + std::to_string(m));
        // LevelButton keeps its level counted from 0, while `n` and `m` count from 1.
        b->SetUp(n - 1, currentMode, n == m, n <= m);
        b->node().SetActive(true);
    }
    // Buttons beyond the page size get no level and would otherwise show stale ones.
    for (size_t i = size_t(perPage); i < buttons.size(); ++i) buttons[i]->node().SetActive(false);
}

void SelectLevelBase::Next() {
    current += 1;
    Play(SFX::clickSFX);
    // Turning past the last page leads back to the first. The wrap has to come before
    // PrepareButton and SetText, which both read `current`.
    if (current > LastPage()) current = 0;
    PrepareButton();
    SetText();
}

void SelectLevelBase::Previous() {
    current -= 1;
    Play(SFX::clickSFX);
    // The counterpart of Next: going back from page 0 opens the last page.
    if (current < 0) current = LastPage();
    PrepareButton();
    SetText();
}

void SelectLevelBase::OnSelected(LevelButton& button) {
    Deactive();
    // Adding 1 turns the button's level, counted from 0, into the number the player sees.
    if (auto* gc = GameController::Instance) gc->SetUp(button.level + 1, currentMode);
    FlowScreens::Get().SetHud(true);
    if (auto* play = GameplayController_Zindle::Instance) play->DoZoomIn();
    if (auto* s = SoundManager::Instance) s->FadeMusicVolume(0.5f, 0.5f);
}

void SelectLevelBase::Buutton_Back() {
    Play(SFX::clickSFX);
    Deactive();
    if (auto* home = HomeUI::Instance) home->Active();
}

void SelectLevelBase::Update(float) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    auto& in = world->GetInput();
    // A page turn by a horizontal swipe (a press that ends far from where it began).
    const float perRef = world->GetPlatform().ScreenSize().x / 1080.f;
    if (in.PointerDown()) {
        swiping_ = true;
        swipeStartX_ = in.PointerPosition().x;
    }
    // A release counts only if its press was seen here; one that began before this screen was
    // updating turns no page.
    if (in.PointerUp() && swiping_) {
        swiping_ = false;
        // The fallback to 1 avoids dividing by zero when the screen reports no width.
        const float dx = (in.PointerPosition().x - swipeStartX_) / (perRef > 0 ? perRef : 1);
        if (Total() > levelPerPage && std::fabs(dx) >= kSwipeDistance) {
            if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::swipe);
            // Moving the finger to the left pulls in the next page, as with paper.
            if (dx < 0) Next();
            else Previous();
        }
    }
}

// ---- normal levels ----

SelectLevelUI::~SelectLevelUI() {
    if (Instance == this) Instance = nullptr;
}

void SelectLevelUI::SetUp(GameMode mode) {
    currentMode = mode;
    const int T = Total();
    const int U = PrefInfo::GetTotalUnlockedLevel(mode);
    // Opens on the page of the highest unlocked level. The stored number may exceed the levels
    // that exist: 30 unlocked of 25, at 12 a page, opens page 2, where level 25 is.
    current = LevelPages::PageOf(std::min(U, T), levelPerPage);
    SetText();
    PrepareButton();
    Show();
}

void SelectLevelUI::PrepareButton() {
    auto* lm = LevelManager::Instance;
    const int normal = lm ? lm->GetTotalLevel(GameMode::RoridAdove) : 0;
    // The smallest of the three wins, so the marked level is never beyond this mode's total or the
    // number of normal levels. Without a LevelManager the totals are 0 and the buttons are hidden.
    PrepareButtonUpTo(std::min({PrefInfo::GetTotalUnlockedLevel(currentMode), Total(), normal}));
}

// ---- challenge levels ----

SelectLevelChallengeUI::~SelectLevelChallengeUI() {
    if (Instance == this) Instance = nullptr;
}

void SelectLevelChallengeUI::SetUp(GameMode mode) {
    currentMode = mode;
    auto* lm = LevelManager::Instance;
    const int T = Total();
    const int A = lm ? lm->GetMaxLevelCanPlay(GameMode::Challenge) : 0;
    // With no playable challenge the first page opens; otherwise it is the page of the highest
    // playable one, held within the total.
    current = A <= 0 ? 0 : LevelPages::PageOf(std::min(A, T), levelPerPage);
    SetText();
    PrepareButton();
    // The lock depends on the page chosen above, so it is worked out after it.
    SetupLock();
    Show();
}

void SelectLevelChallengeUI::PrepareButton() {
    auto* lm = LevelManager::Instance;
    const int A = lm ? lm->GetMaxLevelCanPlay(GameMode::Challenge) : 0;
    const int normal = lm ? lm->GetTotalLevel(GameMode::RoridAdove) : 0;
    // As on the normal screen, but the limit comes from the highest playable challenge instead of
    // the unlocked count.
    PrepareButtonUpTo(std::min({A, Total(), normal}));
}

// Page 0 is never covered. A later page is covered while the player's highest level `g` is below
// the page's last level, p * c + p. With p = 6 and g = 10, page 1 is locked because 10 < 12, and
// page 2 because 10 < 18.
void SelectLevelChallengeUI::SetupLock() {
    const int p = LevelPages::SafeCount(levelPerPage), c = current, g = Controller::GetMaxLevel();
    if (c > 0 && g < p * c + p) {
        if (lockPageObj) lockPageObj->SetActive(true);
        // The advertisement is offered on page 1 in any case, and on later pages once `g` reaches
        // p * c. With p = 6 and g = 10, page 2 needs 12, so it shows the other text and no button.
        const bool offer = g >= p * c || c == 1;
        const int milestone = Controller::GetNextMileStone(p * c + p);
        if (remindText) remindText->text = ui::Format(offer ? REMINDLEVELTEXT : REMINDLEVELTEXT1, milestone);
        if (lockPageRemindObj) lockPageRemindObj->SetActive(offer);
    } else if (lockPageObj) {
        lockPageObj->SetActive(false);
    }
}

void SelectLevelChallengeUI::Next() {
    // The base changes the page first, because SetupLock judges the page in `current`.
    SelectLevelBase::Next();
    SetupLock();
}

void SelectLevelChallengeUI::Previous() {
    SelectLevelBase::Previous();
    SetupLock();
}

void SelectLevelChallengeUI::ButtonAdUnlockPage() {
    Play(SFX::clickSFX);
    auto* master = MasterControl::Instance;
    if (!master) return;
    master->ShowRewardedAd(
        [](bool rewarded) {
            // The answer may arrive after the screen is gone, so the callback looks up Instance
            // again instead of holding a pointer. An advertisement that gives no reward unlocks
            // nothing.
            if (!rewarded || !Instance) return;
            LogEvent("ADS_REWARDED");
            LogEvent("ADS_CHALLENGE_UNLOCK");
            Instance->DoUnlockChallengePage();
        },
        "challenge_unlock");
}

void SelectLevelChallengeUI::DoUnlockChallengePage() {
    Play(SFX::unlockSkin);
    if (lockPageObj) lockPageObj->SetActive(false);
    // Must come before PrepareButton, which asks for the highest playable challenge again.
    Controller::UnlockLevelChallenge();
    PrepareButton();
}

// ---- level buttons ----

SelectLevelBase* LevelButton::Screen() const {
    // The button finds its screen by mode, so SetUp sets the mode before it asks for sprites. The
    // result is null while that screen does not exist.
    if (mode == GameMode::Challenge) return SelectLevelChallengeUI::Instance;
    return SelectLevelUI::Instance;
}

void LevelButton::SetUp(int lvl, GameMode m, bool selected, bool unlocked) {
    level = lvl;
    mode = m;
    // Scripts and the dump know a level button by the level it shows.
    if (nodePtr()) node().name = "LevelButton_" + std::to_string(level + 1);
    const bool test = Controller::Instance && Controller::Instance->isTest;
    // In test mode every level can be opened, whatever the progress.
    const bool locked = !unlocked && !test;
    // A locked level still shows which it is, greyed, with a padlock beside it.
    if (levelText) {
        levelText->text = std::to_string(level + 1);
        levelText->color = locked ? engine::Color{128, 126, 142, 255} : ui::kWhite;
    }
    // The current level's sprite takes precedence over the locked and unlocked ones.
    if (panelImg) {
        if (SelectLevelBase* s = Screen())
            panelImg->sprite = selected ? s->currentSprite : locked ? s->lockedSprite : s->unlockedSprite;
    }
    if (lockIcon) lockIcon->node().SetActive(locked);
    isSelected = selected;
    isLocked = locked;
    // Scales the button's own node unless another one was assigned beforehand.
    if (!transform) transform = nodePtr();
    scaleVector = {1, 1, 1};
    a = 0;
    // Buttons are reused from page to page. One that was pulsing would stay enlarged, because
    // Update leaves an unselected button alone.
    if (transform) transform->transform.localScale = {1, 1, 1};
}

void LevelButton::Select() {
    Play(SFX::clickSFX);
    // A locked level explains itself with a message, and the screen stays open.
    if (isLocked) {
        if (auto* m = MessageUI::Instance) m->Setup("Keep playing to unlock");
        return;
    }
    if (SelectLevelBase* s = Screen()) s->OnSelected(*this);
}

// The step is taken per Update call and not by elapsed time: a full pulse is 2 pi, so it takes 60
// calls here and 100 on a challenge button.
float LevelButton::PulseStep() const { return std::numbers::pi_v<float> / 30; }
float LevelButtonChallenge::PulseStep() const { return std::numbers::pi_v<float> / 50; }

void LevelButton::Update(float) {
    if (!isSelected) return;
    if (!transform) transform = nodePtr();
    // Applies the scale computed in the previous call, so a newly selected button starts at its
    // normal size. The sine then moves it above and below 1 by at most 1 / PulseDivisor().
    transform->transform.localScale = scaleVector;
    const float s = std::sin(a) / PulseDivisor() + 1;
    scaleVector = {s, s, 1};
    a += PulseStep();
}

void LevelButtonChallenge::SetUp(int lvl, GameMode m, bool selected, bool unlocked) {
    LevelButton::SetUp(lvl, m, selected, unlocked);
    // Replaces the bare number the base has just written, so the base call has to come first.
    if (levelText) levelText->text = LVTEXT + std::to_string(level + 1);
    if (levelImg) {
        // The picture fits its frame keeping the level's own shape.
        levelImg->sprite = ui::LevelPreviewPicture(level + 1, mode);
        levelImg->preserveAspect = true;
    }
}

// ---- layouts ----

namespace {
// The parts both screens share: background, title, back, page buttons, dots.
void BuildFrame(SelectLevelBase& s, engine::Node& body, const std::string& title, engine::Node*& dotRow) {
    ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1800, 2800});
    engine::Node& top = ui::AddRect(body, "TopBar", {0, 800}, {1080, 200});
    ScaleCustom2::Edge(top, {230, 170, 110, 0, 0});
    ui::AddImage(top, "Ribbon", ui::art::kTitleRibbon, {40, 0}, {700, 150});
    ui::AddLabel(top, "Title", title, {40, 12}, {560, 90}, 64);
    ui::AddButton(top, "Buutton_Back", ui::art::kSquareRed, {-430, 0}, {150, 150}, "\u25C0", 64,
                  [&s] { s.Buutton_Back(); });
    engine::Node& bottom = ui::AddRect(body, "BottomBar", {0, -780}, {1080, 200});
    ScaleCustom2::Edge(bottom, {-230, -170, -110, 0, 0});
    s.prevBtn = ui::AddButton(bottom, "Previous", ui::art::kSquareBlue, {-380, 0}, {170, 170}, "\u25C0", 70,
                              [&s] { s.Previous(); }).node;
    s.nextBtn = ui::AddButton(bottom, "Next", ui::art::kSquareBlue, {380, 0}, {170, 170}, "\u25B6", 70,
                              [&s] { s.Next(); }).node;
    dotRow = &ui::AddRect(bottom, "PageDots", {0, 150}, {900, 50});
    s.iconCurrentPage = ui::art::kDotOn;
    s.iconNormalPage = ui::art::kDotOff;
}
}  // namespace

void SelectLevelUI::Build(engine::Node& manager) {
    auto& s = ui::AddPanel<SelectLevelUI>(manager, "SelectLevelUI", false);
    BuildFrame(s, *s.body, "SELECT LEVEL", s.dotRow_);
    s.lockedSprite = ui::art::kLevelLocked;
    s.unlockedSprite = ui::art::kLevelUnlocked;
    s.currentSprite = ui::art::kLevelCurrent;
    engine::Node& grid = ui::AddRect(*s.body, "Grid", {0, 40}, {900, 1200});
    // Twelve buttons in three columns at x = -290, 0 and 290 and four rows from y = 450 down to
    // -450. A larger levelPerPage would leave levels without a button, which PrepareButtonUpTo
    // logs.
    for (int i = 0; i < 12; ++i) {
        const float x = float(i % 3 - 1) * 290, y = 450 - float(i / 3) * 300;
        // Named by the level they show when set up; placeholders until then.
        auto parts = ui::AddButton(grid, "LevelButton_" + std::to_string(i + 1), ui::art::kLevelLocked, {x, y},
                                   {230, 230}, "", 0, nullptr);
        auto& b = parts.node->AddComponent<LevelButton>();
        b.panelImg = parts.face;
        engine::Node& content = *parts.node->Find("Content");
        b.levelText = &ui::AddLabel(content, "LevelText", "", {0, 8}, {190, 130}, 96);
        b.lockIcon = &ui::AddImage(content, "Lock", ui::art::kLock, {72, 72}, {64, 77});
        // Added here and not passed to AddButton, because the LevelButton it calls is created on
        // the finished button's node.
        parts.button->AddListener([&b] { b.Select(); });
        // The order in this list is the slot order on the page, left to right and then down.
        s.buttons.push_back(&b);
    }
}

void SelectLevelChallengeUI::Build(engine::Node& manager) {
    auto& s = ui::AddPanel<SelectLevelChallengeUI>(manager, "SelectLevelChallengeUI", false);
    BuildFrame(s, *s.body, "CHALLENGE", s.dotRow_);
    s.lockedSprite = ui::art::kCardLocked;
    s.unlockedSprite = ui::art::kCardUnlocked;
    s.currentSprite = ui::art::kCardCurrent;
    engine::Node& grid = ui::AddRect(*s.body, "Grid", {0, 30}, {900, 1300});
    // Six cards in two columns at x = -200 and 200, with rows at y = 440, 0 and -440.
    for (int i = 0; i < 6; ++i) {
        const float x = (i % 2 == 0 ? -1.f : 1.f) * 200, y = 440 - float(i / 2) * 440;
        auto parts = ui::AddButton(grid, "LevelButton_" + std::to_string(i + 1), ui::art::kCardLocked, {x, y},
                                   {320, 420}, "", 0, nullptr);
        auto& b = parts.node->AddComponent<LevelButtonChallenge>();
        b.panelImg = parts.face;
        engine::Node& content = *parts.node->Find("Content");
        // The three squares shrink from 270 to 262 to 256, which leaves a dark edge and a light
        // frame around the picture.
        ui::AddImage(content, "PreviewEdge", "", {0, 40}, {270, 270}, {43, 43, 58, 255});
        ui::AddImage(content, "PreviewFrame", "", {0, 40}, {262, 262}, {207, 234, 247, 255});
        b.levelImg = &ui::AddImage(content, "Preview", "", {0, 40}, {256, 256});
        b.levelText = &ui::AddLabel(content, "LevelText", "", {0, -150}, {280, 60}, 46);
        // In a corner, so the locked level's picture still shows.
        b.lockIcon = &ui::AddImage(content, "Lock", ui::art::kLock, {105, 135}, {80, 96});
        parts.button->AddListener([&b] { b.Select(); });
        s.buttons.push_back(&b);
    }
    // The lock over a page beyond the unlocked challenge levels.
    engine::Node& lock = ui::AddRect(*s.body, "LockPage", {0, 50}, {940, 1300});
    auto& cover = ui::AddImage(lock, "Cover", ui::art::kLockCover, {0, 0}, {940, 1300});
    // The cover takes the presses, so the cards under it cannot be chosen. It reaches from y =
    // -600 to 700 and, as laid out here, leaves the page arrows in the bottom bar free.
    cover.raycastTarget = true;
    ui::AddImage(lock, "LockIcon", ui::art::kLock, {0, 260}, {200, 240});
    s.remindText = &ui::AddLabel(lock, "RemindText", "", {0, 0}, {820, 220}, 60);
    // Kept apart from the cover, so SetupLock can hide the offer while the page stays locked.
    s.lockPageRemindObj = ui::AddButton(lock, "ButtonAdUnlockPage", ui::art::kButtonOrange, {0, -260}, {600, 180},
                                        "WATCH AD", 64, [] { if (Instance) Instance->ButtonAdUnlockPage(); }).node;
    s.lockPageObj = &lock;
    // Hidden until SetupLock finds a page that needs it.
    lock.SetActive(false);
}
