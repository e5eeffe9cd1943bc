/*
 * Fits elements to the screen's shape. SafeAreaHandler shrinks its element once at start;
 * ScaleCustom2 turns width / height into one of five bands and applies that band's stored scale or
 * position, again after a resize.
 */
#include "ui/Layout.h"

#include <cstdio>

#include "engine/Log.h"
#include "engine/View.h"
#include "engine/World.h"

namespace {
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    return buf;
}
// Screen pixels per reference pixel of the canvas above n (1 when there is none).
float CanvasScale(engine::Node& n, engine::World& world) {
    // The search begins at the parent, so a canvas on the node itself does not count.
    for (engine::Node* p = n.Parent(); p; p = p->Parent())
        if (auto* c = p->GetComponent<engine::Canvas>())
            return engine::CanvasViewOf(*c, world.GetPlatform().SafeArea()).scale;
    return 1;
}
}  // namespace

void SafeAreaHandler::Start() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    auto safe = world->GetPlatform().SafeArea();
    engine::Log("SAFE AREA: (" + Number(safe[2]) + ", " + Number(safe[3]) + ") ");
    rect = world->GetPlatform().SafeArea();
    auto* rt = node().GetComponent<engine::RectTransform>();
    if (!rt) return;
    min = {-rt->size.x / 2, -rt->size.y / 2};
    max = {rt->size.x / 2, rt->size.y / 2};
    // Offsets are in the canvas's reference pixels; the safe area in screen pixels.
    const float k = CanvasScale(node(), *world);
    // With a safe area at x 30, y 90 and a scale of 1.5, the inset is 20 and the top 60: a 1080 x
    // 1920 element becomes 1040 x 1860. Moving its centre down by 30 keeps the bottom edge in
    // place.
    const float inset = rect[0] / (k > 0 ? k : 1), top = rect[1] / (k > 0 ? k : 1);
    rt->size = {rt->size.x - 2 * inset, rt->size.y - top};
    node().transform.localPosition.y -= top / 2;
}

int ScaleCustom2::Band(float aspect) {
    // The tests run from narrow to wide and the first match wins: 1080 x 2160 gives 0.5 and band
    // 2, 1080 x 1920 gives 0.5625 and band 3.
    if (aspect <= 0.45f) return 0;
    if (aspect <= 0.47368422f) return 1;
    if (aspect <= 0.5f) return 2;
    if (aspect <= 0.5625f) return 3;
    return 4;
}

// A screen without height counts as aspect 1, band 4, which avoids a division by zero.
int ScaleCustom2::BandOf(engine::Vec2 screen) { return Band(screen.y > 0 ? screen.x / screen.y : 1); }

void ScaleCustom2::Apply(int band) {
    if (band < 0 || band > 4) return;
    appliedBand = band;
    if (bScale) node().transform.localScale = scales[size_t(band)];
    if (bChangePosition) node().transform.localPosition = positions[size_t(band)];
}

void ScaleCustom2::Start() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    Apply(BandOf(world->GetPlatform().ScreenSize()));
}

void ScaleCustom2::Update(float) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    if (int band = BandOf(world->GetPlatform().ScreenSize()); band != appliedBand) Apply(band);
    // The band depends on the screen size alone, so checking can rest until that changes.
    SleepUpdates(Sleep::UntilResize);
}

// The positions are absolute copies, so moving the node later is undone when a band is next
// applied.
ScaleCustom2& ScaleCustom2::Edge(engine::Node& n, const std::array<float, 5>& dy) {
    auto& s = n.AddComponent<ScaleCustom2>();
    s.bChangePosition = true;
    for (size_t i = 0; i < 5; ++i) {
        s.positions[i] = n.transform.localPosition;
        s.positions[i].y += dy[i];
    }
    return s;
}
