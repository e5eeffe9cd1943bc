#include "ui/BoosterButton.h"

#include <string>

void BoosterButton::SetupOwn(int amount) {
    if (amount <= 0) SetAd();
    else SetOwn(amount);
}

void BoosterButton::SetAd() {
    hasAmount = false;
    if (OwnPart) OwnPart->SetActive(false);
    if (AdPart) AdPart->SetActive(true);
}

void BoosterButton::SetOwn(int amount) {
    hasAmount = true;
    if (AdPart) AdPart->SetActive(false);
    SetupAmount(amount);
    if (OwnPart) OwnPart->SetActive(true);
}

void BoosterButton::SetupAmount(int amount) {
    if (amountText) amountText->text = std::to_string(amount);
}
