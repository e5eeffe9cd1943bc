#pragma once
// Base of every pooled level object, and the interface of loose objects
// (rocks, bombs) that the controller pushes, animates and drops.
#include "core/MapData.h"
#include "engine/Components.h"
#include "engine/Math.h"
#include "engine/Node.h"

class BaseObject : public engine::ComponentT<BaseObject> {
public:
    bool isUsing = false;
    engine::Node* thisObject = nullptr;
    // A pooled copy starts with its template's pointer: always take our own node.
    void Init() { thisObject = nodePtr(); }
    virtual void Active() {
        Init();
        if (thisObject) thisObject->SetActive(true);
        isUsing = true;
    }
    virtual void Deactive() {
        Init();
        isUsing = false;
        if (thisObject) thisObject->SetActive(false);
    }
    bool IsShown() const { return nodePtr() && nodePtr()->ActiveSelf(); }
};

class IMovable {
public:
    virtual ~IMovable() = default;
    virtual void SetupPos(engine::Vec3 pos, engine::Vec2Int posMap) = 0;
    virtual void SetupMoveNewPos(engine::Vec2Int newPos) = 0;
    virtual void MoveToPos(float time) = 0;
    virtual void SetupDrop(int dropCount) = 0;
    virtual void DropToPos(float time) = 0;
    virtual int GetInstanceID() const = 0;
};

// State that belongs to one live object and is not copied when a pool makes
// a new object from its template (a running routine, objects being carried).
template <class T>
struct PerInstance {
    T value{};
    PerInstance() = default;
    PerInstance(const PerInstance&) {}
    PerInstance& operator=(const PerInstance&) { return *this; }
};

// Identifiers for GetInstanceID: unique among live objects, copies get their own.
// They start high so they never meet the laser sources 1 (worm) and -1 (none).
inline int NextInstanceID() {
    static int next = 1000;
    return ++next;
}
