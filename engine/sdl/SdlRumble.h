#pragma once
// Rumble on a game controller or haptic device, when one is plugged in.
// Used by the back end's platform only.
#include <memory>

namespace engine::sdl {

class Rumble {
public:
    Rumble();
    ~Rumble();
    Rumble(const Rumble&) = delete;
    Rumble& operator=(const Rumble&) = delete;
    // Every device that can, for seconds at strength 0..1; nothing without one.
    void Play(float strength, float seconds);
    int Devices() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
