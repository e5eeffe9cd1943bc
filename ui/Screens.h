#pragma once
// Builds every panel of the game under one canvas and its PanelManager, in
// drawing order: full screens first, pop-ups after them (later = on top),
// the message box last. A new panel adds its Build call to the list in
// Screens.cpp; the manager then initialises it with the others.
#include "engine/Node.h"

class PanelManager;

namespace ui {
inline constexpr int kPanelsSortingOrder = 100;  // above the play field's HUD stand-in
inline constexpr int kFocusSortingOrder = 1000;

PanelManager& BuildScreens(engine::Node& root);
}  // namespace ui
