#include "ui/Button_Audio.h"

#include "audio/SoundManager.h"
#include "flow/PrefInfo.h"

const char* Button_Audio::KeyOf(AudioType type) {
    switch (type) {
        case AudioType::Music: return "Music";
        case AudioType::Vibration: return "Vibration";
        default: return "SoundOn";
    }
}

// Through the sound manager when there is one: it pauses or starts the music
// and keeps its mirror of the settings; the store alone otherwise.
bool Button_Audio::IsActivating(AudioType type) {
    if (auto* s = SoundManager::Instance) return s->IsActivating(type);
    return PrefInfo::ReadInt(KeyOf(type), 1) == 1;
}

void Button_Audio::SetActivating(AudioType type, bool on) {
    if (auto* s = SoundManager::Instance) { s->SetActivating(type, on); return; }
    PrefInfo::Store().SetInt(KeyOf(type), on ? 1 : 0);
}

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
