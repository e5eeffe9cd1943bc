#pragma once
// A laser gun fires along one grid direction. Every cell from the gun's own
// cell up to the first obstacle is lit ("7" in the runtime grid), so the
// movement and fall rules treat a lit cell like any other hazard.
#include <vector>

#include "mechanisms/BaseObject.h"

class Laser : public engine::ComponentT<Laser, BaseObject> {
public:
    engine::SpriteRenderer* laserBeamSprite = nullptr;  // on child "Gun/Beam"
    engine::Node* gunTransform = nullptr;               // child "Gun"
    engine::Node* laserBeamObj = nullptr;               // the node holding the beam picture
    Vec2Int Direction{0, 0};
    Vec2Int PosInMap{0, 0};
    float sizeDefault = 0.35f;
    float sizeDefaultVertical = -0.2f;
    float sizeDefaultHorizontal = 0.35f;
    Vec2Int v2Temp{0, 0};
    engine::Vec2 v2Temp1{0, 0};
    std::vector<Vec2Int> listLaserBlock;
    float lastSizeX = 0;
    float destinationSizeX = 0;
    // Whose animation shows the last change: -1 none (shown at once), 1 the
    // worm, otherwise the instance id of a falling object.
    int updateSource = -1;
    std::vector<Vec2Int> lastListLaser;
    int count1 = 0;
    int lastCount = 0;
    Vec2Int lastPair{-1, -1};

    // Gun pictures per beam direction (up, down, left, right).
    static constexpr engine::Vec2 pUp{0, -0.415f}, pDown{0, 0.264f}, pLeft{0.439f, 0}, pRight{-0.24f, 0};
    static constexpr engine::Vec3 eulerUp{0, 0, -90}, eulerDown{0, 0, 90}, eulerLeft{0, 0, 0}, eulerRight{0, 0, 180};

    // Places and aims the gun, its beam dark until the rules' count is shown.
    void Setup(engine::Vec3 pos, Vec2Int PosMap, char16_t val);
    // A level built or put back: the `count` cells the rules' state lights,
    // drawn at once (the grid is the state's already).
    void ShowLit(int count);
    void ClearBlock() { listLaserBlock.clear(); }
    // Lights the `count` cells from the gun the rules' trace counted, in the grid.
    int CheckDirection(int count);
    void Check(bool isFirstTime, int source, int count);
    void UpdateVisual(float t, int source);

    // The beam picture's current width (its height is always 1).
    float BeamWidth() const { return v2Temp1.x; }

private:
    void Bind();
    void SetBeamSize(float width);
    bool EndsAgainstSlideBar() const;
};
