#include "engine/sdl/SdlRumble.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/Log.h"

namespace engine::sdl {

struct Rumble::Impl {
    bool init = false;
    int joysticksSeen = -1;
    std::vector<SDL_GameController*> controllers;
    std::vector<SDL_Haptic*> haptics;

    void Close() {
        for (auto* c : controllers) SDL_GameControllerClose(c);
        for (auto* h : haptics) SDL_HapticClose(h);
        controllers.clear();
        haptics.clear();
    }
    // Devices come and go; look again when the count changed.
    void Scan() {
        if (!init) {
            // Only now: a game that never rumbles never wakes the controller subsystems.
            init = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0;
            if (!init) {
                Log(std::string("RUMBLE UNAVAILABLE: ") + SDL_GetError());
                joysticksSeen = 0;
                return;
            }
        }
        int n = SDL_NumJoysticks() + SDL_NumHaptics() * 1000;
        if (n == joysticksSeen) return;
        joysticksSeen = n;
        Close();
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            if (auto* c = SDL_GameControllerOpen(i)) controllers.push_back(c);
        }
        // Other haptic devices, when no controller rumbles (a controller is often one of them too).
        for (int i = 0; controllers.empty() && i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (!h) continue;
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) haptics.push_back(h);
            else SDL_HapticClose(h);
        }
    }
};

Rumble::Rumble() : impl_(std::make_unique<Impl>()) {}

Rumble::~Rumble() {
    impl_->Close();
    if (impl_->init) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

int Rumble::Devices() const { return int(impl_->controllers.size() + impl_->haptics.size()); }

void Rumble::Play(float strength, float seconds) {
    impl_->Scan();
    strength = std::clamp(strength, 0.f, 1.f);
    const Uint32 ms = Uint32(std::clamp(seconds, 0.f, 2.f) * 1000);
    // Both motors: the low one carries the weight, the high one the edge.
    const Uint16 low = Uint16(strength * 0xFFFF), high = Uint16(strength * 0.6f * 0xFFFF);
    for (auto* c : impl_->controllers) SDL_GameControllerRumble(c, low, high, ms);
    for (auto* h : impl_->haptics) SDL_HapticRumblePlay(h, strength, ms);
}

}  // namespace engine::sdl
