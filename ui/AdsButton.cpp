#include "ui/AdsButton.h"

#include "engine/Log.h"

void AdsButton::Set(bool available) {
    PlayAnim(available ? "loop" : "stop");
    const auto& sprites = available ? listAvailableSprite : listUnavailableSprite;
    for (size_t i = 0; i < listImg.size(); ++i) {
        engine::Image* img = listImg[i];
        if (img && i < sprites.size()) {
            img->sprite = sprites[i];
            img->SetNativeSize();
        } else {
            engine::LogError("ADS BUTTON " + (nodePtr() ? node().name : std::string("?")) + " set null img");
        }
    }
    for (auto* o : listAvailableObj) if (o) o->SetActive(available);
    for (auto* o : listUnAvailableObj) if (o) o->SetActive(!available);
    if (thisButton) thisButton->interactable = available;
}
