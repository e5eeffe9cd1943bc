#pragma once
// What the level's objects ask of the play and of the scene above them. The
// gameplay controller and the scene builder attach here while they run; the
// objects never include them. Unattached (an object on its own), a question
// answers "none" and a notice is skipped.
#include <string>
#include <vector>

#include "core/MapData.h"
#include "engine/Math.h"

class IMovable;
class LooseObject;
class BombObject;

// The grid steps, as the controller names them.
namespace steps {
constexpr engine::Vec2Int Up{0, -1}, Down{0, 1}, Right{1, 0}, Left{-1, 0};
}

// The play: the runtime grid and the writes the objects make to it.
class MechanismPlay {
public:
    virtual ~MechanismPlay() = default;
    virtual MapData& PlayGrid() = 0;
    virtual void FreeBlock(engine::Vec2Int pos, bool isLaser) = 0;
    virtual void SetBlock(engine::Vec2Int pos) = 0;
    virtual void SetLaser(engine::Vec2Int pos) = 0;
    virtual void BombExplore(engine::Vec2Int pos) = 0;
    virtual void MoveSlideBarCompleted() = 0;
    // The worm's turns by its direction entries (none without a worm).
    virtual const std::vector<float>* WormTurns() const = 0;
};

// The scene: where cells are drawn, the slide bars' edges, blasts, falls.
class MechanismScene {
public:
    virtual ~MechanismScene() = default;
    virtual engine::Vec3 CellToLocal(engine::Vec2Int cell) const = 0;
    virtual bool CheckMove(engine::Vec2Int posTemp, engine::Vec2Int direction) const = 0;
    virtual void NoteObjectCell(LooseObject* object) = 0;
    virtual void DropObject(float t, int source) = 0;
    virtual void CheckObjectsDropCompleted() = 0;
    virtual void NetsChanged() = 0;
    virtual void BeginBlasts() = 0;
    virtual void EndBlasts() = 0;
    virtual void ShowExplore(engine::Vec2Int cell) = 0;
    virtual void RemoveBlock(engine::Vec2Int pos) = 0;
    virtual void CheckExplore(engine::Vec2Int pos) = 0;
    virtual void RemoveBlockDone() = 0;
    // The rock (else the bomb) the grid holds at `cell`, or none.
    virtual LooseObject* ObjectHeldAt(engine::Vec2Int cell, bool* isRock) const = 0;
    virtual const std::string& SlideBarButtonSprite(bool on, bool side) const = 0;
};

struct LevelSides {
    MechanismPlay* play = nullptr;
    MechanismScene* scene = nullptr;
    static LevelSides& Get();
};
