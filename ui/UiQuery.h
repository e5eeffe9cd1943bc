#pragma once
// What the UI shows, as scripts and tests see it: the panels that are on,
// the visible buttons (path, screen rectangle, pressable or not) and labels
// (path, text), and the lookup of a node by its path "Panel/Name[/Name]".
// Each name after the first is found at any depth below the one before, so
// "SelectLevelUI/LevelButton_3" and "SelectLevelUI/Grid/LevelButton_3" are
// the same button.
#include <string>
#include <vector>

#include "engine/View.h"
#include "engine/World.h"

namespace ui {

struct ButtonInfo {
    std::string path;
    engine::ScreenRect rect;
    bool pressable = false;  // interactable and a press at its centre reaches it
    engine::Button* button = nullptr;
};
struct LabelInfo {
    std::string path;
    std::string text;
};

std::vector<std::string> PanelsOn();
// On: shown and not on its way out. A name no panel has is looked up as a
// node path (shown in the hierarchy).
bool IsPanelOn(engine::World& world, const std::string& name);
std::vector<ButtonInfo> VisibleButtons(engine::World& world);
std::vector<LabelInfo> VisibleLabels(engine::World& world);
std::string DumpJson(engine::World& world);

engine::Node* FindUiNode(engine::World& world, const std::string& path);

// Where to press for the button at `path`; `why` says what is wrong otherwise.
struct TapTarget {
    bool ok = false;
    std::string why;
    engine::Vec2 point;
};
TapTarget FindTapTarget(engine::World& world, const std::string& path);

}  // namespace ui
