#pragma once
// Keyboard and controller use of the menus: Tab and the arrows move a focus
// ring between the pressable buttons of the top panel, Enter presses the
// focused one, Escape is "back" (the top panel's OnBack). On the play field
// the arrows belong to the worm.
#include <functional>

#include "engine/Components.h"
#include "engine/Node.h"

class PanelManager;

class FocusNavigator : public engine::ComponentT<FocusNavigator> {
public:
    static FocusNavigator* Instance;
    ~FocusNavigator() override;
    void Awake() override { Instance = this; }
    void Update(float) override;

    PanelManager* panels = nullptr;
    engine::Node* ring = nullptr;
    engine::Button* focused = nullptr;
    // Escape with no panel on (a level being played): back to the home screen.
    std::function<void()> backFromPlay;

    // The steps a key makes, callable directly.
    void MoveFocus(int dx, int dy);  // arrows
    void NextFocus();                // Tab
    void Press();                    // Enter
    void Back();                     // Escape

    // Whether the arrows move the focus now (not while the worm is steered).
    bool ArrowsNavigate() const;

private:
    void ShowRing();
    bool keyboardMode_ = false;
};
