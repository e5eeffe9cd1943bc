#include "fx/CameraShake.h"

#include "engine/World.h"

CameraShake* CameraShake::Instance = nullptr;

void CameraShake::Awake() {
    if (!Instance) Instance = this;
}

CameraShake::~CameraShake() {
    if (Instance == this) Instance = nullptr;
}

void CameraShake::FindCameras() {
    cameras.clear();
    for (engine::Node* n : cams) cameras.push_back(n ? n->GetComponent<engine::Camera>() : nullptr);
    _transform = nodePtr();
}

void CameraShake::Start() {
    FindCameras();
    if (!Instance) Instance = this;
    if (!cams.empty() && cams[0]) defaultPos = cams[0]->WorldPosition();
    if (!cameras.empty() && cameras[0]) {
        // Keep the visible width of a 9:16 screen on narrower ones.
        if (auto* w = engine::World::Current()) {
            const engine::Vec2 screen = w->GetPlatform().ScreenSize();
            const float aspect = screen.y > 0 ? screen.x / screen.y : 0.5625f;
            if (aspect < 0.5625f) cameras[0]->orthographicSize *= 0.5625f / aspect;
        }
        defaultSize = cameras[0]->orthographicSize;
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
    SetAllSizes(defaultSize * toSize);
}

void CameraShake::ZoomIn(engine::Vec3 pos, float size, float time) { StartCoroutine(DoZoomIn(pos, size, time)); }
void CameraShake::ZoomOut(engine::Vec3 pos, float size, float time) { StartCoroutine(DoZoomOut(pos, size, time)); }

void CameraShake::Restore() {
    StopAllCoroutines();
    node().SetLocalPosition(defaultPos);
    SetAllSizes(defaultSize);
}

engine::Routine CameraShake::DoZoomIn(engine::Vec3 pos, float toSize, float time) {
    const engine::Vec3 p = node().LocalPosition();
    pos.z = p.z;
    defaultSize = CurrentSize();
    const float target = defaultSize * toSize;
    float timer = 0;
    while (timer < time) {
        const float k = engine::Clamp01(timer / time);
        node().SetLocalPosition(p + (pos - p) * k);
        if (CurrentSize() > target) SetAllSizes(defaultSize + (target - defaultSize) * k);
        timer += engine::World::Current() ? engine::World::Current()->DeltaTime() : time;
        co_await engine::WaitNextFrame();
    }
    node().SetLocalPosition(pos);
}

engine::Routine CameraShake::DoZoomOut(engine::Vec3 pos, float toSize, float time) {
    const engine::Vec3 p = node().LocalPosition();
    pos.z = p.z;
    const float s0 = CurrentSize();
    const float target = defaultSize * toSize;
    float timer = 0;
    while (timer < time) {
        const float k = engine::Clamp01(timer / time);
        node().SetLocalPosition(p + (pos - p) * k);
        if (CurrentSize() < target) SetAllSizes(s0 + (target - s0) * k);
        timer += engine::World::Current() ? engine::World::Current()->DeltaTime() : time;
        co_await engine::WaitNextFrame();
    }
    node().SetLocalPosition(pos);
}
