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
    void Update(float deltaTime) override;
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
    // Stores the shake and runs it (a random offset of every camera, power
    // world units, for timer seconds; then the cameras settle back).
    void Shake(float power, float timer);
    bool isShaking() const { return shakeTimer > 0; }
    void ShakeScreen();
    void Restore();
    // The argument-less zoom out: eases the rig back to the origin and the
    // reference size.
    void ZoomOut();

    // Frames a level whose corner cells' centres are a and b (world points):
    // the cameras look at its middle and the reference size shows it whole
    // with room for the HUD above and below, and never more than
    // kMinCellsAcross cells across when the level is small.
    void FrameLevel(engine::Vec3 a, engine::Vec3 b);
    // Size that shows a level of w x h cells on a 9:16 screen.
    static float FramingSize(float w, float h);
    static constexpr float kReferenceAspect = 0.5625f;
    static constexpr float kPlayShare = 0.70f;  // of the screen height; the HUD keeps the rest
    static constexpr float kMinCellsAcross = 8;
    // The first camera's orthographic size (the reference size before start-up).
    float CurrentSize() const { return cameras.empty() || !cameras[0] ? defaultSize : cameras[0]->orthographicSize; }

private:
    void FindCameras();
    void SetAllSizes(float size);
    engine::Routine DoZoomIn(engine::Vec3 pos, float toSize, float time);
    engine::Routine DoZoomOut(engine::Vec3 pos, float toSize, float time);
    engine::Routine DoZoomOutHome();
    engine::Routine ShakeIE();
    // Narrow screens keep the width of a 9:16 one.
    float AspectFactor() const;
    std::vector<engine::Vec3> camHome_;  // each camera's framed local position
    engine::RoutineHandle shakeRoutine_{};
    float appliedAspect_ = 0;  // the aspect factor the sizes carry
    float rescale_ = 1;        // all resizes so far, for zooms that span one
};
