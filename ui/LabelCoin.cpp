#include "ui/LabelCoin.h"

#include <algorithm>
#include <string>

#include "shop/CoinManage.h"

LabelCoin* LabelCoin::Instance = nullptr;
std::function<void()> LabelCoin::onPlus;
int LabelCoin::held_ = 0;
PrefNotification LabelCoin::onShownChange;

int LabelCoin::Shown() { return std::max(0, CoinManage::GetGem() - held_); }

void LabelCoin::Hold(int coins) {
    if (coins <= 0) return;
    held_ += coins;
    onShownChange.Raise();
}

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
        const bool changed = coinText->text != text;
        coinText->text = text;
        if (!first && changed && coinTextAnim && coinTextAnim->node().ActiveInHierarchy()) coinTextAnim->SetTrigger("in");
    }
    first = false;
}

void LabelCoin::Button_Plus() {
    if (onPlus) onPlus();
}
