/*
 * Sells coins and extras, and pays them out. The shop is opened with the screen it came from,
 * hides that screen unless it is the win screen, and shows it again on closing. Build records the
 * rows, price labels and flight starting points by pack number; ReloadPrices and GrantCoins later
 * look them up by the same numbers. A purchase goes from Button_Buy through the purchase service
 * to RewardPack, while a rewarded advertisement ends in Ads_Reward. Both add the coins through
 * CoinManage.
 */
#include "ui/ShopCoinUI.h"

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "shop/CoinPacks.h"
#include "ui/CoinAddEffectUI.h"
#include "ui/GameUI.h"
#include "ui/HomeUI.h"
#include "ui/HudArt.h"
#include "ui/LabelCoin.h"
#include "ui/Layout.h"
#include "ui/MessageUI.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"
#include "ui/WinUI.h"

namespace {
// Shared by Build and ReloadPrices so that both place the rows alike. Rows are 200 high, so a step
// of 215 leaves a gap of 15.
constexpr float kFirstRowY = 450, kRowStep = 215;
}  // namespace

ShopCoinUI* ShopCoinUI::Instance = nullptr;
std::function<void()> ShopCoinUI::onClosed;
// Each game's own (engine/WorldScoped.h).
static const bool hooksScoped = engine::ScopeToWorld(ShopCoinUI::onClosed);

namespace {
void Sfx(SFX s, float volume = 1) { if (auto* m = SoundManager::Instance) m->PlaySFX(s, volume); }
void LogEvent(const std::string& e) { if (auto* a = AnalyticsManager::Instance) a->LogEvent(e); }
bool On(Panel* p) { return p && p->IsShown(); }
}  // namespace

// ---------------------------------------------------------------- price label

void PriceIAP::OnEnable() {
    // Asks for a fresh write whenever the label is enabled; Update does the writing once a price
    // text is there.
    doUpDate = true;
    if (!text) text = node().GetComponent<engine::Label>();
}

void PriceIAP::Update(float) {
    // While the price text is empty the request stays pending, so the label is filled on the first
    // update after the text arrives.
    if (!doUpDate || priceIAP_Text.empty()) return;
    doUpDate = false;
    if (text) text->text = isUseStripe ? "<s>" + priceIAP_Text + "</s>" : priceIAP_Text;
}

// ---------------------------------------------------------------- shop

ShopCoinUI::~ShopCoinUI() {
    // The plus hook belongs to the registered shop. Another instance being destroyed must not
    // unhook it.
    if (Instance != this) return;
    Instance = nullptr;
    LabelCoin::onPlus = nullptr;
}

void ShopCoinUI::PostInit() {
    Instance = this;
    LabelCoin::onPlus = [] { OpenFromCurrentScreen(); };
}

// Finds the main screen that is showing and opens the shop over it. The tests run in order and the
// first match wins: home logs 1, game 2, win and lose both 3. If none is showing, the click sounds
// but nothing opens.
void ShopCoinUI::OpenFromCurrentScreen() {
    if (!Instance) return;
    auto* gc = GameController::Instance;
    // Once the level is done the shop no longer opens over the game screen.
    if (On(GameUI::Instance) && gc && gc->isLevelDone) return;
    Sfx(SFX::clickSFX);
    Panel* from = nullptr;
    int id = 0;
    if (On(HomeUI::Instance)) { from = HomeUI::Instance; id = 1; }
    else if (On(GameUI::Instance)) { from = GameUI::Instance; id = 2; }
    else if (On(WinUI::Instance)) { from = WinUI::Instance; id = 3; }
    else if (On(LoseUI::Instance)) { from = LoseUI::Instance; id = 3; }
    else return;
    Instance->Active(from, id);
    LogEvent("SHOP_CLICK_" + std::to_string(id));
}

// The win screen stays up beneath the shop, so Deactive must skip it too; the two conditions have
// to change together. The plain Active() at the end shows the panel and reloads the prices.
void ShopCoinUI::Active(Panel* before, int logId) {
    if (before && before != WinUI::Instance) before->Deactive();
    currentPanel = before;
    currentLogId = logId;
    Active();
}

void ShopCoinUI::Deactive() {
    Panel::Deactive();
    // The screen is copied and the field cleared before anything is shown, so a second Deactive
    // finds nothing to return to.
    Panel* back = currentPanel;
    currentPanel = nullptr;
    if (!back || back == WinUI::Instance) return;
    // Set before Active, so that the lose screen can already see the flag when it is shown again.
    if (back == LoseUI::Instance) LoseUI::Instance->returning = true;
    back->Active();
    // Coins or items may have been gained during the visit, so the game buttons are checked again.
    if (back == GameUI::Instance) GameUI::Instance->CheckButtonAvailable();
}

void ShopCoinUI::Button_Close() {
    Sfx(SFX::clickSFX);
    // Runs before Deactive, and so before the screen behind the shop is shown again.
    if (onClosed) onClosed();
    Deactive();
}

// Brings the whole shop in line with the store's state: price texts, button colours, notes and the
// rows on offer. It runs at each opening, so a store that has become available since the last
// visit is picked up then.
void ShopCoinUI::ReloadPrices() {
    auto* master = MasterControl::Instance;
    const bool store = master && master->Purchases().Available();
    for (int pack = 0; pack < int(prices.size()); ++pack) {
        PriceIAP* p = prices[size_t(pack)];
        if (!p) continue;
        p->priceIAP_Text = store ? master->Purchases().Price(pack) : std::string();
        p->doUpDate = true;
        // Written straight to the label. The price text is empty in this case, so PriceIAP::Update
        // returns early and does not overwrite it.
        if (!store && p->text) p->text->text = "N/A";
        if (auto* face = p->node().Parent() ? p->node().Parent()->Find("Face") : nullptr)
            if (auto* img = face->GetComponent<engine::Image>()) img->sprite = store ? ui::art::kButtonGreen : ui::art::kButtonGrey;
    }
    // The store flag is tested first because it is true only with a MasterControl, which the cast
    // then dereferences.
    if (testStoreNote) testStoreNote->SetActive(store && dynamic_cast<LocalTestStore*>(&master->Purchases()));
    // Without a store only what it does not need is offered, the rows closing up.
    float y = kFirstRowY;
    // With a store the six rows run from y 450 down to 450 - 5 * 215 = -625. Without one only the
    // free coins row, pack -1, is left, at 450.
    for (auto& [pack, row] : rows) {
        const bool shown = store || pack < 0;
        row->SetActive(shown);
        if (!shown) continue;
        row->SetLocalPosition({0, y, 0});
        y -= kRowStep;
    }
    if (noStoreNote) noStoreNote->SetActive(!store);
}

void ShopCoinUI::Button_Ad() {
    Sfx(SFX::clickSFX);
    auto* master = MasterControl::Instance;
    if (!master) return;
    master->ShowRewardedAd([](bool rewarded) {
        // The advertisement may end after the shop is gone, so the callback captures nothing and
        // asks Instance again.
        if (!rewarded || !Instance) return;
        LogEvent("ADS_REWARDED");
        Instance->Ads_Reward();
    }, "shop_coins");
}

void ShopCoinUI::Ads_Reward() {
    Reward();
    Sfx(SFX::coinReward);
    LogEvent("ADS_SHOP");
}

void ShopCoinUI::Button_Buy(int packId) {
    Sfx(SFX::clickSFX);
    auto* master = MasterControl::Instance;
    // Without a store the player gets a message and no purchase is started.
    if (!master || !master->Purchases().Available()) {
        if (auto* m = MessageUI::Instance) m->Setup("STORE", "The store is not available in this build.");
        return;
    }
    master->BuyPack(packId, [](int pack) { if (Instance) Instance->RewardPack(pack); });
}

// Every grant is stored at once; a flight from the pack shows it arriving.
void ShopCoinUI::GrantCoins(int fromPack, int coins) {
    // A pack outside the four flight slots, or one whose slot is empty, gives no starting point.
    // The coins are then added without a flight.
    engine::Node* from = fromPack >= 0 && size_t(fromPack) < listPackCoinTrans.size() ? listPackCoinTrans[size_t(fromPack)]
                                                                                       : nullptr;
    if (auto* fx = CoinAddEffectUI::Instance; fx && from && LabelCoin::Instance && LabelCoin::Instance->coinIconTrans)
        fx->Show(from->WorldPosition(), LabelCoin::Instance->coinIconTrans->WorldPosition(), nullptr, coins);
    CoinManage::AddGem(coins);
}

void ShopCoinUI::RewardPack(int packId) {
    // The id comes back from the purchase service and indexes kCoinPacks directly, so it is
    // checked against the table first.
    if (packId < 0 || packId >= kCoinPackCount) {
        engine::LogError("SHOP COIN: UNKNOWN PACK " + std::to_string(packId) + ", NOTHING GRANTED");
        return;
    }
    const CoinPackReward& r = kCoinPacks[packId];
    if (r.removesAds) {
        if (auto* m = MessageUI::Instance) m->Setup("Thank for your purchasing!<br>Ads have been removed!");
        return;
    }
    // Flight packs pay coins and nothing else; any hints, undos or skips in their table entry
    // would not be granted on this path.
    if (r.flight) {
        GrantCoins(packId, r.coins);
        Sfx(SFX::coinReward);
        return;
    }
    // The remaining kind is the bundle: coins and items are added first, then its own reward
    // screen takes the place of the flight.
    CoinManage::AddGem(r.coins);
    PrefInfo::AddHint(r.hints);
    PrefInfo::AddUndo(r.undos);
    PrefInfo::AddSkip(r.skips);
    if (auto* b = BundleRewardUI::Instance) b->Active();
    Sfx(SFX::purchase);
}

void ShopCoinUI::Build(engine::Node& manager) {
    using engine::Vec2;
    auto& shop = ui::AddPanel<ShopCoinUI>(manager, "ShopCoinUI", false);
    engine::Node& body = *shop.body;
    ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1500, 2700});
    engine::Node& top = ui::AddRect(body, "TopBar", {0, 850}, {1080, 150});
    ScaleCustom2::Edge(top, {210, 180, 120, 40, 0});
    AddCoinLabel(top, {330, 0});
    ui::AddButton(top, "Button_Close", ui::art::kSquareRed, {-440, 0}, {130, 130}, "\u2715", 70,
                  [] { if (Instance) Instance->Button_Close(); });
    engine::Node& title = ui::AddRect(body, "Title", {0, 660}, {760, 170});
    ui::AddImage(title, "Ribbon", ui::art::kTitleRibbon, {0, 0}, {760, 170});
    ui::AddLabel(title, "Shadow", "COIN SHOP", {0, 8}, {640, 110}, 76, true, ui::kOutline);
    ui::AddLabel(title, "Text", "COIN SHOP", {0, 14}, {640, 110}, 76);

    struct Row {
        int pack;  // -1: the free coins
        const char* icon;
        const char* amount;
        const char* note;
    };
    // Top to bottom order on screen. The amounts and notes are display text; the grants come from
    // Reward and kCoinPacks, so a changed amount must be changed in both places. An empty amount
    // makes the row read REMOVE ADS.
    const Row rows[] = {{-1, hud::art::kCoins1, "200", "WATCH AN AD"},
                        {1, hud::art::kCoins1, "1000", ""},
                        {2, hud::art::kCoins2, "4000", ""},
                        {3, hud::art::kCoins3, "12000", "BEST VALUE"},
                        {4, hud::art::kBundle, "9000", "+8 hints +40 undos +4 skips"},
                        {0, hud::art::kNoAds, "", "No more advertisements"}};
    float y = kFirstRowY;
    for (const Row& r : rows) {
        const std::string key = r.pack < 0 ? "Free" : "Pack" + std::to_string(r.pack);
        engine::Node& row = ui::AddRect(body, "Row_" + key, {0, y}, {900, 200});
        shop.rows.push_back({r.pack, &row});
        ui::AddImage(row, "Plate", hud::art::kShopRow, {0, 0}, {900, 200});
        ui::AddImage(row, "Icon", r.icon, {-340, 4}, {170, 136}).preserveAspect = true;
        if (*r.amount) {
            // With a note below it the amount moves up to y 22; alone it sits near the middle at
            // 4.
            auto& amount = ui::AddLabel(row, "Amount", std::string(r.amount) + " <size=80%><sprite=0>", {-90, *r.note ? 22.f : 4.f},
                                        {300, 80}, 64, true, ui::kInk);
            amount.alignment = engine::TextAlign::Left;
        } else {
            ui::AddLabel(row, "Amount", "REMOVE ADS", {-70, 22}, {340, 80}, 52, true, ui::kInk).alignment =
                engine::TextAlign::Left;
        }
        if (*r.note)
            ui::AddLabel(row, "Note", r.note, {-70, -40}, {340, 50}, 30, true, {120, 100, 130, 255}).alignment =
                engine::TextAlign::Left;
        if (r.pack < 0) {
            auto b = ui::AddButton(row, "Button_Ad", ui::art::kButtonOrange, {270, 0}, {300, 130}, "FREE", 56,
                                   [] { if (Instance) Instance->Button_Ad(); });
            ui::AddImage(*b.node->Find("Content"), "Ad", hud::art::kAdBadge, {125, 50}, {76, 58});
            // Slot 0 is where Reward starts its flight, as it calls GrantCoins with pack 0. The
            // paid pack 0, which removes advertisements, therefore gets no slot below.
            shop.listPackCoinTrans[0] = b.node;
        } else {
            // Copied so that the callback holds its own number; the row table ends with this
            // function.
            const int pack = r.pack;
            auto b = ui::AddButton(row, "Button_Buy" + std::to_string(pack), ui::art::kButtonGreen, {270, 0}, {300, 130},
                                   "", 10, [pack] { if (Instance) Instance->Button_Buy(pack); });
            auto& label = ui::AddLabel(*b.node->Find("Content"), "Price", "...", {0, 8}, {260, 80}, 46);
            auto& price = label.node().AddComponent<PriceIAP>();
            price.text = &label;
            // The array holds packs 0 to 4, so a row with a higher pack number needs a larger
            // array.
            shop.prices[size_t(pack)] = &price;
            if (pack >= 1 && pack <= 3) shop.listPackCoinTrans[size_t(pack)] = b.node;
        }
        y -= kRowStep;
    }
    // Takes the place of the paid rows: its centre is 450 - 215 - 40 = 195, just under the free
    // coins row.
    shop.noStoreNote = &ui::AddImage(body, "NoStoreNote", hud::art::kTipPlate, {0, kFirstRowY - kRowStep - 40}, {860, 190}).node();
    ui::AddLabel(*shop.noStoreNote, "Text", "Win levels to earn coins:<br>30 for a new level, 5 for a replay", {0, 4},
                 {800, 150}, 42, true, ui::kInk);
    shop.noStoreNote->SetActive(false);
    shop.testStoreNote = &ui::AddImage(body, "TestStoreNote", hud::art::kTipPlate, {0, -830}, {760, 120}).node();
    ui::AddLabel(*shop.testStoreNote, "Text", "TEST STORE: nothing is charged", {0, 4}, {700, 70}, 40, true, ui::kInk);
}
