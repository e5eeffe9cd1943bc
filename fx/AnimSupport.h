#pragma once
// Small animation helpers of the scene's art: switching an object off from
// an animation's end, and flip-book pictures that cycle with the clock.
#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/Node.h"
#include "engine/World.h"

// Switches its own object off (called at the end of an animation).
class AnimSupport : public engine::ComponentT<AnimSupport> {
public:
    void Deactive() {
        if (nodePtr()) node().SetActive(false);
    }
};

// Cycles the pictures of the SpriteRenderer on the same node. Frames follow
// the world clock, so every copy of a pool plays in step unless given a phase.
class SpriteFrames : public engine::ComponentT<SpriteFrames> {
public:
    std::vector<std::string> frames;
    float framesPerSecond = 6;
    float phase = 0;  // seconds added to the clock
    engine::SpriteRenderer* target = nullptr;

    void Update(float) override {
        if (frames.empty()) return;
        if (!target || &target->node() != nodePtr()) target = node().GetComponent<engine::SpriteRenderer>();
        if (!target) return;
        auto* w = engine::World::Current();
        double t = (w ? w->Time() : 0) + phase;
        size_t i = size_t(t * framesPerSecond) % frames.size();
        if (target->sprite != frames[i]) target->sprite = frames[i];
    }
};
