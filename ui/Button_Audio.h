#pragma once
// A toggle for one sound setting: 0 sound effects ("SoundOn"), 1 music
// ("Music"), 2 vibration ("Vibration"); 1 = on, stored at once.
#include "engine/Components.h"
#include "engine/Animation.h"
#include "engine/Node.h"

class Button_Audio : public engine::ComponentT<Button_Audio> {
public:
    static constexpr int kSound = 0, kMusic = 1, kVibration = 2;
    int type = kSound;
    engine::Node* activeObj = nullptr;    // shown while the setting is on
    engine::Node* deactiveObj = nullptr;  // shown while it is off
    engine::Animator* anim = nullptr;

    void Setup();
    void OnClick();
    static bool IsActivating(int type);
    static void SetActivating(int type, bool on);
    static const char* KeyOf(int type);

private:
    void ShowState(bool on);
};
