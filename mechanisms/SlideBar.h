#pragma once
// A slide bar: a thin wall two cells long lying on an edge between cells. It
// switches between two rest positions at each press of a slide-bar button,
// pushing the rocks and bombs in front of it. It is not in the grid: every
// movement asks CheckMove whether a bar closes its way.
#include <vector>

#include "engine/Routine.h"
#include "mechanisms/BaseObject.h"

class IMovable;

class SlideBar : public engine::ComponentT<SlideBar, BaseObject> {
public:
    engine::SpriteRenderer* groundImage = nullptr;  // the rail, child "Rail"
    engine::Node* barTransform = nullptr;           // child "Bar"
    engine::Node* groundImageTransform = nullptr;
    Vec2Int PosInMap{0, 0};  // anchor of position 1
    Vec2Int NextPos{0, 0};   // anchor of position 2
    float sizeDefault = 0.15f;
    engine::Vec3 pos1{0, 0, 0}, pos2{0, 0, 0};  // bar picture at the two anchors
    int currentPos = 1;                         // the anchor the bar is at or moving to
    std::vector<Vec2Int> listLaserBlock;
    bool canChangeState = true;
    bool isMoveHorizontal = false;
    bool isSlideBarHorizontal = false;
    // The bar lies on cell edges: above the anchor and its left neighbour, or
    // left of the anchor and the cell below it.
    engine::Vec3 offsetHorizontal{-0.5f, 0.5f, 0};
    engine::Vec3 offsetVertical{-0.5f, -0.5f, 0};

    static constexpr engine::Vec2 pUp{-0.22f, 0.1f}, pDown{-0.22f, 0.36f}, pRight{-0.1f, 0.27f},
        pRight1{-0.23f, 0.18f}, pLeft{-0.65f, 0}, pLeft1{-0.23f, 0.18f};
    static constexpr engine::Vec3 eulerUp{0, 0, 180}, eulerDown{0, 0, 0}, eulerLeft{0, 0, 90},
        eulerRight{0, 0, -90}, eulerVertical{30, 180, -90};

    // False when this bar stops a movement in `direction` into `posTemp`.
    bool CheckMove(Vec2Int posTemp, Vec2Int direction) const;
    void Setup(Vec2Int PosMap, Vec2Int PosNext, bool slideBarHorizontal);
    void RestoreState(int pos, bool _canChangeState);
    // The rules moved the bar: a slide cut short puts what it carried in place
    // first, then the bar glides to `pos` (1 or 2) carrying `carried`.
    void FinishCarried();
    void ShowSlide(int pos, std::vector<IMovable*> carried);
    engine::Routine MoveIE();
    void ClearBlock() { listLaserBlock.clear(); }
    void UpdateVisual(float, int) {}
    void Deactive() override;

    Vec2Int Anchor() const { return currentPos == 1 ? PosInMap : NextPos; }
    bool IsSliding() const {
        auto* r = engine::RoutineRunner::Current();
        return moveRoutine_.value && r && r->IsRunning(moveRoutine_.value);
    }

private:
    void Bind();
    PerInstance<engine::RoutineHandle> moveRoutine_;
    // Objects this bar's current slide carries; the slide draws them.
    PerInstance<std::vector<IMovable*>> pushed_;
};

class SlideBar_Button : public engine::ComponentT<SlideBar_Button, BaseObject> {
public:
    Vec2Int PosInMap{0, 0};
    engine::SpriteRenderer* mainImage = nullptr;  // child "Button"
    engine::Node* mainImageTrans = nullptr;
    // The picture fills the cell with its base on a wall: Q the floor, R the
    // ceiling, S the left wall, T the right wall.
    static constexpr engine::Vec2 pUp{0, 0}, pDown{0, 0}, pRight{0, 0}, pLeft{0, 0};
    static constexpr engine::Vec3 eulerUp{0, 0, 0}, eulerDown{0, 0, 180}, eulerLeft{0, 0, -90}, eulerRight{0, 0, 90};
    std::vector<engine::Node*> ListSlideBar;
    bool isTriggered = false;
    bool isSide = false;
    bool isOn = false;
    bool canChangeState = true;

    void Setup(engine::Vec3 position, Vec2Int pos, char16_t val);
    void SetupSlideBar(engine::Node* bar);
    // A press switches the button's picture; it takes no press again until it was up.
    void ShowPress(bool pressed);
    void RestoreState(bool _isOn, bool _canChangeState);
    void Clear() { Deactive(); }

private:
    void Bind();
    void ShowPicture();
};
