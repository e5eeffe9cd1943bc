#pragma once
// The two level-selection screens: the levels of one mode page by page as
// buttons in three looks (locked, unlocked, current), page dots, next and
// previous with wrap-around. The challenge screen also locks pages beyond the
// unlocked challenge levels.
#include <string>
#include <vector>

#include "core/GameMode.h"
#include "engine/Components.h"
#include "ui/Panel.h"

class LevelButton;

// Page arithmetic for T levels and p levels per page. A count below 1 is
// taken as 1 (one error line), so nothing divides by zero.
struct LevelPages {
    static int LastPage(int total, int perPage);
    static int PageOf(int level, int perPage);
    // The level button i of page c shows.
    static int LevelAt(int page, int perPage, int i) { return page * SafeCount(perPage) + i + 1; }
    static int SafeCount(int n);
};

class SelectLevelBase : public Panel {
public:
    std::vector<LevelButton*> buttons;
    GameMode currentMode = GameMode::RoridAdove;
    std::string lockedSprite, unlockedSprite, currentSprite;
    std::vector<engine::Image*> listPageIcon;
    std::string iconCurrentPage, iconNormalPage;
    engine::Node* nextBtn = nullptr;
    engine::Node* prevBtn = nullptr;
    int levelPerPage = 12;
    int current = 0;

    virtual void SetUp(GameMode mode) = 0;
    virtual void Next();
    virtual void Previous();
    virtual void OnSelected(LevelButton& button);
    void Buutton_Back();
    void OnBack() override { Buutton_Back(); }
    void Deactive() override { Panel::Deactive(); }
    void Active() override { swiping_ = false; Panel::Active(); }
    // Horizontal swipes turn the pages.
    void Update(float) override;

    int Total() const;
    int LastPage() const { return LevelPages::LastPage(Total(), levelPerPage); }

protected:
    void SetText();
    void UpdatePageIcon();
    // m: the furthest playable level of this screen.
    void PrepareButtonUpTo(int m);
    virtual void PrepareButton() = 0;
    engine::Node* dotRow_ = nullptr;
    bool swiping_ = false;
    float swipeStartX_ = 0;
    bool reportedOutside_ = false;
};

class SelectLevelUI : public engine::ComponentT<SelectLevelUI, SelectLevelBase> {
public:
    static SelectLevelUI* Instance;
    ~SelectLevelUI() override;
    void PostInit() override { Instance = this; }
    void SetUp(GameMode mode) override;
    static void Build(engine::Node& manager);

protected:
    void PrepareButton() override;
};

class SelectLevelChallengeUI : public engine::ComponentT<SelectLevelChallengeUI, SelectLevelBase> {
public:
    static SelectLevelChallengeUI* Instance;
    SelectLevelChallengeUI() { levelPerPage = 6; currentMode = GameMode::Challenge; }
    ~SelectLevelChallengeUI() override;
    void PostInit() override { Instance = this; }
    void SetUp(GameMode mode) override;
    void Next() override;
    void Previous() override;
    void SetupLock();
    void ButtonAdUnlockPage();
    void DoUnlockChallengePage();
    static void Build(engine::Node& manager);

    engine::Label* remindText = nullptr;
    engine::Node* lockPageObj = nullptr;
    engine::Node* lockPageRemindObj = nullptr;
    std::string REMINDLEVELTEXT = "COMPLETE LEVEL {0} OR WATCH ADS TO UNLOCK";
    std::string REMINDLEVELTEXT1 = "COMPLETE LEVEL {0} TO UNLOCK";

protected:
    void PrepareButton() override;
};

// One level of a page. `level` is 0-based; the button shows level + 1.
class LevelButton : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LevelButton>(*this); }
    int level = 0;
    GameMode mode = GameMode::RoridAdove;
    engine::Label* levelText = nullptr;
    engine::Image* panelImg = nullptr;
    engine::Image* lockIcon = nullptr;  // shown on a locked button
    bool isLocked = true;
    bool isSelected = false;
    engine::Node* transform = nullptr;
    float a = 0;
    engine::Vec3 scaleVector{1, 1, 1};

    virtual void SetUp(int level, GameMode mode, bool isSelected, bool isUnlocked);
    void Select();
    void Update(float) override;

protected:
    SelectLevelBase* Screen() const;
    virtual float PulseDivisor() const { return 13; }
    virtual float PulseStep() const;
};

class LevelButtonChallenge : public LevelButton {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LevelButtonChallenge>(*this); }
    engine::Image* levelImg = nullptr;
    std::string LVTEXT = "LEVEL ";
    void SetUp(int level, GameMode mode, bool isSelected, bool isUnlocked) override;

protected:
    float PulseDivisor() const override { return 50; }
    float PulseStep() const override;
};
