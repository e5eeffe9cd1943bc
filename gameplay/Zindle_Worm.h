#pragma once
// The worm's visible body: a head and a chain of segment pictures, one per
// body cell. It draws what the rules decide; the cells it holds during a fall
// are the ones the rules read back when the fall ends.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "fx/AnimSkeleton.h"
#include "scene/SkinArt.h"

class Zindle_Worm;
class Teleport;

using engine::Vec2Int;
using engine::Vec3;

// Head animations, by index into the head's animation list.
enum WormHeadAnim { kAnimIdle = 0, kAnimStart = 1, kAnimBlocked = 2, kAnimEat = 3, kAnimOpenMouth = 4, kAnimDie = 5, kAnimWin = 6 };

class Zindle_WormHead : public engine::ComponentT<Zindle_WormHead> {
public:
    Vec2Int CurrentPosInMap;
    Vec2Int NextPosInMap;
    Zindle_Worm* worm = nullptr;
    engine::SpriteRenderer* mainImage = nullptr;  // the head's flat picture
    engine::SkeletonAnimation* anim = nullptr;    // the head's animated skeleton
    AnimSkeleton* skeleton = nullptr;             // its wrapper, when the scene gives one
    bool isEating = false;
    bool canMove = false;
    Vec3 currenPos;
    Vec3 nextPos;
    // What the head shows: the animation playing and whether it loops.
    int currentAnim = -1;
    bool animLoop = false;
    engine::MaskInteraction maskMode = engine::MaskInteraction::None;
    // Seconds of each animation (the eat animation's length holds other faces back).
    std::array<float, 7> animDuration{0.5f, 0.5f, 0.5f, 0.4f, 0.5f, 0.8f, 0.8f};

    void Setup(Zindle_Worm* wormm) {
        worm = wormm;
        if (!mainImage && nodePtr()) mainImage = node().GetComponent<engine::SpriteRenderer>();
        if (!anim && nodePtr()) anim = node().GetComponent<engine::SkeletonAnimation>();
        if (!skeleton && nodePtr()) skeleton = node().GetComponent<AnimSkeleton>();
    }
    // Names of the head's animations, by index.
    static constexpr const char* kAnimNames[7] = {"idle", "start", "blocked", "eat", "open_mouth", "die", "win"};
    void ClearAll();
    void DeActive();
    void SetupPos(Vec3 pos, Vec2Int posMap);
    void SetupMoveNewPos(Vec3 newPos);      // world target
    void SetupMoveNewPos(Vec2Int newPos);   // grid target
    void MoveToPos(float time);
    void MoveDone();
    void SetupDirection(Vec2Int next);
    void SetupDirection(Vec2Int currentPos, Vec2Int next);
    void SetupDrop(int dropCount, bool isGravityReversed);
    void DropToPos(float time);
    void SetNoneMask() { SetMask(engine::MaskInteraction::None); }
    void SetInsideMask() { SetMask(engine::MaskInteraction::VisibleInsideMask); }
    void SetOutsideMask() { SetMask(engine::MaskInteraction::VisibleOutsideMask); }

    void Anim_Idle() { Play(kAnimIdle, false, true); }
    void Anim_Start() { Play(kAnimStart, false, true); }
    void Anim_Blocked() { Play(kAnimBlocked, false, true); }
    void Anim_Eat();
    void Anim_OpenMouth() { Play(kAnimOpenMouth, false, true); }
    void Anim_Die() { ClearAll(); Play(kAnimDie, false, false); }
    void Anim_Win() { ClearAll(); Play(kAnimWin, true, false); }

private:
    void SetMask(engine::MaskInteraction m) {
        maskMode = m;
        if (mainImage) mainImage->maskInteraction = m;
        if (anim) anim->maskInteraction = int(m);
        if (skeleton) {
            if (m == engine::MaskInteraction::None) skeleton->SetNoneMask();
            else if (m == engine::MaskInteraction::VisibleInsideMask) skeleton->SetInsideMask();
            else skeleton->SetOutsideMask();
        }
    }
    void Play(int animIndex, bool loop, bool skippedWhileEating);
    engine::Routine EatIE();
};

class Zindle_WormNode : public engine::ComponentT<Zindle_WormNode> {
public:
    engine::SpriteRenderer* mainImage = nullptr;  // the segment's picture
    int type = 0;
    Vec2Int CurrentPosInMap;
    Vec2Int NextPosInMap;
    Zindle_Worm* worm = nullptr;
    int posInCornerCalculate = 0;
    bool tail = false;
    bool nextToTail = false;
    bool canMove = false;
    Vec3 currenPos;
    Vec3 nextPos;
    int indexOfSprite = 0;
    bool isHidingSprite = false;
    int sortingOrder = 0;
    float rotation = 0;
    engine::MaskInteraction maskMode = engine::MaskInteraction::None;

    void Setup(Zindle_Worm* wormm) {
        worm = wormm;
        if (!mainImage && nodePtr()) mainImage = node().GetComponent<engine::SpriteRenderer>();
    }
    void Active();
    void DeActive();
    void SetType(int typee) { type = typee; }
    void SetupPos(Vec3 pos, Vec2Int posMap);
    void SetupSprite(Vec2Int previous, Vec2Int next, bool canOverrideTail);
    void SetupSprite(int typee, Vec2Int previous, Vec2Int next) {
        type = typee;
        SetupSprite(previous, next, true);
    }
    void SetupMoveNewPos(Vec2Int newPos);
    void SetupMoveNewPos(Vec3 newPos);
    void SetMoveable() { canMove = true; }
    void MoveToPos(float time);
    void MoveToPos1(float time);
    void MoveDone();
    void HideSprite() {
        isHidingSprite = true;
        Paint();
    }
    void ChangeSpriteOrder(int order) {
        sortingOrder = order;
        if (mainImage) mainImage->sortingOrder = order;
    }
    int GetSpriteOrder() const { return sortingOrder; }
    void SetupDrop(int dropCount, bool isGravityReversed);
    void DropToPos(float time);
    void SetNoneMask() { SetMask(engine::MaskInteraction::None); }
    void SetInsideMask() { SetMask(engine::MaskInteraction::VisibleInsideMask); }
    void SetOutsideMask() { SetMask(engine::MaskInteraction::VisibleOutsideMask); }
    bool Shown() const { return nodePtr() && nodePtr()->ActiveSelf(); }
    // Draws the resting picture: stripe colour by type, a narrower tail.
    void Paint();

private:
    void SetMask(engine::MaskInteraction m) {
        maskMode = m;
        if (mainImage) mainImage->maskInteraction = m;
    }
};

class Zindle_Worm : public engine::ComponentT<Zindle_Worm> {
public:
    bool isAlive = true;
    Zindle_WormHead* head = nullptr;
    std::vector<Zindle_WormNode*> listNode;
    Zindle_WormNode* headFakeNode = nullptr;
    Zindle_WormNode* nodeFakeNode = nullptr;
    std::vector<std::string> listBodySprite1, listBodySprite2;
    std::vector<std::string> listTailSprite1, listTailSprite2;
    std::vector<std::string> listCornerSprite1, listCornerSprite2;
    std::vector<std::string> listCornerSprite3, listCornerSprite4;
    // Entry 0 faces right, 4 up, 5 left, 6 down; 1-3 turn the corner pieces
    // (drawn joining below and right) to join below-left, left-above and above-right.
    std::vector<float> listEuler{0, 270, 180, 90, 90, 180, 270};
    int currentNodeCount = 0;
    bool moveTail = false;
    bool dropDie = false;
    int dropDieAt = 0;
    int dropDieReasonIndex = 0;
    int dropDieDistance = 0;
    // False in the solver's search mode: no segment picture or head animation
    // is chosen, only the cells the rules read back are kept.
    bool paints = true;
    Vec3 offsetJumpIdle1{0, 0.3f, 0};
    Vec3 offsetJumpIdle2{0, -0.3f, 0};

    void Init();
    // The skin in use, when the skin catalogue provides one.
    static inline std::function<const WormSkinData*()> currentSkin;
    void SetupSkin();
    // Frame pickers: entry 0, or entry `index` (empty: no picture). By
    // reference: a segment's picture is picked every frame of a step.
    const std::string& GetSpriteBody(int type) const { return GetSpriteBody(type, 0); }
    const std::string& GetSpriteTail(int type) const { return GetSpriteTail(type, 0); }
    const std::string& GetSpriteCorner(int type, int calculatedPos) const { return GetSpriteCorner(type, calculatedPos, 0); }
    const std::string& GetSpriteBody(int type, int index) const { return Pick(type == 1 ? listBodySprite1 : listBodySprite2, index); }
    const std::string& GetSpriteTail(int type, int index) const { return Pick(type == 1 ? listTailSprite1 : listTailSprite2, index); }
    const std::string& GetSpriteCorner(int type, int calculatedPos, int index) const {
        const bool first = calculatedPos <= 4;
        return Pick(first ? (type == 1 ? listCornerSprite1 : listCornerSprite2)
                          : (type == 1 ? listCornerSprite3 : listCornerSprite4),
                    index);
    }
    bool HasSkinPictures() const { return !listBodySprite1.empty() || !listBodySprite2.empty(); }
    void SetupNewLevel();
    void StopAllAction();
    void Clear();
    void UpdatePosition(const std::vector<Vec2Int>& listPos, float mapOffsetX, float mapOffsetY, int sizeY);
    // Search mode: every part at rest on its cell at once, nothing drawn.
    void PlaceCells(const std::vector<Vec2Int>& listPos);
    void UpdateSprite();
    void CheckEmotion();
    void CheckAddNode(const std::vector<Vec2Int>& listNewPos, float mapOffsetX, float mapOffsetY, int sizeY, int addCount);
    void SetupMovePosition(const std::vector<Vec2Int>& listNewPos, float mapOffsetX, float mapOffsetY, int sizeY);
    void SetupMovePositionTele(const std::vector<Vec2Int>& listNewPos, float mapOffsetX, float mapOffsetY, int sizeY,
                               Teleport* tele);
    void SetupMovePpositionSlideBar(const std::vector<Vec2Int>& listNewPos, float mapOffsetX, float mapOffsetY,
                                    int sizeY);
    // One frame of a step at progress `time` (0 to 1).
    void MovePositionIE(float time);
    void MovePosition1IE(float time);
    void MoveComepleted();
    void DoJumpIdle();
    // A refused move: the head nods a little towards the step and back.
    void Bump(Vec2Int step);
    void EndBump();
    // Shows a fall of `dropCount` cells; `die`: onto a hazard, `fallsOut`: out at the open edge.
    void DoDrop(int dropCount, float time, bool die, bool fallsOut);
    engine::Routine DropIE(float time);
    void DropCompleted();
    void Dead();
    void DoMoveWin();
    engine::Routine MoveWinIE(int count);

    // The world point of a cell with the offsets of the last placement.
    Vec3 CellPoint(Vec2Int cell) const;
    // Segment pictures in use (body cells 1 .. n-1).
    int SegmentCount() const { return currentNodeCount > 0 ? currentNodeCount - 1 : 0; }

private:
    static const std::string& Pick(const std::vector<std::string>& list, int index) {
        static const std::string none;
        return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : none;
    }
    Zindle_WormNode* NodeAt(size_t i);
    engine::Routine JumpIE();
    engine::Routine BumpIE(Vec2Int step);
    engine::RoutineHandle bump_{};
    bool bumping_ = false;
    Vec3 bumpRest_{};
    void SetOffsets(float x, float y, int sizeY) { offX_ = x; offY_ = y; sizeY_ = sizeY; }
    float offX_ = 0, offY_ = 0;
    int sizeY_ = 0;
};
