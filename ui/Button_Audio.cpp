#include "ui/Button_Audio.h"

#include "flow/PrefInfo.h"

const char* Button_Audio::KeyOf(int type) {
    switch (type) {
        case kMusic: return "Music";
        case kVibration: return "Vibration";
        default: return "SoundOn";
    }
}

bool Button_Audio::IsActivating(int type) { return PrefInfo::ReadInt(KeyOf(type), 1) == 1; }

// The sound manager reads these keys whenever it plays (a sound off plays
// nothing from the next call on).
void Button_Audio::SetActivating(int type, bool on) { PrefInfo::Store().SetInt(KeyOf(type), on ? 1 : 0); }

void Button_Audio::ShowState(bool on) {
    if (activeObj) activeObj->SetActive(on);
    if (deactiveObj) deactiveObj->SetActive(!on);
}

void Button_Audio::Setup() {
    if (!anim) anim = node().GetComponent<engine::Animator>();
    ShowState(IsActivating(type));
}

void Button_Audio::OnClick() {
    const bool on = !IsActivating(type);
    ShowState(on);
    SetActivating(type, on);
}
