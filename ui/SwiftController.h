#pragma once
// A horizontal swipe over the play field: press, move, release more than
// 0.8 world units to one side. A press that lands on a button is the
// button's, not a swipe.
#include <functional>

#include "engine/Node.h"

class SwiftController : public engine::ComponentT<SwiftController> {
public:
    bool isClick = false;
    float prevPos = 0;
    float offsetX = 0;
    std::function<void()> onSwipeRight, onSwipeLeft;
    static constexpr float kMinSwipe = 0.8f;

    void Update(float) override;
    void OnDisable() override { isClick = false; }
    // World x of a screen point through the main camera.
    static float WorldX(engine::Vec2 screen);
    void PointerDown(engine::Vec2 screen);
    void PointerUp(engine::Vec2 screen);
};
