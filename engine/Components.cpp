#include "engine/Components.h"

#include "engine/World.h"

namespace engine {
Camera* Camera::main = nullptr;
std::vector<std::string> Label::spriteAssets = {"UI/coin.svg"};

Button::~Button() {
    if (World* w = World::Current()) w->ForgetButton(this);
}
}  // namespace engine
