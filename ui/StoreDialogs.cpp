/*
 * Connects two pop-ups to the purchase and rewarded-ad services that MasterControl hands out, and
 * assembles the play scene's screens, pop-ups and effects canvas. The store side works by
 * callback: the store calls confirm, the dialog opens, and the button pressed goes back through
 * Answer. The advertisement side is polled: RewardedAdWatcher compares the service's state with
 * the panel's on each update and opens or closes the panel to match. Callbacks look up the static
 * Instance when they run instead of capturing a panel, so a destroyed panel is not touched.
 */
#include "ui/StoreDialogs.h"

#include <cmath>

#include "audio/SoundManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinPacks.h"
#include "ui/CoinAddEffectUI.h"
#include "ui/GameUI.h"
#include "ui/HudArt.h"
#include "ui/ShopCoinUI.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"
#include "ui/WinUI.h"

TestStoreUI* TestStoreUI::Instance = nullptr;
RewardedAdUI* RewardedAdUI::Instance = nullptr;

namespace {
void Click() { if (auto* m = SoundManager::Instance) m->PlaySFX(SFX::clickSFX); }
// The cast gives null when the purchases are any other kind of service, and the callers then leave
// that service alone.
LocalTestStore* TestStore() {
    auto* master = MasterControl::Instance;
    return master ? dynamic_cast<LocalTestStore*>(&master->Purchases()) : nullptr;
}
SimulatedRewardedAds* SimulatedAd() {
    auto* master = MasterControl::Instance;
    return master ? dynamic_cast<SimulatedRewardedAds*>(&master->Rewarded()) : nullptr;
}
const char* PackName(int pack) {
    switch (pack) {
        case 0: return "Remove advertisements";
        case 1: return "1000 coins";
        case 2: return "4000 coins";
        case 3: return "12000 coins";
        case 4: return "Bundle: 9000 coins, 8 hints, 40 undos, 4 skips";
        default: return "?";
    }
}
engine::Node& Dialog(Panel& p, const std::string& title) {
    // The dim hangs on the panel's own node, not in the body, and moves to index 0 so that it lies
    // behind the dialog it belongs to.
    ui::AddDim(p.node()).node().SetSiblingIndex(0);
    engine::Node& body = *p.body;
    ui::AddImage(body, "Panel", ui::art::kPanel, {0, 0}, {900, 1000});
    engine::Node& r = ui::AddRect(body, "Title", {0, 450}, {760, 170});
    ui::AddImage(r, "Ribbon", ui::art::kTitleRibbon, {0, 0}, {760, 170});
    ui::AddLabel(r, "Shadow", title, {0, 8}, {640, 110}, 70, true, ui::kOutline);
    ui::AddLabel(r, "Text", title, {0, 14}, {640, 110}, 70);
    return body;
}
}  // namespace

// ---------------------------------------------------------------- test store

TestStoreUI::~TestStoreUI() {
    // A panel that is no longer the current one must not clear the pointer or the callback that a
    // newer one has set.
    if (Instance != this) return;
    Instance = nullptr;
    if (auto* store = TestStore()) store->confirm = nullptr;
}

void TestStoreUI::PostInit() {
    Instance = this;
    if (auto* store = TestStore())
        store->confirm = [](int pack, const std::string& price) { if (Instance) Instance->Ask(pack, price); };
}

void TestStoreUI::Ask(int packId, const std::string& price) {
    if (productText) productText->text = std::string(PackName(packId)) + "<br><size=120%>" + price;
    Active();
}

// The dialog closes before the store hears the answer. If the store replied by asking again,
// closing afterwards would shut the new question.
void TestStoreUI::Answer(bool confirmed) {
    Click();
    Close();
    if (auto* store = TestStore()) store->Answer(confirmed);
}
void TestStoreUI::Button_Buy() { Answer(true); }
void TestStoreUI::Button_Cancel() { Answer(false); }

void TestStoreUI::Build(engine::Node& manager) {
    auto& p = ui::AddPanel<TestStoreUI>(manager, "TestStoreUI", true);
    engine::Node& body = Dialog(p, "TEST STORE");
    ui::AddLabel(body, "Warning", "A test build: nothing is charged.<br>Buying here grants the pack at once.",
                 {0, 230}, {780, 160}, 42, false, ui::kInk);
    p.productText = &ui::AddLabel(body, "Product", "", {0, 20}, {780, 200}, 52, true, ui::kInk);
    ui::AddButton(body, "Button_Buy", ui::art::kButtonGreen, {0, -220}, {520, 160}, "BUY", 70,
                  [] { if (Instance) Instance->Button_Buy(); });
    ui::AddButton(body, "Button_Cancel", ui::art::kButtonGrey, {0, -390}, {520, 140}, "CANCEL", 56,
                  [] { if (Instance) Instance->Button_Cancel(); });
}

// ---------------------------------------------------------------- advertisement

RewardedAdUI::~RewardedAdUI() { if (Instance == this) Instance = nullptr; }

void RewardedAdUI::Button_Close() {
    Click();
    // The panel is not closed here. RewardedAdWatcher does that once the service stops reporting
    // that it is showing.
    if (auto* master = MasterControl::Instance) master->Rewarded().Close();
}

void RewardedAdUI::Update(float) {
    auto* ad = SimulatedAd();
    const double left = ad ? ad->SecondsLeft() : 0;
    // Rounding up keeps a started second on display: 4.2 s left reads 5, and 0 appears only when
    // the time is up.
    if (countdownText) countdownText->text = "Reward in " + std::to_string(int(std::ceil(left))) + " s";
    // The fill grows from 0 with 5 s left to 1 at the end, so 2 s left gives 0.6. Without a
    // simulated advertisement the bar keeps its last value.
    if (progressFill && ad) progressFill->fillAmount = float(1 - left / 5.0);
}

void RewardedAdUI::Build(engine::Node& manager) {
    auto& p = ui::AddPanel<RewardedAdUI>(manager, "RewardedAdUI", true);
    engine::Node& body = Dialog(p, "ADVERTISEMENT");
    ui::AddImage(body, "Screen", "", {0, 100}, {760, 440}, {43, 43, 58, 255});
    ui::AddImage(body, "Play", hud::art::kAdBadge, {0, 110}, {240, 180});
    ui::AddLabel(body, "Note", "Watch to the end for your reward", {0, -180}, {780, 60}, 40, true, ui::kInk);
    ui::AddImage(body, "Track", hud::art::kBarTrack, {0, -270}, {700, 70});
    p.progressFill = &ui::AddImage(body, "Fill", hud::art::kBarFill, {0, -270}, {700, 70});
    p.countdownText = &ui::AddLabel(body, "Countdown", "Reward in 5 s", {0, -268}, {600, 56}, 40);
    ui::AddButton(body, "Button_Close", ui::art::kButtonGrey, {0, -400}, {520, 130}, "CLOSE (NO REWARD)", 40,
                  [] { if (Instance) Instance->Button_Close(); });
}

void RewardedAdWatcher::Update(float) {
    auto* panel = RewardedAdUI::Instance;
    auto* master = MasterControl::Instance;
    if (!panel || !master) return;
    const bool showing = master->Rewarded().IsShowing();
    // Both tests include the panel's own state, so Active and Close run on a change and not on
    // every frame.
    if (showing && !panel->IsShown()) panel->Active();
    if (!showing && panel->IsShown()) panel->Close();
}

namespace ui {

void BuildPlayScreens(engine::Node& manager) {
    GameUI::Build(manager);
    WinUI::Build(manager);
    LoseUI::Build(manager);
    ShopCoinUI::Build(manager);
}

void BuildPlayPopups(engine::Node& manager) {
    BundleRewardUI::Build(manager);
    TestStoreUI::Build(manager);
    RewardedAdUI::Build(manager);
}

void BuildCoinEffects(engine::Node& root, int sortingOrder) {
    engine::Node& n = root.AddChild("CoinEffects");
    n.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
    n.AddComponent<engine::RectTransform>().size = {1080, 1920};
    n.AddComponent<CoinAddEffectUI>();
    // The watcher looks up the panel and the service on each update, so this canvas may be built
    // before or after the pop-ups.
    n.AddComponent<RewardedAdWatcher>();
}

}  // namespace ui
