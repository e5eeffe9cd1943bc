#pragma once
// A toggle for one sound setting (sound effects, music or vibration), shown
// and stored through the sound manager; without one, straight in the store
// ("SoundOn", "Music", "Vibration": 1 = on).
#include "audio/Sfx.h"
#include "engine/Components.h"
#include "engine/Animation.h"
#include "engine/Node.h"

class Button_Audio : public engine::ComponentT<Button_Audio> {
public:
    static constexpr AudioType kSound = AudioType::Sound, kMusic = AudioType::Music, kVibration = AudioType::Vibration;
    AudioType type = AudioType::Sound;
    engine::Node* activeObj = nullptr;    // shown while the setting is on
    engine::Node* deactiveObj = nullptr;  // shown while it is off
    engine::Animator* anim = nullptr;

    void Setup();
    void OnClick();
    static bool IsActivating(AudioType type);
    static void SetActivating(AudioType type, bool on);
    static const char* KeyOf(AudioType type);

private:
    void ShowState(bool on);
};
