/*
 * Builds the home screen's nodes in code, keeps its texts, badge and mascot up to date, and leads
 * from it to the other screens. Build makes the tree and stores the nodes that change later in the
 * panel's fields; its buttons look up Instance when they are pressed. PostInit registers that
 * Instance and the two hooks by which other code comes back here, both ending in Active. Active
 * refreshes what may have changed before it shows the panel, then starts the mascot after a short
 * wait. The button handlers click, hide home where a full screen replaces it, and hand over to the
 * next panel.
 */
#include "ui/HomeUI.h"

#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "gameplay/GameplayController_Zindle.h"
#include "services/AnalyticsManager.h"
#include "ui/LabelCoin.h"
#include "ui/Layout.h"
#include "ui/MessageUI.h"
#include "ui/MyLevelsUI.h"
#include "ui/SelectLevelUI.h"
#include "ui/SettingUI.h"
#include "ui/ShopCoinUI.h"
#include "shop/SkinManager.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

// The panel whose PostInit ran last; null once that panel is destroyed, which is why the callbacks
// test it first.
HomeUI* HomeUI::Instance = nullptr;
std::function<void()> HomeUI::openSkinShop;
std::function<void()> HomeUI::quitGame;
// Each game's own (engine/WorldScoped.h).
static const bool hooksScoped = engine::ScopeToWorld(HomeUI::openSkinShop) && engine::ScopeToWorld(HomeUI::quitGame);

namespace {
// This helper and the next do nothing when their manager does not exist, so the handlers call them
// without a check.
void Click() { if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::clickSFX); }
void LogEvent(const std::string& e) { if (auto* a = AnalyticsManager::Instance) a->LogEvent(e); }
LevelManager* Levels() { return LevelManager::Instance; }
}  // namespace

// A panel that has already been replaced must not clear its successor's registration. The hook
// given to PanelManager stays set, but its lambda tests Instance and then does nothing.
HomeUI::~HomeUI() {
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showHome = nullptr;
}

// The lambdas capture nothing and go through Instance, so they hold no pointer to a panel that may
// be gone. Sprites and texts that depend on the player's progress are placeholders here, filled in
// by Active.
void HomeUI::Build(engine::Node& manager) {
    auto& home = ui::AddPanel<HomeUI>(manager, "HomeUI", false);
    engine::Node& body = *home.body;
    ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1800, 2800});

    engine::Node& logo = ui::AddRect(body, "Logo", {0, 640}, {800, 220});
    ui::AddImage(logo, "Plate", ui::art::kLogo, {0, 0}, {800, 220});
    // The shadow is the same word in the outline colour, 8 units lower and added before the title,
    // so a change of the word has to be made in both.
    ui::AddLabel(logo, "TitleShadow", "WRIGGLE", {0, 6}, {700, 160}, 130, true, ui::kOutline);
    ui::AddLabel(logo, "Title", "WRIGGLE", {0, 14}, {700, 160}, 130, true, {255, 255, 255, 255});
    // Edge copies the position the node has now, so it has to follow the placing. In the narrowest
    // band the logo stands at 640 + 200 = 840; from 9:16 on it stays at 640.
    ScaleCustom2::Edge(logo, {200, 150, 100, 0, 0});

    home.mascot = &ui::AddRect(body, "Mascot", {0, 230}, {600, 400});
    // The worm in the skin the player wears, drawn from that skin's own pieces
    // (the head 1.25 cells, the face where the level puts it).
    constexpr float cell = 130;
    // Four pieces from left to right at x = -260, -130, 0 and 130, with the head at 270. Their
    // sprites are empty until WearSkin fills them in this same order, tail first.
    for (int i = 0; i < 4; ++i)
        home.mascotBody.push_back(&ui::AddImage(*home.mascot, "Piece" + std::to_string(i), "", {-260.f + i * cell, -20}, {cell, cell}));
    home.mascotHead = &ui::AddImage(*home.mascot, "Head", "", {-260.f + 4 * cell + 10, -10}, {1.6f * cell, 1.6f * cell});
    home.mascotHead->preserveAspect = true;
    // The head picture is 1.6 * 130 = 208 wide and stands for 1.25 cells, so one cell is 166.4
    // here. The face offsets and sizes below are fractions of that cell and follow the head if its
    // size changes.
    const float k = 1.6f * cell / 1.25f;  // the head's cell
    engine::Node& head = home.mascotHead->node();
    ui::AddImage(head, "EyeA", "Sprites/worms/face/eye_open.svg", {0.04f * k, 0.2f * k}, {0.36f * k, 0.36f * k});
    ui::AddImage(head, "EyeB", "Sprites/worms/face/eye_open.svg", {0.3f * k, 0.17f * k}, {0.32f * k, 0.32f * k});
    ui::AddImage(head, "Mouth", "Sprites/worms/face/mouth_smile.svg", {0.3f * k, -0.17f * k}, {0.34f * k, 0.34f * k});
    // The track name has to be the "0" that ShowAnim plays. Its 1.6 seconds equal one full swing
    // of the bob there, 0.8 out and 0.8 back.
    home.animHome = &home.mascot->AddComponent<engine::SkeletonAnimation>();
    home.animHome->durations = {{"0", 1.6f}};

    auto play = ui::AddButton(body, "Button_PlayNow", ui::art::kButtonGreen, {0, -170}, {660, 200}, "PLAY", 86,
                              [] { if (Instance) Instance->Button_PlayNow(); });
    // The caption moves up to make room for the level line below it. Its shadow is a separate node
    // and needs the same shift, or the two come apart.
    play.caption->node().transform.localPosition.y += 22;
    play.node->Find("Content/CaptionShadow")->transform.localPosition.y += 22;
    home.playLevelText = &ui::AddLabel(*play.node->Find("Content"), "LevelText", "LEVEL 1", {0, -42}, {500, 50}, 40);
    auto levels = ui::AddButton(body, "Button_SelectLevel", ui::art::kButtonBlue, {0, -400}, {600, 180}, "LEVELS", 70,
                                [] { if (Instance) Instance->Button_SelectLevel(); });
    (void)levels;
    auto challenge = ui::AddButton(body, "Button_Challenge", ui::art::kButtonPurple, {0, -620}, {600, 180},
                                   "CHALLENGE", 64, [] { if (Instance) Instance->Button_Challenge(); });
    challenge.caption->node().transform.localPosition.y += 20;
    challenge.node->Find("Content/CaptionShadow")->transform.localPosition.y += 20;
    home.challengeText = &ui::AddLabel(*challenge.node->Find("Content"), "ChallengeText", "LEVEL 0/70", {0, -38},
                                       {440, 46}, 38);
    home.notiChallengeObject = &ui::AddImage(*challenge.node->Find("Content"), "Noti", ui::art::kBadge, {270, 70},
                                             {76, 76}).node();

    // The top and bottom rows hug the screen's edges on tall screens.
    engine::Node& top = ui::AddRect(body, "TopBar", {0, 830}, {1080, 160});
    // The top bar moves up by the same amounts by which the bottom bar moves down, so the two stay
    // symmetric: 830 + 230 = 1060 and -1060 in the narrowest band.
    ScaleCustom2::Edge(top, {230, 170, 110, 0, 0});
    ui::AddButton(top, "Button_Setting", ui::art::kSquareBlue, {-430, 0}, {150, 150}, "\u2699", 84,
                  [] { if (Instance) Instance->Button_Setting(); });
    home.buttonNoAds = ui::AddButton(top, "Button_NoAds", ui::art::kSquareOrange, {430, 0}, {150, 150},
                                     "NO<br>ADS", 44, [] { if (Instance) Instance->Button_NoAds(); }).node;
    home.coinLabel = &AddCoinLabel(top, {150, 0}).node();
    engine::Node& bottom = ui::AddRect(body, "BottomBar", {0, -830}, {1080, 170});
    ScaleCustom2::Edge(bottom, {-230, -170, -110, 0, 0});
    ui::AddButton(bottom, "Button_ShopSkin", ui::art::kSquareGreen, {-400, 0}, {170, 170}, "SKINS", 40,
                  [] { if (Instance) Instance->Button_ShopSkin(); });
    ui::AddButton(bottom, "Button_MyLevels", ui::art::kSquareOrange, {0, 0}, {170, 170}, "MAKE", 40,
                  [] { if (Instance) Instance->Button_MyLevels(); });
    ui::AddButton(bottom, "Button_ComingSoon", ui::art::kSquarePurple, {400, 0}, {170, 170}, "MORE", 40,
                  [] { if (Instance) Instance->Button_ComingSoon(); });
}

// Instance is set first because both hooks work through it.
void HomeUI::PostInit() {
    Instance = this;
    FlowScreens::Get().showHome = [] { if (Instance) Instance->Active(); };
    if (auto* pm = PanelManager::Instance) pm->openHome = [] { if (Instance) Instance->Active(); };
    ReloadUI();
    CheckNoti();
}

// The button needs both: advertisements in use and a store that can sell their removal. The
// counter's position is set on each call, so it moves back when the button returns.
void HomeUI::ReloadUI() {
    const bool noAds = PrefInfo::IsUsingAd() && ui::HasStore();
    if (buttonNoAds) buttonNoAds->SetActive(noAds);
    // Without the no-ads button the coin counter takes the corner.
    if (coinLabel) coinLabel->SetLocalPosition({noAds ? 150.f : 330.f, 0, 0});
}

void HomeUI::CheckNoti() {
    if (notiChallengeObject) notiChallengeObject->SetActive(PrefInfo::IsNotiChallenge());
}

// Dresses the mascot in the current skin, or in skin 0 when that one has no data. With no skin
// manager or neither skin, the sprites stay as they were.
void HomeUI::WearSkin() {
    auto* m = SkinManager::Instance;
    const SkinData* s = m ? m->GetSkinData(SkinManager::currentSkinID) : nullptr;
    if (!s && m) s = m->GetSkinData(0);
    if (!s) return;
    // A skin may leave a list empty; the piece then gets an empty sprite name instead of a read
    // past the end.
    auto first = [](const std::vector<std::string>& v) { return v.empty() ? std::string() : v[0]; };
    // The order matches mascotBody from left to right: the tail, then body pieces alternating
    // between the two kinds up to the head.
    const std::string pieces[4] = {first(s->art.listTailSprite2), first(s->art.listBodySprite1),
                                   first(s->art.listBodySprite2), first(s->art.listBodySprite1)};
    for (size_t i = 0; i < mascotBody.size() && i < 4; ++i) mascotBody[i]->sprite = pieces[i];
    if (mascotHead) mascotHead->sprite = s->art.headSprite;
}

// Runs on each return to home, so progress, skin and advertisement state changed elsewhere show up
// here. The refreshes come before Panel::Active, so the panel does not appear with old values.
void HomeUI::Active() {
    CheckNoti();
    WearSkin();
    ReloadUI();
    Panel::Active();
    if (LevelManager* lm = Levels()) {
        // Fills "LEVEL {0}/{1}", for example "LEVEL 12/70". A negative level from the manager is
        // shown as 0.
        if (challengeText)
            challengeText->text = ui::Format(BUTTONCHALLENGETEXT, std::max(0, lm->GetMaxLevelCanPlay(GameMode::Challenge)),
                                             lm->GetTotalLevel(GameMode::Challenge));
        if (playLevelText) playLevelText->text = "LEVEL " + std::to_string(lm->GetMaxLevelCanPlay(GameMode::RoridAdove));
    }
    // The old animation is cleared now and started again by ShowAnimIE after WaitSec.
    if (animHome) animHome->ClearTrack(0);
    engine::Log(std::to_string(Controller::GetMaxIndex()));
    StartCoroutine(ShowAnimIE());
}

engine::Routine HomeUI::ShowAnimIE() {
    co_await engine::WaitForSeconds(WaitSec);
    ShowAnim();
}

// May run again on each visit. The endless tween of the last visit has to be killed before the
// scale is reset, or it would go on working against the new one.
void HomeUI::ShowAnim() {
    if (animHome) animHome->SetAnimation(0, "0", true);
    // Until the character has its skeleton: a gentle breathing bob.
    if (mascot) {
        engine::tween::Kill(mascot);
        mascot->transform.localScale = {1, 1, 1};
        engine::tween::Scale(*mascot, {1.04f, 0.96f, 1}, 0.8f)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetTarget(mascot);
    }
}

// The answer comes later than the question, so the hook is tested again inside the "YES" callback.
void HomeUI::OnBack() {
    // Nothing to ask where the game cannot close itself (a browser tab).
    if (!quitGame) return;
    if (auto* m = MessageUI::Instance)
        m->SetupQuestion("QUIT?", "Do you want to leave the game?", "YES", [] { if (quitGame) quitGame(); });
}

// The controller is told to play before home hides; then the HUD comes on and the zoom starts.
void HomeUI::Button_PlayNow() {
    Click();
    if (auto* gc = GameController::Instance) gc->PlayHome();
    Deactive();
    FlowScreens::Get().SetHud(true);
    if (auto* play = GameplayController_Zindle::Instance) play->DoZoomIn();
}

void HomeUI::Button_MyLevels() {
    Click();
    Deactive();
    if (auto* m = MyLevelsUI::Instance) m->Open();
}

void HomeUI::Button_SelectLevel() {
    Click();
    Deactive();
    if (auto* s = SelectLevelUI::Instance) s->SetUp(GameMode::RoridAdove);
}

// Opening the list clears the stored notice; the badge itself follows at the next CheckNoti, when
// home is shown again. While the mode is locked home stays up and a message names the level to
// complete: an entry of 20 gives "COMPLETE LEVEL 20 TO UNLOCK THIS MODE".
void HomeUI::Button_Challenge() {
    Click();
    if (PrefInfo::GetChallengeUnlock() != 0) {
        Deactive();
        if (auto* s = SelectLevelChallengeUI::Instance) s->SetUp(GameMode::Challenge);
        PrefInfo::ClearNotiChallenge();
        return;
    }
    if (auto* m = MessageUI::Instance) m->Setup(ui::Format(ModeChallangeLockMessage, Controller::levelChallengeUnlock[0][0]));
}

// Without a shop attached home stays visible under the message and no event is logged.
void HomeUI::Button_ShopSkin() {
    Click();
    if (!openSkinShop) {
        if (auto* m = MessageUI::Instance) m->SetupComingSoon();
        return;
    }
    Deactive();
    openSkinShop();
    LogEvent("SKIN_CLICK");
}

// Home is not deactivated, so the settings open over it.
void HomeUI::Button_Setting() {
    Click();
    if (auto* s = SettingUI::Instance) s->Active();
    LogEvent("SETTING_SHOW");
}

// ReloadUI hides this button when there is no store, so the plain click is a fallback.
void HomeUI::Button_NoAds() {
    // The removal of advertisements is sold in the coin shop.
    if (ui::HasStore()) ShopCoinUI::OpenFromCurrentScreen();
    else Click();
}

void HomeUI::Button_ComingSoon() {
    Click();
    if (auto* m = MessageUI::Instance) m->SetupComingSoon();
}
