#pragma once
// The camera rig: framing moves and zooms. Zooms glide over their time.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class CameraShake : public engine::ComponentT<CameraShake> {
public:
    static CameraShake* Instance;
    void Awake() override;
    ~CameraShake() override;

    engine::Vec3 position;
    float size = 1;
    std::vector<std::string> calls;  // what was asked, in order

    void SetPos(engine::Vec3 pos);
    void SetSize(float s);
    void ZoomIn(engine::Vec3 pos, float s, float time);
    void ZoomOut(engine::Vec3 pos, float s, float time);
    void Shake(float duration, float strength);

private:
    engine::Routine ZoomIE(engine::Vec3 pos, float s, float time);
};
