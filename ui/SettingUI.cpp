/*
 * Lays out the settings dialog and passes presses on its three switches to their Button_Audio
 * components. Build makes the rows and stores pointers to them; PostInit works from those
 * pointers, replaces the switches' listeners and writes the version line. Active sets up the
 * switches again at each opening. The button callbacks reach the dialog through Instance, so a
 * press does nothing once the dialog is gone.
 */
#include "ui/SettingUI.h"

#include "audio/SoundManager.h"
#include "core/LevelMap.h"
#include "engine/World.h"
#include "ui/AccessibilityUI.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

SettingUI* SettingUI::Instance = nullptr;

namespace {
void Click() { if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::clickSFX); }

// A row: the setting's name on the left, its switch on the right.
Button_Audio& AddToggle(engine::Node& body, const std::string& name, const std::string& caption, float y, AudioType type) {
    ui::AddLabel(body, name + "Label", caption, {-150, y}, {440, 100}, 56, true, ui::kInk).alignment =
        engine::TextAlign::Left;
    auto parts = ui::AddButton(body, name, "", {230, y}, {220, 110}, "", 0, nullptr);
    // The button's own face is fully transparent, so what shows is the On or Off image laid over
    // it at the same spot.
    parts.face->color = {0, 0, 0, 0};
    engine::Node& content = *parts.node->Find("Content");
    auto& on = ui::AddImage(content, "On", ui::art::kToggleOn, {0, 0}, {200, 100});
    auto& off = ui::AddImage(content, "Off", ui::art::kToggleOff, {0, 0}, {200, 100});
    auto& toggle = parts.node->AddComponent<Button_Audio>();
    toggle.type = type;
    toggle.activeObj = &on.node();
    toggle.deactiveObj = &off.node();
    return toggle;
}
}  // namespace

SettingUI::~SettingUI() {
    // A dialog that is no longer the registered one leaves the pointer to its successor alone.
    if (Instance == this) Instance = nullptr;
}

void SettingUI::Build(engine::Node& manager) {
    auto& s = ui::AddPanel<SettingUI>(manager, "SettingUI", true);
    // The dim goes to the first sibling place, which puts it behind the body.
    ui::AddDim(s.node()).node().SetSiblingIndex(0);
    engine::Node& body = *s.body;
    ui::AddImage(body, "Frame", ui::art::kPanel, {0, 0}, {900, 1300}).raycastTarget = true;
    ui::AddImage(body, "Ribbon", ui::art::kTitleRibbon, {0, 640}, {700, 150});
    ui::AddLabel(body, "Title", "SETTINGS", {0, 652}, {560, 90}, 64);
    ui::AddButton(body, "Button_Close", ui::art::kSquareRed, {390, 590}, {130, 130}, "X", 64,
                  [] { if (Instance) Instance->Button_Close(); });
    s.buttonSound = &AddToggle(body, "Button_Sound", "SOUND", 430, Button_Audio::kSound);
    s.buttonMusic = &AddToggle(body, "Button_Music", "MUSIC", 280, Button_Audio::kMusic);
    s.buttonVibration = &AddToggle(body, "Button_Vibrate", "VIBRATION", 130, Button_Audio::kVibration);
    s.levelDesignText = &ui::AddLabel(body, "LevelDesignText", "CURRENT: HARD", {0, 0}, {700, 70}, 46, true, ui::kInk);
    ui::AddButton(body, "Button_Accessibility", ui::art::kButtonGreen, {0, -150}, {620, 150}, "ACCESSIBILITY", 54,
                  [] { if (Instance) Instance->Button_Accessibility(); });
    ui::AddButton(body, "Button_Tutorial", ui::art::kButtonBlue, {0, -330}, {560, 150}, "TUTORIAL", 60,
                  [] { if (Instance) Instance->Button_Tutorial(); });
    s.versionText = &ui::AddLabel(body, "VersionText", "Version", {0, -500}, {700, 60}, 38, false, ui::kInk);
}

void SettingUI::PostInit() {
    Instance = this;
    // The toggles' presses go to the dialog's handlers (which click after the flip).
    auto bind = [](Button_Audio* toggle, void (SettingUI::*handler)()) {
        if (!toggle) return;
        if (auto* b = toggle->node().GetComponent<engine::Button>()) {
            // The handlers call the toggle's OnClick themselves, so a listener left here that did
            // the same would flip the setting twice for one press.
            b->RemoveAllListeners();
            b->AddListener([handler] { if (Instance) (Instance->*handler)(); });
        }
    };
    bind(buttonMusic, &SettingUI::Button_Music);
    bind(buttonSound, &SettingUI::Button_Sound);
    bind(buttonVibration, &SettingUI::Button_Vibrate);
    if (versionText) {
        engine::World* world = engine::World::Current();
        versionText->text = "Version " + (world ? world->App().version : std::string("1.0.0"));
    }
}

void SettingUI::Active() {
    Panel::Active();
    // Runs after the panel is shown, and skips a switch that Build has not stored.
    for (Button_Audio* t : {buttonMusic, buttonSound, buttonVibration})
        if (t) t->Setup();
    UpdateText();
}

void SettingUI::UpdateText() {
    // 1 reads as HARD and any other value as EASY.
    if (levelDesignText) levelDesignText->text = Zindle_Configurable::LevelDesign == 1 ? "CURRENT: HARD" : "CURRENT: EASY";
}

// The flip comes first, so the click sound is requested under the new setting. It is requested
// even when the switch is missing.
void SettingUI::Button_Music() { if (buttonMusic) buttonMusic->OnClick(); Click(); }
void SettingUI::Button_Sound() { if (buttonSound) buttonSound->OnClick(); Click(); }
void SettingUI::Button_Vibrate() { if (buttonVibration) buttonVibration->OnClick(); Click(); }
void SettingUI::Button_Close() { Click(); Close(); }
void SettingUI::Button_Accessibility() {
    Click();
    // The settings dialog is not closed here, so closing the comfort screen needs no call to bring
    // it back.
    if (AccessibilityUI::Instance) AccessibilityUI::Instance->Show();
}
void SettingUI::Button_Tutorial() { Click(); Deactive(); }
