#pragma once
#include <string>

#include "engine/Math.h"

namespace engine {

enum class Key { Up, Down, Left, Right, Escape, Space, Enter, R, Z, H, Tab, Count };

// Per-frame input state, fed by the back end (or by tests).
class Input {
public:
    bool GetKey(Key k) const { return held_[int(k)]; }
    bool GetKeyDown(Key k) const { return down_[int(k)]; }
    bool GetKeyUp(Key k) const { return up_[int(k)]; }
    bool PointerHeld() const { return pointerHeld_; }
    bool PointerDown() const { return pointerDown_; }
    bool PointerUp() const { return pointerUp_; }
    Vec2 PointerPosition() const { return pointer_; }  // screen pixels, y down
    // The characters typed this frame (UTF-8), for screens that take text or
    // one-letter commands.
    const std::string& Typed() const { return typed_; }

    // Back-end side.
    void PressKey(Key k) {
        if (!held_[int(k)]) down_[int(k)] = anyKeyDown_ = true;
        held_[int(k)] = true;
    }
    // Some key went down this frame.
    bool AnyKeyDown() const { return anyKeyDown_; }
    // Some key went up this frame.
    bool AnyKeyUp() const { return anyKeyUp_; }
    void ReleaseKey(Key k) {
        if (held_[int(k)]) up_[int(k)] = anyKeyUp_ = true;
        held_[int(k)] = false;
    }
    void PressPointer(Vec2 p) { pointer_ = p; if (!pointerHeld_) pointerDown_ = true; pointerHeld_ = true; }
    void MovePointer(Vec2 p) { pointer_ = p; }
    void ReleasePointer(Vec2 p) { pointer_ = p; if (pointerHeld_) pointerUp_ = true; pointerHeld_ = false; }
    void Type(const std::string& text) { typed_ += text; }
    // The name of the physical key or pad button pressed this frame ("W",
    // "Pad A"), for a settings page that rebinds it; empty when none.
    const std::string& KeyNameDown() const { return keyNameDown_; }
    void NoteKeyName(const std::string& name) { keyNameDown_ = name; }
    // Edges last one frame.
    void EndFrame() {
        keyNameDown_.clear();
        for (int i = 0; i < int(Key::Count); ++i) down_[i] = up_[i] = false;
        pointerDown_ = pointerUp_ = false;
        anyKeyDown_ = anyKeyUp_ = false;
        typed_.clear();
    }

private:
    bool held_[int(Key::Count)] = {};
    bool down_[int(Key::Count)] = {};
    bool up_[int(Key::Count)] = {};
    bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
    bool anyKeyDown_ = false, anyKeyUp_ = false;
    Vec2 pointer_;
    std::string typed_;
    std::string keyNameDown_;
};

}  // namespace engine
