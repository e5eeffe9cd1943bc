#pragma once
// The camera rig: a node carrying the cameras. Level openings pan and widen
// the view, wins pan and narrow it.
#include <vector>

#include "engine/Components.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class CameraShake : public engine::ComponentT<CameraShake> {
public:
    static CameraShake* Instance;
    void Awake() override;
    void Start() override;
    ~CameraShake() override;

    std::vector<engine::Node*> cams;         // the cameras' nodes (children of the rig)
    std::vector<engine::Camera*> cameras;    // found at start-up
    engine::Node* _transform = nullptr;      // the rig's own node
    float shakeTimer = 0;
    float shakePower = 0;
    engine::Vec3 defaultPos;
    float defaultSize = 5;

    void SetPos(engine::Vec3 pos);
    void SetSize(float toSize);
    void ZoomIn(engine::Vec3 pos, float size, float time);
    void ZoomOut(engine::Vec3 pos, float size, float time);
    void Shake(float power, float timer) {
        shakePower = power;
        shakeTimer = timer;
    }
    bool isShaking() const { return shakeTimer > 0; }
    void Restore();
    // The first camera's orthographic size (the reference size before start-up).
    float CurrentSize() const { return cameras.empty() || !cameras[0] ? defaultSize : cameras[0]->orthographicSize; }

private:
    void FindCameras();
    void SetAllSizes(float size);
    engine::Routine DoZoomIn(engine::Vec3 pos, float toSize, float time);
    engine::Routine DoZoomOut(engine::Vec3 pos, float toSize, float time);
};
