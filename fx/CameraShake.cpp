#include "fx/CameraShake.h"

#include <cstdio>

#include "engine/World.h"

CameraShake* CameraShake::Instance = nullptr;

void CameraShake::Awake() {
    if (!Instance) Instance = this;
}
CameraShake::~CameraShake() {
    if (Instance == this) Instance = nullptr;
}

namespace {
std::string Fmt(const char* what, engine::Vec3 p, float s, float t) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s (%.2f, %.2f, %.2f) %.2f %.2f", what, p.x, p.y, p.z, s, t);
    return buf;
}
}  // namespace

void CameraShake::SetPos(engine::Vec3 pos) {
    position = pos;
    calls.push_back(Fmt("SetPos", pos, size, 0));
}
void CameraShake::SetSize(float s) {
    size = s;
    calls.push_back(Fmt("SetSize", position, s, 0));
}
void CameraShake::ZoomIn(engine::Vec3 pos, float s, float time) {
    calls.push_back(Fmt("ZoomIn", pos, s, time));
    StartCoroutine(ZoomIE(pos, s, time));
}
void CameraShake::ZoomOut(engine::Vec3 pos, float s, float time) {
    calls.push_back(Fmt("ZoomOut", pos, s, time));
    StartCoroutine(ZoomIE(pos, s, time));
}
void CameraShake::Shake(float duration, float strength) { calls.push_back(Fmt("Shake", position, strength, duration)); }

engine::Routine CameraShake::ZoomIE(engine::Vec3 pos, float s, float time) {
    const engine::Vec3 fromPos = position;
    const float fromSize = size;
    float t = 0;
    while (t < time) {
        co_await engine::WaitNextFrame();
        t += engine::World::Current() ? engine::World::Current()->DeltaTime() : time;
        float p = time > 0 ? engine::Clamp01(t / time) : 1.f;
        position = engine::Vec3::Lerp(fromPos, pos, p);
        size = fromSize + (s - fromSize) * p;
    }
    position = pos;
    size = s;
}
