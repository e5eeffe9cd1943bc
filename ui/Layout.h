#pragma once
// Two small layout components that fit screen elements to the device. Each
// does its work once, at the start-up of the object that carries it.
#include <array>

#include "engine/Components.h"
#include "engine/Math.h"
#include "engine/Node.h"

// Insets an element that fills its parent by the screen's safe area: both
// sides by the left inset, the top by the safe area's y.
class SafeAreaHandler : public engine::ComponentT<SafeAreaHandler> {
public:
    void Start() override;
    std::array<float, 4> rect{};  // x, y, width, height in screen pixels
    engine::Vec2 min{}, max{};    // the element's offsets before the change (kept, not used)
};

// One scale and one position per aspect band, chosen by the screen's
// width / height when the element starts.
class ScaleCustom2 : public engine::ComponentT<ScaleCustom2> {
public:
    void Start() override;
    // A resized window can change the band: it is applied again then.
    void Update(float) override;
    bool bChangePosition = false;
    bool bScale = false;
    std::array<engine::Vec3, 5> positions{};
    std::array<engine::Vec3, 5> scales{engine::Vec3{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};

    // 0: aspect <= 0.45; 1: <= 9/19; 2: <= 0.5; 3: <= 9/16; 4: wider.
    static int Band(float aspect);
    static int BandOf(engine::Vec2 screen);
    // Applies the band's entries now (Start does this once).
    void Apply(int band);
    // The same position in every band but moved by dy[band] (reference px):
    // for bars that should hug the top or bottom edge of tall screens.
    static ScaleCustom2& Edge(engine::Node& n, const std::array<float, 5>& dy);
    int appliedBand = -1;
};
