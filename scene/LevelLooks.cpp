#include "scene/LevelLooks.h"

#include <cmath>

#include "engine/World.h"

void LaserBeamLook::Bind() {
    if (bound_ == nodePtr()) return;
    bound_ = nodePtr();
    // A pooled copy brings its template's tiles as children: take our own.
    tiles_.clear();
    beam_ = node().GetComponent<engine::SpriteRenderer>();
    for (size_t i = 0; i < node().ChildCount(); ++i)
        if (auto* sr = node().Child(i)->GetComponent<engine::SpriteRenderer>()) tiles_.push_back(sr);
}

void LaserBeamLook::Update(float) {
    Bind();
    if (!beam_) return;
    beam_->color.a = 0;
    const float width = std::max(0.f, beam_->size.x);
    const int count = int(std::ceil(width - 1e-3f));
    while (int(tiles_.size()) < count) {
        engine::Node& t = node().AddChild("Tile");
        auto& sr = t.AddComponent<engine::SpriteRenderer>();
        sr.sortingOrder = beam_->sortingOrder;
        tiles_.push_back(&sr);
    }
    auto* w = engine::World::Current();
    const double time = w ? w->Time() : 0;
    for (int i = 0; i < int(tiles_.size()); ++i) {
        engine::SpriteRenderer* sr = tiles_[size_t(i)];
        const bool on = i < count;
        if (sr->node().ActiveSelf() != on) sr->node().SetActive(on);
        if (!on) continue;
        // Tiles run from the gun outwards (the beam grows along local -x); the last may be cut short.
        const float start = width / 2 - float(i);
        const float len = std::min(1.f, width - float(i));
        sr->node().SetLocalPosition({start - len / 2, 0, 0});
        sr->size = {len, tileHeight};
        sr->sortingOrder = beam_->sortingOrder;
        if (!frames.empty()) sr->sprite = frames[size_t(int(time * framesPerSecond) + i) % frames.size()];
    }
}

void BackgroundFit::Update(float) {
    if (!camera) camera = engine::Camera::main;
    auto* sr = node().GetComponent<engine::SpriteRenderer>();
    auto* w = engine::World::Current();
    if (!camera || !sr || !w) return;
    engine::Vec2 screen = w->GetPlatform().ScreenSize();
    const float h = camera->orthographicSize * 2;
    const float aspect = screen.y > 0 ? screen.x / screen.y : 0.5625f;
    // The picture is 9:16; it covers the view, cut at the sides on wider screens.
    const float picAspect = 1080.f / 1920.f;
    float ph = h, pw = h * picAspect;
    if (pw < h * aspect) { pw = h * aspect; ph = pw / picAspect; }
    sr->size = {pw, ph};
}
