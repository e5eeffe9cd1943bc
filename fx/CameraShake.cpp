/*
 * Fits the cameras to a level and to the screen's shape, shakes them, and zooms the rig toward a
 * point and back. Shakes move the camera nodes around camHome_, while zooms move this component's
 * own node, so the two offsets do not overwrite each other. Zoom sizes are built on defaultSize,
 * which already contains the aspect factor kept in appliedAspect_. When the screen changes, Update
 * corrects the sizes by the ratio of the new factor to the old, and running zooms pick that up
 * because they read defaultSize each frame.
 */
#include "fx/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"

CameraShake* CameraShake::Instance = nullptr;

void CameraShake::Awake() {
    // The first to wake keeps the place; Start claims it if it is empty by then.
    if (!Instance) Instance = this;
}

CameraShake::~CameraShake() {
    // Another rig going away must not clear the pointer to the one in use.
    if (Instance == this) Instance = nullptr;
}

void CameraShake::FindCameras() {
    cameras.clear();
    // A missing node or camera stays as a null entry, so cameras[i] always belongs to cams[i].
    for (engine::Node* n : cams) cameras.push_back(n ? n->GetComponent<engine::Camera>() : nullptr);
    _transform = nodePtr();
}

void CameraShake::Start() {
    FindCameras();
    camHome_.clear();
    for (engine::Node* n : cams) camHome_.push_back(n ? n->LocalPosition() : engine::Vec3{});
    if (!Instance) Instance = this;
    if (!cams.empty() && cams[0]) defaultPos = cams[0]->WorldPosition();
    if (!cameras.empty() && cameras[0]) {
        // Keep the visible width of a 9:16 screen on narrower ones.
        cameras[0]->orthographicSize *= AspectFactor();
        defaultSize = cameras[0]->orthographicSize;
    }
    appliedAspect_ = AspectFactor();
}

void CameraShake::Update(float) {
    // A turned phone or a resized window: the view keeps showing what it
    // showed, at once, whatever zoom is running.
    const float factor = AspectFactor();
    if (appliedAspect_ > 0 && factor != appliedAspect_) {
        // Only the change is applied: from factor 1 to 1.25, a defaultSize of 8 becomes 10 and a
        // zoomed size of 4 becomes 5. rescale_ gathers these ratios for DoZoomOut.
        const float k = factor / appliedAspect_;
        defaultSize *= k;
        rescale_ *= k;
        if (!cameras.empty()) SetAllSizes(CurrentSize() * k);
    }
    appliedAspect_ = factor;
    // Nothing else changes the aspect: asleep until the screen's size does.
    SleepUpdates(Sleep::UntilResize);
}

float CameraShake::AspectFactor() const {
    auto* w = engine::World::Current();
    if (!w) return 1;
    const engine::Vec2 screen = w->GetPlatform().ScreenSize();
    // With a 9:16 reference (0.5625), a 900 by 2000 screen has aspect 0.45 and so factor 1.25;
    // wider screens give 1. A height of 0 counts as the reference shape, which avoids the
    // division.
    const float aspect = screen.y > 0 ? screen.x / screen.y : kReferenceAspect;
    return aspect < kReferenceAspect ? kReferenceAspect / aspect : 1.f;
}

float CameraShake::FramingSize(float w, float h) {
    // The size is half the visible height, hence the 2. A width of 8, if not below
    // kMinCellsAcross, needs (8 + 1) / (2 * 0.5625) = 8 at 9:16. The larger of the two results
    // wins, so the level fits both ways.
    const float byWidth = (std::max(w, kMinCellsAcross) + 1) / (2 * kReferenceAspect);
    const float byHeight = (h + 1) / (2 * kPlayShare);
    return std::max(byWidth, byHeight);
}

void CameraShake::FrameLevel(engine::Vec3 a, engine::Vec3 b) {
    if (cameras.empty()) FindCameras();
    // The corners are cell centres and may come in either order; the 1 counts both end cells, so x
    // from 0 to 6 is 7 wide.
    const float w = std::fabs(b.x - a.x) + 1, h = std::fabs(b.y - a.y) + 1;
    // Recorded together with the new size, or the next Update could apply a factor that is already
    // in it.
    appliedAspect_ = AspectFactor();
    defaultSize = FramingSize(w, h) * appliedAspect_;
    SetAllSizes(defaultSize);
    // The rig's moves stay relative to the origin; the cameras carry the level's middle.
    const engine::Vec3 rig = nodePtr() ? node().WorldPosition() - node().LocalPosition() : engine::Vec3{};
    camHome_.assign(cams.size(), {});
    for (size_t i = 0; i < cams.size(); ++i) {
        if (!cams[i]) continue;
        engine::Vec3 local = cams[i]->LocalPosition();
        // rig leaves out this node's own local position, so a zoom in progress does not leak into
        // the homes. The depth of each camera is kept.
        camHome_[i] = {(a.x + b.x) / 2 - rig.x, (a.y + b.y) / 2 - rig.y, local.z};
        cams[i]->SetLocalPosition(camHome_[i]);
    }
}

namespace {
// The player asked for less motion: no shakes, and zooms cut to their end.
bool ReducedMotion() {
    auto* w = engine::World::Current();
    return w && w->Access().reduceMotion;
}
}  // namespace

void CameraShake::Shake(float power, float timer) {
    shakePower = power;
    shakeTimer = timer;
    ShakeScreen();
}

void CameraShake::ShakeScreen() {
    if (!nodePtr() || !node().ActiveInHierarchy() || ReducedMotion()) return;
    // The old shake may stop with the cameras off their places; the new one measures from
    // camHome_, so offsets do not add up.
    if (shakeRoutine_) StopCoroutine(shakeRoutine_);
    shakeRoutine_ = StartCoroutine(ShakeIE());
}

engine::Routine CameraShake::ShakeIE() {
    // The homes are missing or belong to another camera list, so the present positions are taken
    // as home.
    if (camHome_.size() != cams.size()) {
        camHome_.clear();
        for (engine::Node* n : cams) camHome_.push_back(n ? n->LocalPosition() : engine::Vec3{});
    }
    // A timer of 0 still gives one shaken frame. shakePower and shakeTimer are read on every pass,
    // so changing them affects a running shake.
    while (shakeTimer >= 0) {
        auto* w = engine::World::Current();
        for (size_t i = 0; i < cams.size(); ++i) {
            if (!cams[i]) continue;
            float dx = 0, dy = 0;
            if (w) {
                // A random point inside the unit circle.
                do {
                    dx = w->Rand().Range(-1.f, 1.f);
                    dy = w->Rand().Range(-1.f, 1.f);
                } while (dx * dx + dy * dy > 1);
            }
            cams[i]->SetLocalPosition(camHome_[i] + engine::Vec3{dx * shakePower, dy * shakePower, 0});
        }
        shakeTimer -= w ? w->DeltaTime() : 1.f;
        co_await engine::WaitNextFrame();
    }
    // Settle back, halving the distance each frame.
    for (int step = 0; step < 8; ++step) {
        // Eight halvings leave 1/256 of the last offset, small enough for the exact reset after
        // the loop to go unseen.
        for (size_t i = 0; i < cams.size(); ++i)
            if (cams[i]) cams[i]->SetLocalPosition((cams[i]->LocalPosition() + camHome_[i]) * 0.5f);
        co_await engine::WaitNextFrame();
    }
    for (size_t i = 0; i < cams.size(); ++i)
        if (cams[i]) cams[i]->SetLocalPosition(camHome_[i]);
}

void CameraShake::ZoomOut() { StartCoroutine(DoZoomOutHome()); }

engine::Routine CameraShake::DoZoomOutHome() {
    for (;;) {
        auto* w = engine::World::Current();
        const float dt = w ? w->PlayDeltaTime() : 1.f / 60;
        engine::Vec3 p = node().LocalPosition();
        // Each frame takes away 40% of the distance, leaving 0.6, then 0.36, so this part depends
        // on the frame count. The size grows by time instead, 2 units a second: from 3 to 5 takes
        // one second.
        node().SetLocalPosition(p + (engine::Vec3{0, 0, p.z} - p) * 0.4f);
        if (CurrentSize() < defaultSize) SetAllSizes(std::min(defaultSize, CurrentSize() + 2 * dt));
        p = node().LocalPosition();
        // The pull never quite arrives by itself, so within 0.03 of the origin, and with the size
        // restored, the rig is snapped home.
        if (ReducedMotion() || (CurrentSize() >= defaultSize && std::sqrt(p.x * p.x + p.y * p.y) < 0.03f)) {
            node().SetLocalPosition({0, 0, p.z});
            SetAllSizes(defaultSize);
            co_return;
        }
        co_await engine::WaitNextFrame();
    }
}

void CameraShake::SetAllSizes(float size) {
    for (engine::Camera* c : cameras)
        if (c) c->orthographicSize = size;
}

void CameraShake::SetPos(engine::Vec3 pos) {
    if (_transform || nodePtr()) node().SetLocalPosition({pos.x, pos.y, defaultPos.z});
}

void CameraShake::SetSize(float toSize) {
    if (cameras.empty()) FindCameras();
    // toSize is a factor of defaultSize, not a size: 0.5 shows half the usual height.
    SetAllSizes(defaultSize * toSize);
}

void CameraShake::ZoomIn(engine::Vec3 pos, float size, float time) { StartCoroutine(DoZoomIn(pos, size, time)); }
void CameraShake::ZoomOut(engine::Vec3 pos, float size, float time) { StartCoroutine(DoZoomOut(pos, size, time)); }

void CameraShake::Restore() {
    // Must come first, or a running shake or zoom would move the cameras again on the next frame.
    StopAllCoroutines();
    node().SetLocalPosition(defaultPos);
    SetAllSizes(defaultSize);
    for (size_t i = 0; i < cams.size() && i < camHome_.size(); ++i)
        if (cams[i]) cams[i]->SetLocalPosition(camHome_[i]);
}

engine::Routine CameraShake::DoZoomIn(engine::Vec3 pos, float toSize, float time) {
    const engine::Vec3 p = node().LocalPosition();
    pos.z = p.z;
    // The size at the start becomes the new base, so toSize is relative to what is visible now:
    // from 8, a toSize of 0.5 aims at 4 and passes 6 halfway.
    defaultSize = CurrentSize();
    float timer = 0;
    // Reduced motion: the camera cuts to where the zoom would end.
    if (ReducedMotion()) {
        if (CurrentSize() > defaultSize * toSize) SetAllSizes(defaultSize * toSize);
        timer = time;
    }
    while (timer < time) {
        const float k = engine::Clamp01(timer / time);
        const float target = defaultSize * toSize;  // defaultSize follows a resize
        node().SetLocalPosition(p + (pos - p) * k);
        if (CurrentSize() > target) SetAllSizes(defaultSize + (target - defaultSize) * k);
        // Without a world there is no frame time, so the whole duration is added and the loop ends
        // after one pass.
        timer += engine::World::Current() ? engine::World::Current()->PlayDeltaTime() : time;
        co_await engine::WaitNextFrame();
    }
    node().SetLocalPosition(pos);
}

engine::Routine CameraShake::DoZoomOut(engine::Vec3 pos, float toSize, float time) {
    const engine::Vec3 p = node().LocalPosition();
    pos.z = p.z;
    // Unlike DoZoomIn, this leaves defaultSize alone, since it is the base to return to.
    const float s0 = CurrentSize(), r0 = rescale_;
    float timer = 0;
    if (ReducedMotion()) {
        if (CurrentSize() < defaultSize * toSize) SetAllSizes(defaultSize * toSize);
        timer = time;
    }
    while (timer < time) {
        const float k = engine::Clamp01(timer / time);
        // The starting size is corrected for resizes since the zoom began: with s0 = 4 and a later
        // ratio of 1.25, from becomes 5. defaultSize has been corrected by Update already.
        const float from = s0 * rescale_ / r0, target = defaultSize * toSize;
        node().SetLocalPosition(p + (pos - p) * k);
        // Only ever enlarges the view; a target at or below the present size moves the rig alone.
        if (CurrentSize() < target) SetAllSizes(from + (target - from) * k);
        timer += engine::World::Current() ? engine::World::Current()->PlayDeltaTime() : time;
        co_await engine::WaitNextFrame();
    }
    node().SetLocalPosition(pos);
}
