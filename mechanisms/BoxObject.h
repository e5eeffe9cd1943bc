#pragma once
// One wall tile. Its pictures are chosen by the scene builder from the four
// neighbours; a bomb can destroy it, and an undo or restart brings it back.
#include "mechanisms/BaseObject.h"

class BoxObject : public engine::ComponentT<BoxObject, BaseObject> {
public:
    Vec2Int CurrentPosInMap{0, 0};
    engine::SpriteRenderer* topSprite = nullptr;
    engine::SpriteRenderer* leftSprite = nullptr;
    engine::SpriteRenderer* bodySprite = nullptr;
    engine::SpriteRenderer* topRight = nullptr;
    engine::SpriteRenderer* botLeft = nullptr;
    engine::Node* topObject = nullptr;
    engine::Node* leftObject = nullptr;
    engine::Node* botObject = nullptr;
    engine::Node* topRightObject = nullptr;
    engine::Node* leftCornerObject = nullptr;
    bool IsDeactiveByBomb = false;
    int LastState = -1;

    // Finds the picture parts on this tile's own node (a pooled copy must not
    // keep pointing at the template's parts).
    void Bind();
    void SetupPos(int x, int y) {
        if (isUsing) return;
        CurrentPosInMap = {x, y};
        Active();
    }
    void Active() override {
        BaseObject::Active();
        IsDeactiveByBomb = false;
    }
    void Deactive() override {
        BaseObject::Deactive();
        IsDeactiveByBomb = false;
    }
    void DeactiveByBomb() {
        IsDeactiveByBomb = true;
        BaseObject::Deactive();
    }

private:
    engine::Node* bound_ = nullptr;
};
