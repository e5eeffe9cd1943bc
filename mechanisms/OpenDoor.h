#pragma once
// A door: a bar of up to five cells reaching from its own cell in one
// direction. Closed cells hold "p" in the runtime grid. Each door belongs to
// one floor button; it takes its other state while the button is pressed.
// The rules open and close it; the door shows the change.
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "mechanisms/BaseObject.h"

class OpenDoor : public engine::ComponentT<OpenDoor, BaseObject> {
public:
    Vec2Int PosInMap{0, 0};
    bool isTriggered = false;
    engine::SpriteRenderer* mainImage = nullptr;  // child "Bar": drawn at a settable width
    engine::Node* lockImageTrans = nullptr;       // child "Lock"
    static constexpr engine::Vec3 eulerUp{0, 0, 90}, eulerDown{0, 0, -90}, eulerLeft{0, 0, 180}, eulerRight{0, 0, 0};
    std::vector<Vec2Int> listBlock;  // the bar's cells, from the door's own cell outwards
    int blockCount = 0;              // how many of them are closed now
    bool isUsed = false;             // a button has been joined to this door
    float lenDefault = 1;
    float lockImageDefaultX = 0.439f;
    bool isOpen = false;  // rest state while the button is up
    // Which colour band and glyph this door shares with its button (0..3).
    int lookIndex = 0;
    void SetLook(int index);

    static constexpr int kMaxCells = 5;

    // Placed with the rules' bar: its `cells` and how many of them are closed.
    void Setup(engine::Vec3 position, Vec2Int pos, char16_t val, const std::vector<Vec2Int>& cells, int closedCells,
               bool isClose);
    // The bar glides to `closedCells` closed cells (the rules wrote the grid).
    void ShowChange(int closedCells);
    engine::Routine DoChangeIE();
    void SetDoorForButton() { isUsed = true; }
    // Undo: `closedCells` of the bar closed, drawn at once.
    void RestoreState(int closedCells);
    void Deactive() override {
        if (changeRoutine_.value) { StopCoroutine(changeRoutine_.value); changeRoutine_.value = {}; }
        BaseObject::Deactive();
    }
    bool IsChanging() const {
        auto* r = engine::RoutineRunner::Current();
        return changeRoutine_.value && r && r->IsRunning(changeRoutine_.value);
    }
    void Clear() {
        Deactive();
        isTriggered = false;
    }

    float BarWidth() const { return mainImage ? mainImage->size.x : barWidth_; }

private:
    void Bind();
    void SetBarWidth(float w);
    void RestartChange();
    PerInstance<engine::RoutineHandle> changeRoutine_;
    friend class MapPreviewer;
    float barWidth_ = 0;
};

class OpenDoor_Button : public engine::ComponentT<OpenDoor_Button, BaseObject> {
public:
    Vec2Int PosInMap{0, 0};
    bool isTriggered = false;
    engine::Node* mainImageTransform = nullptr;  // child "Button"
    engine::SpriteRenderer* mainImage = nullptr;
    // Pictures for up and pressed, in the colour band of the door it works.
    std::string spriteNormalState = "Sprites/door/door_button_0.svg";
    std::string spriteTriggeredState = "Sprites/door/door_button_0_on.svg";
    int lookIndex = 0;
    void SetLook(int index);
    // The letter names the wall the button is fixed to: up the ceiling, down the floor.
    static constexpr engine::Vec2 pUp{0, 0}, pDown{0, 0}, pLeft{0, 0}, pRight{0, 0};
    static constexpr engine::Vec3 eulerUp{0, 0, 180}, eulerDown{0, 0, 0}, eulerLeft{0, 0, -90}, eulerRight{0, 0, 90};
    engine::Node* openDoor = nullptr;  // the door's node
    bool IsDeactiveByBomb = false;

    void Setup(engine::Vec3 position, Vec2Int pos, char16_t val);
    void SetupOpenDoor(engine::Node* door) { openDoor = door; }
    // Shows the button pressed or up, as the rules found it.
    void ShowPress(bool pressed);
    // Undo: in use or destroyed by a blast, and whether something presses it.
    void RestoreState(bool inUse, bool destroyed, bool pressed);
    void DeactiveByBomb() {
        IsDeactiveByBomb = true;
        Deactive();
    }
    void Clear() {
        Deactive();
        IsDeactiveByBomb = false;
    }

private:
    void Bind();
    void ShowPressed(bool pressed);
};
