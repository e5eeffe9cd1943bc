/*
 * Turns a press and a release into a left or right swipe callback, measuring the distance in world
 * units so that screen resolution does not matter.
 */
#include "ui/SwiftController.h"

#include "engine/View.h"
#include "engine/World.h"

float SwiftController::WorldX(engine::Vec2 screen) {
    auto* w = engine::World::Current();
    const engine::Vec2 size = w ? w->GetPlatform().ScreenSize() : engine::Vec2{540, 960};
    return engine::MainCameraView(size).ScreenToWorld(screen).x;
}

void SwiftController::PointerDown(engine::Vec2 screen) {
    prevPos = WorldX(screen);
    isClick = true;
}

void SwiftController::PointerUp(engine::Vec2 screen) {
    if (!isClick) return;
    offsetX = WorldX(screen) - prevPos;
    isClick = false;
    if (offsetX > kMinSwipe) { if (onSwipeRight) onSwipeRight(); }
    else if (offsetX < -kMinSwipe) { if (onSwipeLeft) onSwipeLeft(); }
}

void SwiftController::Update(float) {
    auto* w = engine::World::Current();
    if (!w) return;
    const engine::Input& in = w->GetInput();
    if (in.PointerDown()) {
        const bool onButton = engine::HitTestButton(w->Root(), w->GetPlatform().SafeArea(), in.PointerPosition());
        if (!onButton) PointerDown(in.PointerPosition());
    }
    // A press on a button left isClick false, so its release is dropped here even after a long
    // drag. Otherwise 1.0 to 1.9 gives 0.9, a right swipe.
    if (in.PointerUp()) PointerUp(in.PointerPosition());
}
