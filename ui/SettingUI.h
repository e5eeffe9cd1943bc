#pragma once
// The settings dialog: sound, music and vibration toggles, the version, the
// current level-design set, and the tutorial button.
#include "ui/Button_Audio.h"
#include "ui/Panel.h"

class SettingUI : public engine::ComponentT<SettingUI, Panel> {
public:
    static SettingUI* Instance;
    ~SettingUI() override;
    void PostInit() override;
    void Active() override;
    void UpdateText();
    void Button_Close();
    void Button_Music();
    void Button_Sound();
    void Button_Vibrate();
    void Button_Tutorial();
    void Button_Accessibility();  // the comfort settings and controls
    void Button_ChangeLevelDesign() {}
    void OnBack() override { Button_Close(); }

    Button_Audio* buttonMusic = nullptr;
    Button_Audio* buttonSound = nullptr;
    Button_Audio* buttonVibration = nullptr;
    engine::Label* versionText = nullptr;
    engine::Label* levelDesignText = nullptr;

    static void Build(engine::Node& manager);
};
