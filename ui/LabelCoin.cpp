/*
 * Keeps coin counters in step with the stored balance while coins are still flying. Hold and
 * Release change a count shared by all labels and raise onShownChange; the coin store raises its
 * own event when the balance changes. Each started label listens to both and rewrites its text
 * from Shown. AddCoinLabel builds the nodes and wires the pulse and the plus button.
 */
#include "ui/LabelCoin.h"

#include <algorithm>
#include <string>

#include "engine/Tween.h"
#include "shop/CoinManage.h"
#include "ui/HudArt.h"
#include "ui/Widgets.h"

LabelCoin* LabelCoin::Instance = nullptr;
std::function<void()> LabelCoin::onPlus;
int LabelCoin::held_ = 0;
PrefNotification LabelCoin::onShownChange;
// Each game's own (engine/WorldScoped.h).
static const bool hooksScoped = engine::ScopeToWorld(LabelCoin::onPlus);

// With 50 stored and 20 held this gives 30. If spending brings the balance below the held amount,
// the counter shows 0 and not a negative number.
int LabelCoin::Shown() { return std::max(0, CoinManage::GetGem() - held_); }

void LabelCoin::Hold(int coins) {
    if (coins <= 0) return;
    held_ += coins;
    onShownChange.Raise();
}

// Releasing more than is held stops at 0, so a late coin after ReleaseAll cannot push the shown
// number above the balance.
void LabelCoin::Release(int coins) {
    if (coins <= 0 || held_ == 0) return;
    held_ = std::max(0, held_ - coins);
    onShownChange.Raise();
}

void LabelCoin::ReleaseAll() {
    if (held_ == 0) return;
    held_ = 0;
    onShownChange.Raise();
}

// The flag keeps a second Start from subscribing twice, which would leave one subscription behind
// after the destructor.
void LabelCoin::Start() {
    if (!coinTextAnim && coinText) coinTextAnim = coinText->node().GetComponent<engine::Animator>();
    if (!subscribed_) {
        coinSub_ = CoinManage::onCoinChange.Add([this] { UpdateCoinText(); });
        shownSub_ = onShownChange.Add([this] { UpdateCoinText(); });
        subscribed_ = true;
    }
    UpdateCoinText();
}

void LabelCoin::OnEnable() {
    Instance = this;
    if (started) UpdateCoinText();
}

// The callbacks capture this, so they must be removed before the label goes.
LabelCoin::~LabelCoin() {
    if (subscribed_) {
        CoinManage::onCoinChange.Remove(coinSub_);
        onShownChange.Remove(shownSub_);
    }
    if (Instance == this) Instance = nullptr;
}

void LabelCoin::UpdateCoinText() {
    if (coinText) {
        const std::string text = std::to_string(Shown());
        // The pulse plays when the number really differs, and not for the first text, which merely
        // replaces the placeholder.
        const bool changed = coinText->text != text;
        coinText->text = text;
        if (!first && changed && coinTextAnim && coinTextAnim->node().ActiveInHierarchy()) coinTextAnim->SetTrigger("in");
    }
    first = false;
}

void LabelCoin::Button_Plus() {
    if (onPlus) onPlus();
}

LabelCoin& AddCoinLabel(engine::Node& parent, engine::Vec2 pos) {
    engine::Node& n = ui::AddRect(parent, "LabelCoin", pos, {320, 96});
    ui::AddImage(n, "Plate", hud::art::kCoinBar, {0, 0}, {320, 96});
    auto& label = n.AddComponent<LabelCoin>();
    label.coinIconTrans = &ui::AddImage(n, "Coin", hud::art::kCoin, {-140, 4}, {104, 104}).node();
    engine::Node& amount = ui::AddRect(n, "Amount", {6, 0}, {190, 70});
    auto& shadow = ui::AddLabel(amount, "Shadow", "0", {0, -4}, {190, 70}, 52, true, ui::kOutline);
    label.coinText = &ui::AddLabel(amount, "Text", "0", {0, 0}, {190, 70}, 52);
    shadow.node().AddComponent<ui::LabelShadow>().source = label.coinText;
    auto& pulse = amount.AddComponent<engine::Animator>();
    // A new coin may arrive during the last pulse: that tween is killed and the amount jumps to
    // 1.18 again.
    pulse.onTrigger["in"] = [&amount](engine::Animator&) {
        engine::tween::Kill(&amount);
        amount.transform.localScale = {1.18f, 1.18f, 1};
        engine::tween::Scale(amount, {1, 1, 1}, 0.18f).SetEase(engine::Ease::OutQuad).SetTarget(&amount);
    };
    label.coinTextAnim = &pulse;
    ui::AddButton(n, "Button_Plus", hud::art::kPlus, {150, 0}, {84, 84}, "", 10, [&label] { label.Button_Plus(); });
    return label;
}
