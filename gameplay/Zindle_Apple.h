/*
 * Declares the apple component: its cell, cached node pointers and active flag.
 */
#pragma once
// An apple picture on the grid; eating shrinks it away.
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class Zindle_Apple : public engine::ComponentT<Zindle_Apple> {
public:
    engine::Vec2Int PositionInMap;
    engine::Node* thisObject = nullptr;
    engine::Transform* thisTransform = nullptr;
    bool IsActivated = false;
    bool IsVipApple = false;

    Zindle_Apple() = default;
    // The cached pointers and IsActivated keep their defaults, so a copy looks up its own node in
    // Setup.
    Zindle_Apple(const Zindle_Apple& o)
        : engine::ComponentT<Zindle_Apple>(o), PositionInMap(o.PositionInMap), IsVipApple(o.IsVipApple) {}

    void Setup();
    void SetupPosition(engine::Vec2Int position, engine::Vec3 pos);
    void Active();
    void DeActive();
    void DoEaten();

private:
    engine::Routine EatenIE();
};
