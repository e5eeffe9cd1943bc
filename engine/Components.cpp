#include "engine/Components.h"

#include "engine/World.h"

namespace engine {
Camera* Camera::main = nullptr;
std::vector<std::string> Label::spriteAssets = {"ui/coin.svg"};

bool Image::SetNativeSize() {
    World* w = OwningWorld() ? OwningWorld() : World::Current();
    if (!w || sprite.empty() || !nodePtr()) return false;
    auto size = w->GetAssets().PictureSize(sprite);
    auto* rt = node().GetComponent<RectTransform>();
    if (!size || !rt) return false;
    rt->size = {size->first, size->second};
    return true;
}

Button::~Button() {
    for (World* w : {OwningWorld(), World::Current()})
        if (w) w->ForgetButton(this);
}
}  // namespace engine
