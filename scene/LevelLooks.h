#pragma once
// Picture helpers of the level scene that follow what the rules set: a laser
// beam drawn as a row of animated tiles, and a background that fills the
// camera's view whatever its zoom.
#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/Node.h"

// On the beam's node: the beam's own picture is kept invisible and only says
// how long the beam is; one tile per cell draws it, so the jagged bolt keeps
// its shape at any length.
class LaserBeamLook : public engine::ComponentT<LaserBeamLook> {
public:
    std::vector<std::string> frames;
    float framesPerSecond = 14;
    float tileHeight = 1;
    void Update(float) override;

private:
    std::vector<engine::SpriteRenderer*> tiles_;
    engine::SpriteRenderer* beam_ = nullptr;
    engine::Node* bound_ = nullptr;
    void Bind();
};

// On a child of the camera: sized to the camera's whole view every frame.
class BackgroundFit : public engine::ComponentT<BackgroundFit> {
public:
    engine::Camera* camera = nullptr;
    void Update(float) override;
};
