// The panel system and the menus through direct calls on a fresh game.
#include <gtest/gtest.h>

#include <stdexcept>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "ui/ChallengeDialogs.h"
#include "ui/FocusNavigator.h"
#include "ui/HomeUI.h"
#include "ui/Layout.h"
#include "ui/MessageUI.h"
#include "ui/Panel.h"
#include "ui/RateUI.h"
#include "ui/SelectLevelUI.h"
#include "ui/SettingUI.h"
#include "ui/UiQuery.h"
#include "shop/SkinManager.h"

using engine::Vec2;
using engine::Vec3;

namespace {
// The asset folder comes from the WRIGGLE_ASSETS macro, so its path is settled when the tests are
// built.
GameOptions WithAssets() {
    GameOptions o;
    o.assets = WRIGGLE_ASSETS;
    return o;
}

// Each test gets its own Game, because googletest builds a new fixture object per test. The game
// member is constructed before the constructor body, which needs LevelManager::Instance to exist.
// The totals are pinned to 275 normal and 70 challenge levels, and the page numbers and captions
// below rest on them. The destructor body resets FlowScreens before the game member is destroyed,
// so the reset still finds the panels alive.
struct Menus : ::testing::Test {
    Game game{WithAssets()};
    Menus() { LevelManager::Instance->totalLevels = {275, 70}; }
    ~Menus() override { FlowScreens::Reset(); }
    // Time is counted in frames, 60 to a second. Adding 0.5 rounds to the nearest frame, since a
    // float product just under a whole number would otherwise lose one: 0.1 s gives 6 frames.
    void Run(float seconds) { game.world.StepFrames(int(seconds * 60 + 0.5f)); }
    std::vector<std::string> On() const { return ui::PanelsOn(); }
    // Level n's button on the shown page of a selection screen, or null.
    static LevelButton* ButtonOf(SelectLevelBase& s, int n) {
        // Hidden buttons are passed over, because a short page leaves some of them off. The stored
        // level counts from 0, so the button of level 1 holds 0.
        for (LevelButton* b : s.buttons)
            if (b->node().ActiveSelf() && b->level + 1 == n) return b;
        return nullptr;
    }
};

// Stands for a panel whose set-up fails: the exception has to be caught by PanelManager::Init, and
// its text must reach the log.
class ThrowingUI : public engine::ComponentT<ThrowingUI, Panel> {
public:
    void PostInit() override { throw std::runtime_error("no layout"); }
};
class PlainUI : public engine::ComponentT<PlainUI, Panel> {
public:
    // Counts the calls, so a test can tell a panel set up once from one skipped or set up twice.
    int inits = 0;
    void PostInit() override { ++inits; }
};
}  // namespace

// The game is looked at without a single frame run, so everything here must already hold when the
// Game constructor returns.
TEST_F(Menus, EveryPanelIsRegisteredAtCreationAndOnlyHomeIsOnAfterStartUp) {
    EXPECT_NE(LoadingUI::Instance, nullptr);
    EXPECT_NE(SelectLevelUI::Instance, nullptr) << "a panel that starts off is registered too";
    EXPECT_NE(SelectLevelChallengeUI::Instance, nullptr);
    EXPECT_NE(SettingUI::Instance, nullptr);
    EXPECT_NE(RateUI::Instance, nullptr);
    EXPECT_NE(MessageUI::Instance, nullptr);
    EXPECT_NE(ChallengeModeCompletedCheckPointUI::Instance, nullptr);
    EXPECT_NE(ChallengeModeUnlockUI::Instance, nullptr);
    EXPECT_FALSE(SettingUI::Instance->node().ActiveSelf());
    // The whole list is compared, so a second panel left on at start-up fails here as well.
    EXPECT_EQ(On(), std::vector<std::string>{"HomeUI"});
    // An index outside the list, below or above, gives null, so a caller has to check the result.
    EXPECT_EQ(PanelManager::Instance->GetPanel(-1), nullptr);
    EXPECT_EQ(PanelManager::Instance->GetPanel(1000), nullptr);
}

// Long after the last key (the focus has had nothing to do), Tab still puts
// the ring on a home button in that frame, and a tap takes it away.
TEST_F(Menus, TabAfterALongIdleShowsTheFocusRingAtOnce) {
    // Three seconds are 180 frames without input, long enough for the focus code to have gone
    // idle.
    Run(3);
    FocusNavigator* nav = FocusNavigator::Instance;
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(nav->ring, nullptr);
    EXPECT_FALSE(nav->ring->ActiveSelf());
    // The key is held across exactly one frame and released after it, so the ring has to appear in
    // the very frame that first sees the key.
    game.world.GetInput().PressKey(engine::Key::Tab);
    game.world.Step();
    game.world.GetInput().ReleaseKey(engine::Key::Tab);
    EXPECT_NE(nav->focused, nullptr);
    EXPECT_TRUE(nav->ring->ActiveSelf());
    // Press and release fall in separate frames, so each is seen by a step of its own.
    game.world.GetInput().PressPointer({5, 5});
    game.world.Step();
    game.world.GetInput().ReleasePointer({5, 5});
    game.world.Step();
    EXPECT_FALSE(nav->ring->ActiveSelf());
}

TEST_F(Menus, APanelThatFailsToInitialiseIsLoggedAndTheOthersStillRun) {
    // A second manager under its own canvas keeps the broken panel away from the game's real ones.
    // Init is called directly and no frame is run, so the results below come from that call alone.
    engine::Node& root = game.world.Root().AddChild("Other");
    root.AddComponent<engine::Canvas>();
    auto& manager = root.AddComponent<PanelManager>();
    // The failing panel comes first on purpose: the plain one after it is set up only if Init
    // carries on past the exception.
    root.AddChild("Broken").AddComponent<ThrowingUI>();
    root.AddChild("NoPanel");
    auto& plain = root.AddChild("Plain").AddComponent<PlainUI>();
    engine::LogCapture log;
    manager.Init();
    EXPECT_EQ(plain.inits, 1);
    // The list keeps one entry per child in child order, even for a child that has no panel.
    // Indexes therefore match the children: 0 is Broken, 1 is NoPanel, 2 is Plain.
    ASSERT_EQ(manager.panels.size(), 3u);
    EXPECT_EQ(manager.panels[1], nullptr) << "a child without a panel leaves an empty entry";
    // One failure gives one line, and it must carry both the node's name and the exception's text,
    // or the broken panel could not be found from the log.
    ASSERT_EQ(log.error.size(), 1u);
    EXPECT_NE(log.error[0].find("Broken"), std::string::npos) << log.error[0];
    EXPECT_NE(log.error[0].find("no layout"), std::string::npos) << log.error[0];
}

// IsShown and ActiveSelf part ways during a closing: the panel no longer counts as shown, while
// its node stays active until the animation is over.
TEST_F(Menus, APopUpOpensOverHomeAndItsClosingAnimationEndsWithItOff) {
    HomeUI::Instance->Button_Setting();
    EXPECT_EQ(On(), (std::vector<std::string>{"HomeUI", "SettingUI"}));
    Run(0.3f);
    SettingUI::Instance->Button_Close();
    EXPECT_FALSE(SettingUI::Instance->IsShown()) << "closing counts as gone";
    EXPECT_TRUE(SettingUI::Instance->node().ActiveSelf()) << "while its closing animation plays";
    EXPECT_TRUE(SettingUI::Instance->ani->history.back() == "play:Closing") << SettingUI::Instance->ani->history.back();
    // The extra 0.05 s is three frames of slack past the closing time.
    Run(Panel::kCloseTime + 0.05f);
    EXPECT_FALSE(SettingUI::Instance->node().ActiveSelf());
    EXPECT_EQ(On(), std::vector<std::string>{"HomeUI"});
    // Opening again in the middle of a closing keeps it open.
    SettingUI::Instance->Active();
    // No frame runs between these calls, so the closing is interrupted at its very start.
    SettingUI::Instance->Close();
    SettingUI::Instance->Active();
    // If the end of the interrupted closing were still pending, it could switch the panel off
    // during this run.
    Run(0.5f);
    EXPECT_TRUE(SettingUI::Instance->IsShown());
    // The body must be back at full size too, not left at a scale from the closing animation.
    EXPECT_EQ(SettingUI::Instance->body->transform.localScale.x, 1.f);
}

// The upper edge of a band belongs to it: 0.45 is still band 0 and 0.451 is band 1, 0.5 is band 2
// and 0.51 band 3, 0.5625 (9:16) is band 3 and 0.5626 band 4. Above that there is no further edge,
// so 1.5 is band 4 as well.
TEST(AspectBands, FiveBandsByWidthOverHeight) {
    struct Case {
        float aspect;
        int band;
    } cases[] = {{0.40f, 0}, {0.45f, 0}, {0.451f, 1}, {9.f / 19.f, 1}, {9.f / 19.5f, 1}, {0.48f, 2}, {0.5f, 2},
                 {0.51f, 3}, {0.5625f, 3}, {0.5626f, 4}, {0.75f, 4}, {1.5f, 4}};
    for (const auto& c : cases) EXPECT_EQ(ScaleCustom2::Band(c.aspect), c.band) << c.aspect;
    // BandOf divides width by height first: 540 / 960 is 0.5625, 443 / 960 about 0.461, and 720 /
    // 960 is 0.75.
    EXPECT_EQ(ScaleCustom2::BandOf({540, 960}), 3);
    EXPECT_EQ(ScaleCustom2::BandOf({443, 960}), 1);
    EXPECT_EQ(ScaleCustom2::BandOf({720, 960}), 4);
}

namespace {
// The size is a plain public field, so a test can resize the screen between two frames.
struct SizedPlatform : engine::Platform {
    Vec2 size;
    explicit SizedPlatform(Vec2 s) : size(s) {}
    Vec2 ScreenSize() const override { return size; }
};
}  // namespace

TEST(AspectBands, AnElementTakesItsBandsScaleAndPositionAndFollowsAResize) {
    engine::World world;
    // The world takes ownership through the unique_ptr below. The raw pointer is kept only to
    // change the size later and is valid as long as the world lives.
    auto* platform = new SizedPlatform({480, 960});
    world.SetPlatform(std::unique_ptr<engine::Platform>(platform));
    engine::Node& n = world.Root().AddChild("Bar");
    auto& s = n.AddComponent<ScaleCustom2>();
    s.bScale = s.bChangePosition = true;
    for (int i = 0; i < 5; ++i) {
        // Every band gets its own values, so the result tells which band was used: band i has
        // scale i + 1 and height 100 * i. A scale of 3 with a height of 200 can only be band 2.
        s.scales[size_t(i)] = {1.f + float(i), 1, 1};
        s.positions[size_t(i)] = {0, 100.f * float(i), 0};
    }
    world.Step();
    EXPECT_EQ(n.transform.localScale.x, 3.f) << "0.5 is band 2";
    EXPECT_EQ(n.transform.localPosition.y, 200.f);
    // 720 / 960 is 0.75, band 4, so the scale becomes 5 on the next frame without any call to the
    // component.
    platform->size = {720, 960};
    world.Step();
    EXPECT_EQ(n.transform.localScale.x, 5.f);
    // Only what is asked for changes.
    engine::Node& m = world.Root().AddChild("Still");
    // Only bScale is set here. The odd position 7, 8 would be lost if the component also wrote its
    // band's position.
    m.transform.localPosition = {7, 8, 0};
    m.AddComponent<ScaleCustom2>().bScale = true;
    world.Step();
    EXPECT_EQ(m.transform.localPosition.x, 7.f);
}

// The side inset of 20 is taken off both sides, 500 - 2 * 20 = 460, and the top inset of 60 once,
// 900 - 60 = 840. The centre then moves by half the top inset, to -30, which leaves the bottom
// edge where it was: -30 - 420 is -450, the same as half of 900.
TEST(AspectBands, TheSafeAreaInsetsTheSidesAndTheTop) {
    struct Notched : engine::Platform {
        std::array<float, 4> SafeArea() const override { return {20, 60, 500, 900}; }
    };
    engine::World world;
    world.SetPlatform(std::make_unique<Notched>());
    engine::Node& canvas = world.Root().AddChild("Canvas");
    canvas.AddComponent<engine::Canvas>().referenceResolution = {500, 900};  // one pixel per reference pixel
    engine::Node& n = canvas.AddChild("Area");
    n.AddComponent<engine::RectTransform>().size = {500, 900};
    n.AddComponent<SafeAreaHandler>();
    engine::LogCapture log;
    world.Step();
    EXPECT_EQ(n.GetComponent<engine::RectTransform>()->size, Vec2(460, 840));
    EXPECT_EQ(n.transform.localPosition.y, -30.f);
    EXPECT_TRUE(log.HasDebug("SAFE AREA: (500.00, 900.00) ")) << (log.debug.empty() ? "" : log.debug[0]);
}

// Pages count from 0 and levels from 1. 275 levels at 12 a page fill 22 pages and part of a 23rd,
// whose index is 22. Its first level is 22 * 12 + 1 = 265.
TEST(LevelPagesMath, PagesOfBothModesAndCountsBelowOne) {
    EXPECT_EQ(LevelPages::LastPage(275, 12), 22) << "23 pages";
    EXPECT_EQ(LevelPages::LastPage(70, 6), 11) << "12 pages";
    EXPECT_EQ(LevelPages::PageOf(12, 12), 0);
    EXPECT_EQ(LevelPages::PageOf(13, 12), 1);
    EXPECT_EQ(LevelPages::PageOf(275, 12), 22);
    EXPECT_EQ(LevelPages::LevelAt(22, 12, 0), 265);
    engine::LogCapture log;
    // A count below 1 is taken as 1: no levels still give page 0, and ten levels at 0 a page
    // become ten pages, the last being 9. Level 0 in PageOf is not a count, so it gives page 0 and
    // adds no error line.
    EXPECT_EQ(LevelPages::LastPage(0, 12), 0);
    EXPECT_EQ(LevelPages::LastPage(10, 0), 9);
    EXPECT_EQ(LevelPages::PageOf(0, 12), 0);
    EXPECT_EQ(log.error.size(), 2u) << "one line for each count below 1";
}

TEST_F(Menus, NormalSelectionOnAFreshInstallAndItsWrapAround) {
    HomeUI::Instance->Button_SelectLevel();
    auto& s = *SelectLevelUI::Instance;
    EXPECT_EQ(On(), std::vector<std::string>{"SelectLevelUI"});
    EXPECT_EQ(s.current, 0);
    LevelButton* first = ButtonOf(s, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isSelected);
    EXPECT_FALSE(first->isLocked);
    // On a fresh install only level 1 is open, so the other eleven buttons of the first page must
    // be locked.
    for (int n = 2; n <= 12; ++n) {
        LevelButton* b = ButtonOf(s, n);
        ASSERT_NE(b, nullptr) << n;
        EXPECT_TRUE(b->isLocked) << n;
        EXPECT_EQ(b->levelText->text, std::to_string(n)) << "a locked level still shows its number";
        EXPECT_NE(b->levelText->color.r, 255) << "greyed";
        EXPECT_EQ(b->panelImg->sprite, s.lockedSprite) << n;
    }
    EXPECT_EQ(first->panelImg->sprite, s.currentSprite);
    Run(0.5f);
    EXPECT_NE(first->node().transform.localScale.x, 1.f) << "the current level pulses";

    s.Previous();
    EXPECT_EQ(s.current, 22) << "previous on page 0 shows the last page";
    EXPECT_NE(ButtonOf(s, 265), nullptr);
    EXPECT_NE(ButtonOf(s, 275), nullptr);
    // The last page holds levels 265 to 275, which is 11 buttons, so the one at index 11 has no
    // level to show.
    EXPECT_FALSE(s.buttons[11]->node().ActiveSelf()) << "the last page hides its twelfth button";
    int shownDots = 0;
    // ActiveSelf is a bool and adds 1 for each dot that is on. The sum must be the number of
    // pages, 23, not the length of the icon list.
    for (auto* dot : s.listPageIcon) shownDots += dot->node().ActiveSelf();
    EXPECT_EQ(shownDots, 23);
    EXPECT_EQ(s.listPageIcon[22]->sprite, s.iconCurrentPage);
    s.Next();
    EXPECT_EQ(s.current, 0) << "next on the last page shows page 0";
    EXPECT_EQ(s.listPageIcon[0]->sprite, s.iconCurrentPage);
    EXPECT_EQ(s.listPageIcon[22]->sprite, s.iconNormalPage);

    // A locked level does not start.
    ButtonOf(s, 5)->Select();
    // The refusal has three parts: the message comes up, the selection stays on, and the load
    // counter stays 0, which shows that no level was loaded behind the message.
    EXPECT_TRUE(MessageUI::Instance->IsShown());
    EXPECT_EQ(MessageUI::Instance->messageText->text, "Keep playing to unlock");
    EXPECT_TRUE(s.IsShown());
    EXPECT_EQ(GameController::Instance->loadedLevelCount, 0);
}

TEST_F(Menus, AfterLevelTwelveTheSelectionOpensOnPageOneWithLevelThirteenCurrent) {
    // Level 13 is the first of the second page, since (13 - 1) / 12 is 1, so this is the smallest
    // value that opens the selection there.
    PrefInfo::SetTotalUnlockedLevel(13, GameMode::RoridAdove);
    SelectLevelUI::Instance->SetUp(GameMode::RoridAdove);
    auto& s = *SelectLevelUI::Instance;
    EXPECT_EQ(s.current, 1);
    ASSERT_NE(ButtonOf(s, 13), nullptr);
    EXPECT_TRUE(ButtonOf(s, 13)->isSelected);
    EXPECT_TRUE(ButtonOf(s, 14)->isLocked);
    // Going back one page shows that the levels before the current one stay open.
    s.Previous();
    EXPECT_FALSE(ButtonOf(s, 12)->isLocked);
    EXPECT_EQ(ButtonOf(s, 12)->levelText->text, "12");
}

TEST_F(Menus, ALevelButtonStartsItsLevelAndTheHomePlayButtonTheFurthest) {
    // Level 2 is made the furthest one, so that starting level 1 from its button and level 2 from
    // the home button cannot be mistaken for each other.
    PrefInfo::OpenLevel(2, GameMode::RoridAdove);
    PrefInfo::SetTotalUnlockedLevel(2, GameMode::RoridAdove);
    HomeUI::Instance->Button_SelectLevel();
    ButtonOf(*SelectLevelUI::Instance, 1)->Select();
    Run(0.1f);
    EXPECT_EQ(On(), std::vector<std::string>{"GameUI"}) << "the play screen alone";
    EXPECT_EQ(GameController::Instance->currentLevel, 1);
    EXPECT_EQ(GameController::Instance->loadedLevelCount, 1);
    HomeUI::Instance->Active();
    HomeUI::Instance->Button_PlayNow();
    EXPECT_FALSE(HomeUI::Instance->IsShown());
    EXPECT_EQ(GameController::Instance->currentLevel, 2) << "play starts the furthest level";
}

// SetUp and Next both fill a page that is too large for the buttons there are, yet together they
// may log only one line. Paging itself must go on, so the current page becomes 1.
TEST_F(Menus, TooFewButtonsForAPageAreSkippedWithOneErrorLine) {
    auto& s = *SelectLevelUI::Instance;
    s.levelPerPage = 20;
    engine::LogCapture log;
    s.SetUp(GameMode::RoridAdove);
    s.Next();
    EXPECT_EQ(log.error.size(), 1u);
    EXPECT_EQ(s.current, 1);
    s.levelPerPage = 0;
    // The log is emptied so that the last check sees only errors caused by the count of 0.
    log.Clear();
    s.SetUp(GameMode::RoridAdove);
    EXPECT_TRUE(s.IsShown());
    EXPECT_FALSE(log.error.empty()) << "a count of 0 is taken as 1";
}

TEST_F(Menus, ChallengeIsRefusedBeforeItsUnlockAndOpensAfter) {
    HomeUI::Instance->Active();
    // The caption takes its 70 from the challenge total set in the fixture. The number before it
    // goes from 0 to 1 once the mode is unlocked and its first level opened.
    EXPECT_EQ(HomeUI::Instance->challengeText->text, "LEVEL 0/70");
    HomeUI::Instance->Button_Challenge();
    EXPECT_TRUE(HomeUI::Instance->IsShown());
    EXPECT_TRUE(MessageUI::Instance->IsShown());
    EXPECT_EQ(MessageUI::Instance->messageText->text, "COMPLETE LEVEL 10 TO UNLOCK THIS MODE");
    // The message is dismissed first, because the list of panels is compared in full further down.
    MessageUI::Instance->Button_Ok();

    Controller::UnlockLevelChallenge(0, GameMode::Challenge);
    PrefInfo::OpenLevel(1, GameMode::Challenge);
    HomeUI::Instance->Active();
    EXPECT_TRUE(HomeUI::Instance->notiChallengeObject->ActiveSelf()) << "the badge shows the new mode";
    EXPECT_EQ(HomeUI::Instance->challengeText->text, "LEVEL 1/70");
    HomeUI::Instance->Button_Challenge();
    EXPECT_EQ(On(), std::vector<std::string>{"SelectLevelChallengeUI"});
    // Entering the selection clears the stored notice, so the badge marks the mode as new only
    // until it is first opened.
    EXPECT_FALSE(PrefInfo::IsNotiChallenge());
    auto& c = *SelectLevelChallengeUI::Instance;
    EXPECT_EQ(c.current, 0);
    EXPECT_TRUE(ButtonOf(c, 1)->isSelected);
    EXPECT_EQ(ButtonOf(c, 1)->levelText->text, "LEVEL 1");
    EXPECT_EQ(ButtonOf(c, 2)->levelText->text, "LEVEL 2") << "a locked challenge button keeps its caption";
    EXPECT_TRUE(ButtonOf(c, 2)->isLocked);
}

TEST_F(Menus, TheChallengePageLockWithAndWithoutTheAdvertisementOffer) {
    Controller::UnlockLevelChallenge(0, GameMode::Challenge);  // index 1: levels 1-6
    auto& c = *SelectLevelChallengeUI::Instance;
    c.SetUp(GameMode::Challenge);
    EXPECT_FALSE(c.lockPageObj->ActiveSelf()) << "the first page is never locked";
    // Three kinds of page follow: page 0 is open, page 1 is locked with the advertisement offer,
    // and page 2 is locked without it and names level 50 instead of 30.
    c.Next();
    EXPECT_TRUE(c.lockPageObj->ActiveSelf());
    EXPECT_TRUE(c.lockPageRemindObj->ActiveSelf());
    EXPECT_EQ(c.remindText->text, "COMPLETE LEVEL 30 OR WATCH ADS TO UNLOCK");
    c.Next();
    EXPECT_TRUE(c.lockPageObj->ActiveSelf());
    EXPECT_FALSE(c.lockPageRemindObj->ActiveSelf());
    EXPECT_EQ(c.remindText->text, "COMPLETE LEVEL 50 TO UNLOCK");
    // Three steps back from page 2 go over 1 and 0 to 11, the last of the 12 challenge pages. The
    // two steps forward after that lead over 0 to page 1, the one with the offer.
    c.Previous();
    c.Previous();
    c.Previous();
    EXPECT_EQ(c.current, 11) << "wraps over the challenge pages";
    c.Next();
    c.Next();
    // The advertisement's reward lifts the lock and opens the next block.
    c.DoUnlockChallengePage();
    EXPECT_FALSE(c.lockPageObj->ActiveSelf());
    // The stored value becomes 7, the first level of the second block of six, so the highest level
    // is then 12.
    EXPECT_EQ(PrefInfo::GetChallengeUnlock(), 7);
    EXPECT_EQ(Controller::GetMaxLevel(), 12);
}

TEST_F(Menus, MessagesAppearOverWhateverIsOnAndRunTheirActionOnce) {
    int ran = 0;
    MessageUI::Instance->Setup("T", "with an action", [&] { ++ran; });
    // Setup replaces the waiting action even when none is given, so the first one must never run.
    // The short form also puts the default title back.
    MessageUI::Instance->Setup("no action");
    EXPECT_FALSE(MessageUI::Instance->HasPendingAction()) << "a new Setup clears the old action";
    EXPECT_EQ(MessageUI::Instance->titleText->text, "MESSAGE");
    MessageUI::Instance->Button_Ok();
    EXPECT_EQ(ran, 0);
    // OK and Close must both run the action. The further Close on a message already dismissed must
    // not run it again, so the action has to be dropped once used.
    for (bool ok : {true, false}) {
        ran = 0;
        MessageUI::Instance->Setup("title", "text", [&] { ++ran; });
        if (ok) MessageUI::Instance->Button_Ok();
        else MessageUI::Instance->Button_Close();
        EXPECT_EQ(ran, 1);
        MessageUI::Instance->Button_Close();
        EXPECT_EQ(ran, 1) << "the action ran once";
    }
    ran = 0;
    MessageUI::Instance->Setup("title", "text", [&] { ++ran; });
    // The message was opened last and has to be the top panel, so going back reaches it and not
    // the home screen under it.
    PanelManager::Instance->TopPanel()->OnBack();
    EXPECT_EQ(ran, 1) << "Escape dismisses like the close button";
    EXPECT_FALSE(MessageUI::Instance->IsShown());
    MessageUI::Instance->SetupComingSoon();
    EXPECT_EQ(MessageUI::Instance->messageText->text, "Coming soon.");
    EXPECT_TRUE(HomeUI::Instance->IsShown()) << "home stays under the message";
    // The flow's messages come here too.
    FlowScreens::Get().ShowMessage("CONGRATULATIONS", "done");
    EXPECT_EQ(MessageUI::Instance->titleText->text, "CONGRATULATIONS");
    EXPECT_TRUE(FlowScreens::Get().IsMessageShown());
}

TEST_F(Menus, BackOnHomeAsksToQuitOnlyWhereTheGameCanClose) {
    int quits = 0;
    // quitGame is static and outlives the fixture, while this function refers to a local counter.
    // It must not stay set after the test; the null assigned further down also takes care of that.
    HomeUI::quitGame = [&] { ++quits; };
    HomeUI::Instance->OnBack();
    EXPECT_TRUE(MessageUI::Instance->IsShown());
    MessageUI::Instance->Button_Ok();
    EXPECT_EQ(quits, 1);
    // Gives the message time to finish closing, so that it is not still on when the list of panels
    // is compared at the end.
    Run(0.5f);
    // A browser tab cannot be closed by its page: nothing is asked there.
    HomeUI::quitGame = nullptr;
    HomeUI::Instance->OnBack();
    EXPECT_FALSE(MessageUI::Instance->IsShown());
    EXPECT_EQ(On(), std::vector<std::string>{"HomeUI"});
}

TEST_F(Menus, ALevelThatCannotBeLoadedSendsThePlayerHomeWithAMessage) {
    // Home is switched off first, so finding it shown afterwards proves that the failed load
    // brought it back.
    HomeUI::Instance->Deactive();
    // 9999 is far beyond the 275 levels there are.
    GameController::Instance->SetUp(9999, GameMode::RoridAdove);
    Run(0.2f);
    EXPECT_TRUE(HomeUI::Instance->IsShown());
    EXPECT_TRUE(MessageUI::Instance->IsShown());
    EXPECT_EQ(MessageUI::Instance->messageText->text, "This level could not be loaded. Please try another one.");
}

TEST_F(Menus, RatingStoresAndOnlyFiveStarsOpenTheStorePage) {
    auto& r = *RateUI::Instance;
    // This is a reference to the platform's own list, so addresses opened later show up in it.
    auto& opened = game.world.GetPlatform().openedUrls;
    r.SetUp();
    // Nothing can be sent before a star is chosen.
    EXPECT_FALSE(r.rateBtn->interactable);
    EXPECT_TRUE(r.tutHand1->ActiveSelf());
    // Stars count from 0, so 2 means three stars and lights images 0 to 2. The fifth star has an
    // unlit sprite of its own, which is why images 3 and 4 are compared with different ones.
    r.SetStar(2);
    EXPECT_EQ(r.starImgs[0]->sprite, r.starActiveSprite);
    EXPECT_EQ(r.starImgs[2]->sprite, r.starActiveSprite);
    EXPECT_EQ(r.starImgs[3]->sprite, r.starDeactiveSprite);
    EXPECT_EQ(r.starImgs[4]->sprite, r.starDeactivesSprite2);
    r.SetStar(3);
    // Index 3 is four stars: the rating is stored, but no page is opened. Only index 4, five
    // stars, does that below.
    r.RateNow();
    EXPECT_EQ(PrefInfo::ReadInt("Rate", 0), 1);
    EXPECT_TRUE(opened.empty());
    r.SetUp();
    r.SetStar(4);
    EXPECT_TRUE(r.tutHand2->ActiveSelf());
    EXPECT_FALSE(r.tutHand1->ActiveSelf());
    EXPECT_TRUE(r.rateBtn->interactable);
    r.RateNow();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=com.wriggle.game");
    r.SetUp();
    r.Later();
    EXPECT_FALSE(r.IsShown());
}

// A setting is used only when it is https with a plain host; a trailing slash is absorbed, so the
// joined path has a single one. Another scheme, a space, shell characters, a user part or a host
// that starts with a dash all give the default page.
TEST(StoreAddress, OnlyAPlainHttpsAddressFromTheSettingIsUsed) {
    Game game;
    struct Case {
        const char* setting;
        const char* page;
    } cases[] = {
        {"https://store.example.org", "https://store.example.org/store/apps/details?id=com.wriggle.game"},
        {"https://store.example.org/", "https://store.example.org/store/apps/details?id=com.wriggle.game"},
        {"http://store.example.org", "https://play.google.com/store/apps/details?id=com.wriggle.game"},
        {"https://x.org/a b", "https://play.google.com/store/apps/details?id=com.wriggle.game"},
        {"https://x.org;rm -rf ~", "https://play.google.com/store/apps/details?id=com.wriggle.game"},
        {"https://user@x.org", "https://play.google.com/store/apps/details?id=com.wriggle.game"},
        {"javascript:alert(1)", "https://play.google.com/store/apps/details?id=com.wriggle.game"},
        {"https://-x.org", "https://play.google.com/store/apps/details?id=com.wriggle.game"},
    };
    for (const auto& c : cases) {
        // The setting is read again at each call, so one Game serves all the cases.
        PrefInfo::Store().SetString(RateUI::kStoreKey, c.setting);
        EXPECT_EQ(RateUI::StorePageAddress(), c.page) << c.setting;
    }
    // This test does not use the Menus fixture, so it has to do the reset itself, while the game
    // still exists.
    FlowScreens::Reset();
}

TEST_F(Menus, SettingsTogglesFlipAndStoreTheirKeys) {
    HomeUI::Instance->Button_Setting();
    auto& s = *SettingUI::Instance;
    EXPECT_TRUE(s.buttonMusic->activeObj->ActiveSelf());
    EXPECT_EQ(s.levelDesignText->text, "CURRENT: HARD");
    EXPECT_EQ(s.versionText->text.rfind("Version ", 0), 0u);
    s.Button_Music();
    s.Button_Sound();
    // The fallback given to ReadInt is the opposite of the expected value, so a key that was never
    // written fails the check. Vibration was not touched and keeps its 1.
    EXPECT_EQ(PrefInfo::ReadInt("Music", 1), 0);
    EXPECT_EQ(PrefInfo::ReadInt("SoundOn", 1), 0);
    EXPECT_EQ(PrefInfo::ReadInt("Vibration", 1), 1);
    EXPECT_FALSE(s.buttonMusic->activeObj->ActiveSelf());
    EXPECT_TRUE(s.buttonMusic->deactiveObj->ActiveSelf());
    // Changed elsewhere (settings change through the sound manager), shown when the dialog opens again.
    ASSERT_TRUE(SoundManager::Instance);
    SoundManager::Instance->SetActivating(AudioType::Music, true);
    // Here the fallback is 0, so only a stored 1 passes.
    EXPECT_EQ(PrefInfo::ReadInt("Music", 0), 1);
    // The dialog was open during the change, so it is closed and opened again: Active has to bring
    // the toggles up to date.
    s.Button_Close();
    Run(0.3f);
    s.Active();
    EXPECT_TRUE(s.buttonMusic->activeObj->ActiveSelf());
    s.Button_Tutorial();
    // No frame runs before this check, so a closing animation would still have the node on.
    EXPECT_FALSE(s.node().ActiveSelf()) << "the tutorial button switches the dialog off at once";
}

TEST_F(Menus, TheChallengeDialogsArePanelsOverTheGame) {
    FlowScreens::Get().ShowChallengeUnlocked();
    EXPECT_TRUE(ChallengeModeUnlockUI::Instance->IsShown());
    ChallengeModeUnlockUI::Instance->Button_Ok();
    EXPECT_FALSE(ChallengeModeUnlockUI::Instance->IsShown());
    // With only the first block open, the checkpoint names level 30, the same condition as on the
    // second challenge page.
    Controller::UnlockLevelChallenge(0, GameMode::Challenge);
    FlowScreens::Get().ShowCheckpoint();
    auto& c = *ChallengeModeCompletedCheckPointUI::Instance;
    EXPECT_TRUE(c.IsShown());
    EXPECT_EQ(c.notiText->text, "COMPLETE LEVEL 30 NORMAL MODE TO UNLOCK NEW LEVEL OR UNLOCK NOW WITH ADS");
    c.OnBack();
    EXPECT_FALSE(c.IsShown());
}

TEST_F(Menus, TheHomeCharacterWearsTheSelectedSkin) {
    auto* skins = SkinManager::Instance;
    ASSERT_NE(skins, nullptr);
    // An assertion that ends the test, because skin 1 is looked up below.
    ASSERT_GE(skins->TotalSkinCount(), 2);
    auto* home = HomeUI::Instance;
    home->Active();
    EXPECT_EQ(home->mascotHead->sprite, skins->GetSkinData(0)->art.headSprite);
    skins->OpenSkin(1);
    skins->SelectSkin(1);
    // Home is closed and opened again before the check, so the new skin is expected on opening,
    // not while the screen stays on.
    home->Deactive();
    home->Active();
    EXPECT_EQ(home->mascotHead->sprite, skins->GetSkinData(1)->art.headSprite);
    // Guards the line above: if both skins shared a head sprite, it would pass without any change.
    EXPECT_NE(home->mascotHead->sprite, skins->GetSkinData(0)->art.headSprite);
    EXPECT_EQ(home->mascotBody[1]->sprite, skins->GetSkinData(1)->art.listBodySprite1[0]);
}
