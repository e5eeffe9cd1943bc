/*
 * Builds and runs two settings panels, one for comfort settings and one for key bindings. Neither
 * keeps its own copy of a setting: a button changes the current world's Access() data, and
 * UpdateText then redraws the captions and switches from that data. Button callbacks reach their
 * panel through the static Instance at the moment of the press, and do nothing when it is null.
 * The controls panel also has a waiting state, kept in listening and listeningPad, which a key
 * button starts and Update, OnBack, closing or a reset ends.
 */
#include "ui/AccessibilityUI.h"

#include "audio/SoundManager.h"
#include "engine/World.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

AccessibilityUI* AccessibilityUI::Instance = nullptr;
ControlsUI* ControlsUI::Instance = nullptr;

namespace {
void Click() { if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::clickSFX); }
// May be null, so callers test it before touching settings or input.
engine::World* W() { return engine::World::Current(); }

// A row: the setting's name on the left, its control on the right.
void AddRowLabel(engine::Node& body, const std::string& name, const std::string& caption, float y) {
    // The labels share one x and one width and are left-aligned, so captions of different length
    // start at the same edge.
    ui::AddLabel(body, name + "Label", caption, {-190, y}, {480, 100}, 50, true, ui::kInk).alignment =
        engine::TextAlign::Left;
}

// An on/off switch drawn as the sound settings' toggles are.
ui::ButtonParts AddSwitch(engine::Node& body, const std::string& name, float y, engine::Node*& on, engine::Node*& off,
                          std::function<void()> f) {
    // The button itself is invisible, with no caption and a fully transparent face; what is seen
    // are the two pictures laid on the same spot. Their nodes are handed back through on and off,
    // and UpdateText must keep exactly one of them active.
    auto parts = ui::AddButton(body, name, "", {270, y}, {220, 110}, "", 0, std::move(f));
    parts.face->color = {0, 0, 0, 0};
    // Relies on AddButton having made a child named "Content"; the result is dereferenced without
    // a check.
    engine::Node& content = *parts.node->Find("Content");
    on = &ui::AddImage(content, "On", ui::art::kToggleOn, {0, 0}, {200, 100}).node();
    off = &ui::AddImage(content, "Off", ui::art::kToggleOff, {0, 0}, {200, 100}).node();
    return parts;
}

// Works by thresholds rather than equality, so a value between two steps gets the lower caption:
// 1.75 reads "1.5x", and anything under 1.5 reads "1x".
std::string SpeedCaption(float s) { return s >= 2 ? "2x" : s >= 1.5f ? "1.5x" : "1x"; }
std::string SideCaption(engine::HudSide s) {
    return s == engine::HudSide::Right ? "RIGHT" : s == engine::HudSide::Left ? "LEFT" : "CENTRE";
}
// Indexed by the number of the engine::Action, so the order here must follow that enum. An action
// added without a caption would leave a null pointer at its index.
const char* kActionCaptions[engine::kActionCount] = {"MOVE UP", "MOVE DOWN", "MOVE LEFT", "MOVE RIGHT", "UNDO",
                                                     "HINT",    "RESTART",   "BACK",      "CONFIRM"};

// The first key of the action of one kind (keyboard or pad), as shown on its button.
std::string FirstKey(const engine::KeyBindings& b, engine::Action a, bool pad) {
    // Takes the first match in the order KeysOf gives; further keys of the same action stay bound
    // but are not shown. A pad name loses its first four characters for display, and an action
    // with no key of this kind shows "-".
    for (const std::string& k : b.KeysOf(a))
        if (engine::KeyBindings::IsPadName(k) == pad) return pad ? k.substr(4) : k;
    return "-";
}
}  // namespace

// ---------------------------------------------------------------- comfort settings

AccessibilityUI::~AccessibilityUI() {
    // Cleared only if it still points here, so destroying an old panel does not unhook a newer one
    // that has taken its place.
    if (Instance == this) Instance = nullptr;
}

void AccessibilityUI::Build(engine::Node& manager) {
    auto& a = ui::AddPanel<AccessibilityUI>(manager, "AccessibilityUI", true);
    ui::AddDim(a.node()).node().SetSiblingIndex(0);
    engine::Node& body = *a.body;
    ui::AddImage(body, "Frame", ui::art::kPanel, {0, 0}, {980, 1460}).raycastTarget = true;
    ui::AddImage(body, "Ribbon", ui::art::kTitleRibbon, {0, 720}, {760, 150});
    ui::AddLabel(body, "Title", "ACCESSIBILITY", {0, 732}, {620, 90}, 60);
    ui::AddButton(body, "Button_Close", ui::art::kSquareRed, {430, 670}, {130, 130}, "X", 64,
                  [] { if (Instance) Instance->Button_Close(); });
    AddRowLabel(body, "ReduceMotion", "REDUCE MOTION", 520);
    // The switch writes its two picture nodes straight into the panel's fields, which UpdateText
    // needs later.
    AddSwitch(body, "Button_ReduceMotion", 520, a.reduceOn, a.reduceOff, [] { if (Instance) Instance->Button_ReduceMotion(); });
    AddRowLabel(body, "GameSpeed", "GAME SPEED", 370);
    // The "1x" is a placeholder, like the other value captions here, until UpdateText writes the
    // real setting.
    a.speedText = ui::AddButton(body, "Button_GameSpeed", ui::art::kButtonBlue, {270, 370}, {260, 120}, "1x", 50,
                                [] { if (Instance) Instance->Button_GameSpeed(); }).caption;
    AddRowLabel(body, "LargeText", "LARGER TEXT", 220);
    AddSwitch(body, "Button_LargeText", 220, a.largeOn, a.largeOff, [] { if (Instance) Instance->Button_LargeText(); });
    AddRowLabel(body, "HudSide", "MOVE PAD", 70);
    a.sideText = ui::AddButton(body, "Button_HudSide", ui::art::kButtonBlue, {270, 70}, {260, 120}, "CENTRE", 44,
                               [] { if (Instance) Instance->Button_HudSide(); }).caption;
    AddRowLabel(body, "Language", "LANGUAGE", -80);
    a.languageText = ui::AddButton(body, "Button_Language", ui::art::kButtonBlue, {270, -80}, {300, 120}, "SYSTEM", 40,
                                   [] { if (Instance) Instance->Button_Language(); }).caption;
    ui::AddButton(body, "Button_Controls", ui::art::kButtonGreen, {0, -290}, {620, 150}, "CONTROLS", 56,
                  [] { if (Instance) Instance->Button_Controls(); });
    ui::AddButton(body, "Button_ResetDefaults", ui::art::kButtonGrey, {0, -480}, {620, 140}, "RESET TO DEFAULTS", 46,
                  [] { if (Instance) Instance->Button_ResetDefaults(); });
}

// Refreshing on activation shows changes made to the settings since the panel was last drawn.
void AccessibilityUI::Active() {
    Panel::Active();
    UpdateText();
}

void AccessibilityUI::UpdateText() {
    auto* w = W();
    if (!w) return;
    const engine::Accessibility& acc = w->Access();
    // The two pictures get opposite values from one flag, so they cannot both show or both be
    // hidden.
    if (reduceOn) reduceOn->SetActive(acc.reduceMotion);
    if (reduceOff) reduceOff->SetActive(!acc.reduceMotion);
    if (largeOn) largeOn->SetActive(acc.largeText);
    if (largeOff) largeOff->SetActive(!acc.largeText);
    if (speedText) speedText->text = SpeedCaption(acc.gameSpeed);
    if (sideText) sideText->text = SideCaption(acc.hudSide);
    if (languageText) {
        // A language is named in its own words and script, whatever is shown now.
        languageText->translate = !acc.language.empty() ? false : true;
        // The name comes from the captions in use, not from the setting, so a new language must be
        // applied before this runs. "SYSTEM" is an ordinary caption and stays translatable.
        languageText->text = acc.language.empty() ? "SYSTEM" : w->GetCaptions().Current().name;
    }
}

void AccessibilityUI::Button_ReduceMotion() {
    if (auto* w = W()) w->Access().SetReduceMotion(!w->Access().reduceMotion);
    Click();
    UpdateText();
}

void AccessibilityUI::Button_GameSpeed() {
    if (auto* w = W()) {
        const auto& speeds = engine::Accessibility::Speeds();
        // Finds the current speed by exact comparison, so the setting must hold a value taken from
        // this same list. The remainder wraps the last entry to the first: with three speeds,
        // index 2 goes to (2 + 1) % 3 = 0.
        size_t i = 0;
        while (i < speeds.size() && speeds[i] != w->Access().gameSpeed) ++i;
        w->Access().SetGameSpeed(speeds[(i + 1) % speeds.size()]);
    }
    Click();
    UpdateText();
}

void AccessibilityUI::Button_LargeText() {
    if (auto* w = W()) w->Access().SetLargeText(!w->Access().largeText);
    Click();
    UpdateText();
}

void AccessibilityUI::Button_HudSide() {
    // Steps through the values 0, 1, 2 and back to 0; the 3 must match the number of HudSide
    // values.
    if (auto* w = W()) w->Access().SetHudSide(engine::HudSide((int(w->Access().hudSide) + 1) % 3));
    Click();
    UpdateText();
}

void AccessibilityUI::Button_Language() {
    if (auto* w = W()) {
        // "" (the system's), then every language in turn.
        const auto& langs = engine::Languages();
        const std::string& now = w->Access().language;
        // With three languages the presses give "", entry 0, entry 1, entry 2 and "" again. A code
        // that is not in the list leaves i at the list's size, which also leads back to "".
        size_t i = 0;
        while (i < langs.size() && langs[i].code != now) ++i;
        std::string next = now.empty() ? langs[0].code : i + 1 < langs.size() ? langs[i + 1].code : std::string();
        // The order matters: the setting is stored first, then applied, and only then does
        // UpdateText ask the captions for the current language's name.
        w->Access().SetLanguage(next);
        w->ApplyLanguage();
    }
    Click();
    UpdateText();
}

void AccessibilityUI::Button_Controls() {
    Click();
    // This panel is not closed here, so it is still there when the controls panel goes away.
    if (ControlsUI::Instance) ControlsUI::Instance->Show();
}

void AccessibilityUI::Button_ResetDefaults() {
    if (auto* w = W()) w->Access().ResetToDefaults();
    Click();
    UpdateText();
}

void AccessibilityUI::Button_Close() {
    Click();
    Close();
}

// ---------------------------------------------------------------- key bindings

ControlsUI::~ControlsUI() {
    if (Instance == this) Instance = nullptr;
}

void ControlsUI::Build(engine::Node& manager) {
    auto& c = ui::AddPanel<ControlsUI>(manager, "ControlsUI", true);
    ui::AddDim(c.node()).node().SetSiblingIndex(0);
    engine::Node& body = *c.body;
    ui::AddImage(body, "Frame", ui::art::kPanel, {0, 0}, {1000, 1600}).raycastTarget = true;
    ui::AddImage(body, "Ribbon", ui::art::kTitleRibbon, {0, 790}, {700, 150});
    ui::AddLabel(body, "Title", "CONTROLS", {0, 802}, {560, 90}, 60);
    ui::AddButton(body, "Button_Close", ui::art::kSquareRed, {440, 740}, {130, 130}, "X", 64,
                  [] { if (Instance) Instance->Button_Close(); });
    ui::AddLabel(body, "KeyboardHead", "KEYBOARD", {110, 620}, {250, 60}, 34, true, ui::kInk);
    ui::AddLabel(body, "GamepadHead", "GAMEPAD", {370, 620}, {240, 60}, 34, true, ui::kInk);
    // One row per action, 118 apart: the first at y = 530, the ninth (i = 8) at 530 - 944 = -414,
    // which leaves room for the note at -560. Another row would need this spacing looked at again.
    for (int i = 0; i < engine::kActionCount; ++i) {
        const float y = 530 - float(i) * 118;
        // Needs the actions to be numbered from 0 without gaps, since the same i picks the action,
        // its caption and its text fields.
        const engine::Action a = engine::Action(i);
        const std::string name = engine::ActionName(a);
        ui::AddLabel(body, name + "Label", kActionCaptions[i], {-250, y}, {400, 90}, 40, true, ui::kInk).alignment =
            engine::TextAlign::Left;
        // The callback copies the action, because the loop variable is gone by the time the button
        // is pressed.
        auto key = ui::AddButton(body, "Button_Key_" + name, ui::art::kButtonBlue, {110, y}, {250, 100}, "-", 36,
                                 [a] { if (Instance) Instance->Button_Key(a); });
        auto pad = ui::AddButton(body, "Button_Pad_" + name, ui::art::kButtonPurple, {370, y}, {240, 100}, "-", 36,
                                 [a] { if (Instance) Instance->Button_Pad(a); });
        c.keyText[i] = key.caption;
        c.padText[i] = pad.caption;
        // Key names are the keyboard's own ("Return", "W"), not captions.
        if (c.keyText[i]) c.keyText[i]->translate = false;
        if (c.padText[i]) c.padText[i]->translate = false;
    }
    c.noteText = &ui::AddLabel(body, "Note", "", {0, -560}, {880, 70}, 34, true, {190, 40, 40, 255});
    ui::AddButton(body, "Button_ResetKeys", ui::art::kButtonGrey, {0, -680}, {620, 130}, "RESET TO DEFAULTS", 44,
                  [] { if (Instance) Instance->Button_ResetKeys(); });
}

void ControlsUI::Active() {
    Panel::Active();
    // Reset before the redraw, or a wait left from an earlier showing would bring its prompt back.
    listening = -1;
    if (noteText) noteText->text = "";
    UpdateText();
}

void ControlsUI::UpdateText() {
    auto* w = W();
    if (!w) return;
    const engine::KeyBindings& b = w->Access().keys;
    for (int i = 0; i < engine::kActionCount; ++i) {
        // Since listening holds one action and listeningPad one kind, at most one button shows a
        // prompt.
        const bool waitKey = listening == i && !listeningPad, waitPad = listening == i && listeningPad;
        if (keyText[i]) {
            // Set together with the text: the prompt is a caption to translate, a key name is not.
            // Skipping this after a wait would leave the key name translatable.
            keyText[i]->translate = waitKey;
            keyText[i]->text = waitKey ? "PRESS A KEY..." : FirstKey(b, engine::Action(i), false);
        }
        if (padText[i]) {
            padText[i]->translate = waitPad;
            padText[i]->text = waitPad ? "PRESS A BUTTON..." : FirstKey(b, engine::Action(i), true);
        }
    }
}

void ControlsUI::Button_Key(engine::Action a) {
    Click();
    // Pressing another key button during a wait simply moves the wait there; nothing has been
    // stored for the first one.
    listening = int(a);
    listeningPad = false;
    if (noteText) noteText->text = "";
    UpdateText();
}

void ControlsUI::Button_Pad(engine::Action a) {
    Click();
    listening = int(a);
    listeningPad = true;
    if (noteText) noteText->text = "";
    UpdateText();
}

// Acts only while a wait is on and the panel is shown, and takes the key that went down as the new
// binding.
void ControlsUI::Update(float) {
    auto* w = W();
    if (!w || listening < 0 || !IsShown()) return;
    const std::string& name = w->GetInput().KeyNameDown();
    if (name.empty()) return;
    // A key while waiting for a pad button (or the other way round) is not it.
    if (engine::KeyBindings::IsPadName(name) != listeningPad) return;
    // Works on a copy, so a refused key leaves the stored bindings untouched; SetKeys runs only
    // after Rebind accepts.
    engine::KeyBindings b = w->Access().keys;
    std::string why;
    if (b.Rebind(engine::Action(listening), name, listeningPad, &why)) {
        w->Access().SetKeys(b);
        if (noteText) noteText->text = "";
    } else if (noteText) {
        noteText->text = "That key already does something else.";
    }
    // The wait ends after a refusal too, so another try needs a new press of the button. A key of
    // the wrong kind returned earlier and leaves the wait running.
    listening = -1;
    UpdateText();
}

void ControlsUI::OnBack() {
    // During a wait, back just cancels it and the old key is shown again; the next back closes the
    // panel.
    if (listening >= 0) {
        listening = -1;
        UpdateText();
        return;
    }
    Button_Close();
}

void ControlsUI::Button_ResetKeys() {
    if (auto* w = W()) w->Access().SetKeys(engine::KeyBindings::Defaults());
    Click();
    // A reset also drops a running wait, so the next key pressed does not overwrite one of the
    // defaults just restored.
    listening = -1;
    if (noteText) noteText->text = "";
    UpdateText();
}

void ControlsUI::Button_Close() {
    Click();
    listening = -1;
    Close();
}
