#include "engine/Components.h"

#include "engine/World.h"

namespace engine {
Camera* Camera::main = nullptr;
std::vector<std::string> Label::spriteAssets = {"ui/coin.svg"};

bool Image::SetNativeSize() {
    World* w = World::Current();
    if (!w || sprite.empty() || !nodePtr()) return false;
    auto size = w->GetAssets().PictureSize(sprite);
    auto* rt = node().GetComponent<RectTransform>();
    if (!size || !rt) return false;
    rt->size = {size->first, size->second};
    return true;
}

Button::~Button() {
    if (World* w = World::Current()) w->ForgetButton(this);
}
}  // namespace engine
