#pragma once
// The comfort settings (reduced motion, game speed, larger text, the move
// pad's side, the language) and the key and pad-button bindings. Each change
// is stored at once and shows at once, also over a level.
#include <string>

#include "engine/Accessibility.h"
#include "engine/Components.h"
#include "ui/Panel.h"

class AccessibilityUI : public engine::ComponentT<AccessibilityUI, Panel> {
public:
    static AccessibilityUI* Instance;
    ~AccessibilityUI() override;
    void PostInit() override { Instance = this; }
    void Active() override;
    void OnBack() override { Button_Close(); }
    void UpdateText();

    void Button_ReduceMotion();
    void Button_GameSpeed();   // 1x, 1.5x, 2x in turn
    void Button_LargeText();
    void Button_HudSide();     // centre, right, left in turn
    void Button_Language();    // the system's, then each language in turn
    void Button_Controls();
    void Button_ResetDefaults();
    void Button_Close();

    engine::Node *reduceOn = nullptr, *reduceOff = nullptr, *largeOn = nullptr, *largeOff = nullptr;
    engine::Label *speedText = nullptr, *sideText = nullptr, *languageText = nullptr;

    static void Build(engine::Node& manager);
};

class ControlsUI : public engine::ComponentT<ControlsUI, Panel> {
public:
    static ControlsUI* Instance;
    ~ControlsUI() override;
    void PostInit() override { Instance = this; }
    void Active() override;
    void Update(float dt) override;
    // Escape while waiting for a key stops waiting instead of closing.
    void OnBack() override;
    void UpdateText();

    // Waits for the next key (or pad button) and binds it to the action.
    void Button_Key(engine::Action a);
    void Button_Pad(engine::Action a);
    void Button_ResetKeys();
    void Button_Close();

    engine::Label* keyText[engine::kActionCount] = {};
    engine::Label* padText[engine::kActionCount] = {};
    engine::Label* noteText = nullptr;
    int listening = -1;  // the action waiting for a key, or -1
    bool listeningPad = false;

    static void Build(engine::Node& manager);
};
