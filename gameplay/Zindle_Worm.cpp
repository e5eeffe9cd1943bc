/*
 * Draws the worm as a head plus a pool of segments that follow a list of grid cells, head first. A
 * step is set up with the new cells, advanced by calls that pass a fraction from 0 to 1, and
 * closed by MoveComepleted, which settles and repaints it. Jumps, drops, bumps and the winning
 * exit run as coroutines instead. Each part keeps its cell apart from its picture's position, and
 * the cell often changes first. Two extra nodes fill the gaps behind a moving head and at a
 * teleport's entry.
 */
#include "gameplay/Zindle_Worm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundManager.h"
#include "core/LevelMap.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "fx/CameraShake.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/PlayHost.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"

// Each game's own (engine/WorldScoped.h).
static const bool skinScoped = engine::ScopeToWorld(Zindle_Worm::currentSkin);

namespace {

using GC = GameplayController_Zindle;

// With no world this assumes 60 frames a second, so the timed loops still advance.
float FrameTime() { return engine::World::Current() ? engine::World::Current()->PlayDeltaTime() : 1.f / 60.f; }

void Sfx(SFX s, float vol, float delay = 0) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySFX(s, vol, delay);
}

// True for cells that share a side: (2,3) and (2,4) qualify, a diagonal or the cell itself does
// not. Consecutive parts that fail this test are treated as joined through a teleport.
bool IsNeighbour(Vec2Int a, Vec2Int b) {
    Vec2Int d = a - b;
    return (d.x == 0 && (d.y == 1 || d.y == -1)) || (d.y == 0 && (d.x == 1 || d.x == -1));
}

// The active teleport standing on `cell`, if any.
Teleport* TeleportAt(Vec2Int cell) {
    if (!MapPreviewer::Instance) return nullptr;
    for (Teleport* t : MapPreviewer::Instance->listTeleportObject)
        if (t && t->IsActive() && t->CurrentPosInMap == cell) return t;
    return nullptr;
}

std::string PointText(Vec3 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return buf;
}

}  // namespace

// ---------------- head

void Zindle_WormHead::Play(int animIndex, bool loop, bool skippedWhileEating) {
    // An eating head keeps its animation against calls that pass true here. Anim_Eat passes false,
    // so another apple restarts it.
    if (skippedWhileEating && isEating) return;
    currentAnim = animIndex;
    animLoop = loop;
    if (skeleton) skeleton->PlayAnim(animIndex, loop);
    else if (anim) anim->SetAnimation(0, kAnimNames[animIndex], loop);
    // Until the skins bring faces, the head's colour tells them apart.
    if (mainImage && mainImage->sprite.empty()) {
        // One colour per animation index, so animIndex must stay within 0 to 6.
        static constexpr engine::Color kFace[7] = {{40, 130, 40, 255},  {60, 160, 60, 255}, {25, 90, 25, 255},
                                                   {90, 190, 60, 255},  {80, 180, 80, 255}, {110, 110, 110, 255},
                                                   {230, 190, 40, 255}};
        mainImage->color = kFace[animIndex];
    }
}

// Stopping the coroutines also ends EatIE before it can clear isEating, so the flag is cleared
// here. Left set, it would go on blocking animations.
void Zindle_WormHead::ClearAll() {
    StopAllCoroutines();
    isEating = false;
    currentAnim = -1;
    animLoop = false;
    if (skeleton) skeleton->ClearAllTrack();
    if (anim) anim->ClearTracks();
}

void Zindle_WormHead::Anim_Eat() {
    Play(kAnimEat, false, false);
    isEating = true;
    StartCoroutine(EatIE());
}

// Holds the eating state for the animation's length, taken from anim if there is one and from the
// animDuration table otherwise. The flag drops before CheckEmotion, since Play can refuse a new
// face while it is set.
engine::Routine Zindle_WormHead::EatIE() {
    const float eat = anim ? anim->Duration(kAnimNames[kAnimEat]) : animDuration[kAnimEat];
    co_await engine::WaitForSeconds(engine::World::Current() ? engine::World::Current()->PlaySeconds(eat) : eat);
    isEating = false;
    if (worm) worm->CheckEmotion();
}

void Zindle_WormHead::DeActive() {
    if (nodePtr()) node().SetActive(false);
}

// Puts the head on a cell at once. Both cells and both points are made equal, so no earlier move
// is left pending.
void Zindle_WormHead::SetupPos(Vec3 pos, Vec2Int posMap) {
    CurrentPosInMap = NextPosInMap = posMap;
    node().SetLocalPosition(pos);
    currenPos = nextPos = pos;
    canMove = false;
    node().SetActive(true);
    Anim_Idle();
}

// Aims the picture at a free point and leaves the cells alone; JumpIE lifts the head this way
// without moving it on the grid.
void Zindle_WormHead::SetupMoveNewPos(Vec3 newPos) {
    currenPos = node().LocalPosition();
    nextPos = newPos;
    canMove = true;
}

// Aims at a cell. If the head is already there canMove stays false, and both MoveToPos and the
// snap in MoveDone skip it.
void Zindle_WormHead::SetupMoveNewPos(Vec2Int newPos) {
    NextPosInMap = newPos;
    currenPos = node().LocalPosition();
    nextPos = worm ? worm->CellPoint(newPos) : currenPos;
    canMove = newPos != CurrentPosInMap;
}

void Zindle_WormHead::MoveToPos(float time) {
    if (!canMove) return;
    // The cell switches on the first call, while the picture is still sliding, so CurrentPosInMap
    // read during a step is already the destination.
    CurrentPosInMap = NextPosInMap;
    node().SetLocalPosition(Vec3::Lerp(currenPos, nextPos, engine::Clamp01(time)));
}

// Snaps to the exact end, whatever fraction the last MoveToPos was given, and hides the node that
// covered the gap behind the head.
void Zindle_WormHead::MoveDone() {
    if (canMove) node().SetLocalPosition(nextPos);
    CurrentPosInMap = NextPosInMap;
    canMove = false;
    if (worm && worm->headFakeNode) worm->headFakeNode->DeActive();
}

void Zindle_WormHead::SetupDirection(Vec2Int next) { SetupDirection(CurrentPosInMap, next); }

void Zindle_WormHead::SetupDirection(Vec2Int currentPos, Vec2Int next) {
    // If the neck is still on the far side of a teleport, the wall cell behind the teleport serves
    // as the neck, so the head faces out of the wall.
    if (!IsNeighbour(currentPos, next))
        if (Teleport* t = TeleportAt(currentPos)) next = currentPos + t->Direction;
    // The head faces away from its neck: entry 4 is up, 6 down, 5 left and 0 right. A head at
    // (2,3) with its neck at (2,4) takes entry 4. SetupSprite uses the same entries for straight
    // pieces.
    int entry;
    if (next.x == currentPos.x) entry = currentPos.y < next.y ? 4 : 6;
    else entry = currentPos.x < next.x ? 5 : 0;
    float angle = worm && size_t(entry) < worm->listEuler.size() ? worm->listEuler[size_t(entry)] : 0;
    node().transform.localEulerAngles = {0, 0, angle};
}

// The cell jumps to the landing place at once and only the picture falls, through DropToPos. Grid
// y grows downwards, so a drop of 2 takes (2,3) to (2,5), or to (2,1) with gravity reversed.
void Zindle_WormHead::SetupDrop(int dropCount, bool isGravityReversed) {
    NextPosInMap = CurrentPosInMap + Vec2Int{0, isGravityReversed ? -dropCount : dropCount};
    CurrentPosInMap = NextPosInMap;
    currenPos = node().LocalPosition();
    nextPos = worm ? worm->CellPoint(NextPosInMap) : currenPos;
    if (engine::DebugLogOn()) engine::Log(node().name + "-DROP-From-" + PointText(currenPos) + "-TO-" + PointText(nextPos));
}

void Zindle_WormHead::DropToPos(float time) {
    node().SetLocalPosition(Vec3::Lerp(currenPos, nextPos, engine::Clamp01(time)));
}

// ---------------- segment

void Zindle_WormNode::Active() {
    if (nodePtr()) node().SetActive(true);
}

// Clears the tail marks as well, so a pooled node does not carry them into its next use.
void Zindle_WormNode::DeActive() {
    if (nodePtr()) node().SetActive(false);
    tail = false;
    nextToTail = false;
}

void Zindle_WormNode::SetupPos(Vec3 pos, Vec2Int posMap) {
    indexOfSprite = 0;
    isHidingSprite = false;
    CurrentPosInMap = NextPosInMap = posMap;
    node().SetLocalPosition(pos);
    currenPos = nextPos = pos;
    canMove = false;
    Active();
}

// Chooses piece and rotation from the two neighbours: `previous` is towards the head, `next`
// towards the tail. A `next` equal to the segment's own cell means nothing follows it.
// canOverrideTail lets that case set the tail flag; callers that manage the flag themselves pass
// false.
void Zindle_WormNode::SetupSprite(Vec2Int previous, Vec2Int next, bool canOverrideTail) {
    if (worm && !worm->paints) return;
    isHidingSprite = false;
    const Vec2Int C = CurrentPosInMap;
    Vec2Int P = previous, N = next;
    // A neighbour that does not touch this cell lies across a teleport. The wall cell behind the
    // teleport replaces it, so the piece runs into the wall. Only one end is replaced, and the
    // head side is tried first.
    if (!IsNeighbour(P, C) && P != C) {
        if (Teleport* t = TeleportAt(C)) P = C + t->Direction;
    } else if (!IsNeighbour(N, C) && N != C) {
        if (Teleport* t = TeleportAt(C)) N = C + t->Direction;
    }
    auto side = [&](Vec2Int o) {  // 0 right, 1 left, 2 below, 3 above, -1 none
        if (o.y == C.y && o.x > C.x) return 0;
        if (o.y == C.y && o.x < C.x) return 1;
        if (o.x == C.x && o.y > C.y) return 2;
        if (o.x == C.x && o.y < C.y) return 3;
        return -1;
    };
    const int p = side(P);
    int code = 0;
    if (N == C) {
        if (canOverrideTail) tail = true;
        if (p == 2) code = 10;
        else if (p == 3) code = 9;
        else if (p == 0) code = 11;
        else if (p == 1) code = 12;
        else if (Teleport* t = TeleportAt(C)) {
            Vec2Int d = t->Direction;
            code = d == Vec2Int{0, -1} ? 9 : d == Vec2Int{0, 1} ? 10 : d == Vec2Int{-1, 0} ? 11 : 12;
        }
    } else {
        // Codes 1 to 8 are corners, 9 to 12 straight pieces. With C at (3,3), P at (4,3) and N at
        // (3,4) the sides are 0 and 2, which gives code 1. Pairs that form no corner fall through
        // to the last four tests, which look at P alone.
        const int n = side(N);
        // (P side, N side) -> piece code
        if (p == 0 && n == 2) code = 1;
        else if (p == 2 && n == 1) code = 2;
        else if (p == 1 && n == 3) code = 3;
        else if (p == 3 && n == 0) code = 4;
        else if (p == 2 && n == 0) code = 5;
        else if (p == 1 && n == 2) code = 6;
        else if (p == 3 && n == 1) code = 7;
        else if (p == 0 && n == 3) code = 8;
        else if (p == 3) code = 9;
        else if (p == 2) code = 10;
        else if (p == 0) code = 11;
        else if (p == 1) code = 12;
    }
    posInCornerCalculate = code;
    Paint();
    // The listEuler entry for each code. Codes 5 to 8 are corners 1 to 4 with their ends swapped,
    // so they share rotations: 1 and 5 both use entry 0, 4 and 8 both use entry 3.
    static constexpr int kRotation[13] = {0, 0, 1, 2, 3, 0, 1, 2, 3, 4, 6, 0, 5};
    int entry = kRotation[code];
    rotation = worm && size_t(entry) < worm->listEuler.size() ? worm->listEuler[size_t(entry)] : 0;
    if (nodePtr()) node().transform.localEulerAngles = {0, 0, rotation};
}

// Draws the resting picture from the piece code, type and tail flag, so these must be set first. A
// hidden segment is painted too, but with alpha 0.
void Zindle_WormNode::Paint() {
    if (!mainImage) return;
    const bool corner = posInCornerCalculate >= 1 && posInCornerCalculate <= 8;
    if (worm && worm->HasSkinPictures()) {
        // The resting picture of the skin, chosen by the piece and the stripe.
        mainImage->sprite = corner ? worm->GetSpriteCorner(type, posInCornerCalculate)
                            : tail ? worm->GetSpriteTail(type)
                                   : worm->GetSpriteBody(type);
        mainImage->color = {255, 255, 255, isHidingSprite ? uint8_t(0) : uint8_t(255)};
        mainImage->size = {1, 1};
        mainImage->sortingOrder = sortingOrder;
        return;
    }
    // Stripes alternate by type; the tail is drawn narrower across the body.
    mainImage->color = type == 1 ? engine::Color{70, 170, 60, 255} : engine::Color{110, 205, 80, 255};
    if (isHidingSprite) mainImage->color.a = 0;
    mainImage->size = tail && !corner ? engine::Vec2{0.9f, 0.55f} : engine::Vec2{0.9f, 0.8f};
    mainImage->sortingOrder = sortingOrder;
}

void Zindle_WormNode::SetupMoveNewPos(Vec2Int newPos) {
    NextPosInMap = newPos;
    currenPos = node().LocalPosition();
    nextPos = worm ? worm->CellPoint(newPos) : currenPos;
    canMove = newPos != CurrentPosInMap;
}

void Zindle_WormNode::SetupMoveNewPos(Vec3 newPos) {
    currenPos = node().LocalPosition();
    nextPos = newPos;
    canMove = true;
}

void Zindle_WormNode::MoveToPos(float time) {
    if (!canMove) return;
    CurrentPosInMap = NextPosInMap;
    // A hidden segment takes its new cell but stays put; MoveDone places and shows it.
    if (isHidingSprite) return;
    // There are eight crawl frames, 0 to 7. At 0.5 the product 3.5 is cut to frame 3, and frame 7
    // needs the full step. A call that lands on the same frame returns, so everything below, the
    // plain slide included, happens only when the frame changes.
    int f = std::clamp(int(time * 7), 0, 7);
    if (f == indexOfSprite) return;
    indexOfSprite = f;
    if (worm && mainImage && worm->HasSkinPictures()) {
        // The crawl: corners 5-8 and the piece next to the tail play backwards
        // on the other stripe's frames.
        const int other = type == 1 ? 0 : 1;
        const int code = posInCornerCalculate;
        const std::string& frame = code >= 1 && code <= 4 ? worm->GetSpriteCorner(type, code, f)
                                   : code >= 5 && code <= 8 ? worm->GetSpriteCorner(other, code, 7 - f)
                                   : tail                   ? worm->GetSpriteTail(type, f)
                                   : nextToTail             ? worm->GetSpriteTail(other, 7 - f)
                                                            : worm->GetSpriteBody(type, f);
        // An empty frame name hides the picture, and the next frame that has a name shows it
        // again.
        mainImage->color.a = frame.empty() ? 0 : 255;
        // Into the picture's own buffer: no allocation once it has held a name this long.
        mainImage->sprite = frame;
    }
    // With a skin the segments crawl in place on their pictures (the beads
    // travel inside them) and jump to their cells when the step is done;
    // plain pictures slide instead.
    if (!(worm && worm->HasSkinPictures())) node().SetLocalPosition(Vec3::Lerp(currenPos, nextPos, engine::Clamp01(time)));
}

// Slides the picture as a whole: no crawl frames, no canMove test and no change of cell.
void Zindle_WormNode::MoveToPos1(float time) {
    node().SetLocalPosition(Vec3::Lerp(currenPos, nextPos, engine::Clamp01(time)));
}

// Ends the step. isHidingSprite must be cleared before Paint, which would otherwise paint with
// alpha 0 again. nextToTail lasts for one step only, and the frame index goes back to 0 for the
// next crawl.
void Zindle_WormNode::MoveDone() {
    if (isHidingSprite) {
        isHidingSprite = false;
        Paint();
    }
    if (canMove) node().SetLocalPosition(nextPos);
    CurrentPosInMap = NextPosInMap;
    canMove = false;
    nextToTail = false;
    indexOfSprite = 0;
}

// As with the head, the cell is the landing cell from the start. All parts get the same dropCount,
// so the worm keeps its shape while falling.
void Zindle_WormNode::SetupDrop(int dropCount, bool isGravityReversed) {
    NextPosInMap = CurrentPosInMap + Vec2Int{0, isGravityReversed ? -dropCount : dropCount};
    CurrentPosInMap = NextPosInMap;
    currenPos = node().LocalPosition();
    nextPos = worm ? worm->CellPoint(NextPosInMap) : currenPos;
    if (engine::DebugLogOn()) engine::Log(node().name + "-DROP-From-" + PointText(currenPos) + "-TO-" + PointText(nextPos));
}

void Zindle_WormNode::DropToPos(float time) {
    node().SetLocalPosition(Vec3::Lerp(currenPos, nextPos, engine::Clamp01(time)));
}

// ---------------- worm

Vec3 Zindle_Worm::CellPoint(Vec2Int cell) const {
    // Cells are one unit apart and y is flipped, because grid y grows downwards. With zero offsets
    // and a sizeY of 10, cell (2,3) lies at (2,7). SetOffsets must have run for the current map.
    return {offX_ + float(cell.x), offY_ + float(sizeY_ - cell.y), 0};
}

// Returns segment i, cloning the first node under the same parent until the pool is long enough:
// asking for 5 with three nodes adds Node3, Node4 and Node5, all inactive. An empty list has
// nothing to clone and gives null, so callers that cannot rule this out must check.
Zindle_WormNode* Zindle_Worm::NodeAt(size_t i) {
    while (listNode.size() <= i) {
        if (listNode.empty()) return nullptr;
        engine::Node& src = listNode.front()->node();
        engine::Node& copy = src.Instantiate(src.Parent());
        copy.name = "Node" + std::to_string(listNode.size());
        auto* n = copy.GetComponent<Zindle_WormNode>();
        n->Setup(this);
        n->DeActive();
        listNode.push_back(n);
    }
    return listNode[i];
}

void Zindle_Worm::Init() {
    if (head) head->Setup(this);
    for (auto* n : listNode) {
        n->Setup(this);
        n->DeActive();
    }
    for (auto* n : {headFakeNode, nodeFakeNode})
        if (n) {
            n->Setup(this);
            n->DeActive();
        }
    if (headFakeNode) headFakeNode->SetType(0);
    SetupSkin();
}

// Copies the current skin's picture lists into the worm. With no skin provider, or when it returns
// null, the lists already held stay in use.
void Zindle_Worm::SetupSkin() {
    const WormSkinData* skin = currentSkin ? currentSkin() : nullptr;
    if (!skin) return;
    listBodySprite1 = skin->listBodySprite1;
    listBodySprite2 = skin->listBodySprite2;
    listTailSprite1 = skin->listTailSprite1;
    listTailSprite2 = skin->listTailSprite2;
    listCornerSprite1 = skin->listCornerSprite1;
    listCornerSprite2 = skin->listCornerSprite2;
    listCornerSprite3 = skin->listCornerSprite3;
    listCornerSprite4 = skin->listCornerSprite4;
    if (head && head->anim) head->anim->SetSkin(skin->name);
    if (head && head->mainImage) {
        head->mainImage->sprite = skin->headSprite;
        // White shows the picture untinted. Without a head sprite the colour is left alone,
        // because Play uses it to tell the faces apart.
        if (!skin->headSprite.empty()) head->mainImage->color = {255, 255, 255, 255};
    }
}

// Hides the whole pool, since the next level may use fewer parts; UpdatePosition shows the ones it
// needs.
void Zindle_Worm::SetupNewLevel() {
    isAlive = true;
    for (auto* n : listNode) n->DeActive();
    if (head) head->DeActive();
    if (headFakeNode) headFakeNode->DeActive();
    if (nodeFakeNode) nodeFakeNode->DeActive();
    if (nodePtr()) node().SetActive(true);
    StopAllCoroutines();
}

void Zindle_Worm::StopAllAction() {
    StopAllCoroutines();
    // The bump coroutine has just been stopped and can no longer clear this itself.
    bumping_ = false;
    if (head) head->ClearAll();
}

void Zindle_Worm::Clear() {
    StopAllCoroutines();
    if (nodePtr()) node().SetActive(false);
}

// Rebuilds the worm at rest. Cell 0 is the head, so cell i belongs to listNode[i - 1]. SetOffsets
// comes first because CellPoint depends on it. An empty list changes the offsets but no part.
void Zindle_Worm::UpdatePosition(const std::vector<Vec2Int>& listPos, float mapOffsetX, float mapOffsetY, int sizeY) {
    SetOffsets(mapOffsetX, mapOffsetY, sizeY);
    if (listPos.empty() || !head) return;
    head->SetupPos(CellPoint(listPos[0]), listPos[0]);
    for (size_t i = 1; i < listPos.size(); ++i) {
        Zindle_WormNode* n = NodeAt(i - 1);
        if (!n) break;
        n->tail = false;
        n->nextToTail = false;
        n->SetupPos(CellPoint(listPos[i]), listPos[i]);
        // Stripe types alternate behind the head: 1, 0, 1 and so on.
        n->SetType((i - 1) % 2 == 0 ? 1 : 0);
        // The last part gets its own cell as `next`, which SetupSprite takes as the sign of a
        // tail.
        Vec2Int next = i + 1 < listPos.size() ? listPos[i + 1] : listPos[i];
        n->SetupSprite(listPos[i - 1], next, true);
    }
    // The count includes the head: five cells are a head and four segments. CheckAddNode and
    // MoveWinIE index the pool on that basis.
    currentNodeCount = int(listPos.size());
    CheckEmotion();
    UpdateSprite();
}

// Sets cells and visibility only; positions, rotations and sprites are left as they are.
// Coroutines are stopped first, as a running drop or jump would go on moving the parts.
void Zindle_Worm::PlaceCells(const std::vector<Vec2Int>& listPos) {
    StopAllCoroutines();
    isAlive = true;
    moveTail = false;
    dropDie = false;
    auto show = [](engine::Node* n, bool on) {
        if (n && n->ActiveSelf() != on) n->SetActive(on);
    };
    if (head && !listPos.empty()) {
        head->CurrentPosInMap = head->NextPosInMap = listPos[0];
        head->canMove = false;
        show(head->nodePtr(), true);
    }
    for (size_t i = 1; i < listPos.size(); ++i) {
        Zindle_WormNode* n = NodeAt(i - 1);
        if (!n) break;
        n->CurrentPosInMap = n->NextPosInMap = listPos[i];
        n->canMove = false;
        n->isHidingSprite = false;
        n->tail = n->nextToTail = false;
        show(n->nodePtr(), true);
    }
    // Hides the parts beyond the list. Five cells use nodes 0 to 3, so hiding starts at 4. An
    // empty list is handled apart because size() - 1 is unsigned and would wrap around.
    for (size_t i = listPos.empty() ? 0 : listPos.size() - 1; i < listNode.size(); ++i) show(listNode[i]->nodePtr(), false);
    show(headFakeNode ? headFakeNode->nodePtr() : nullptr, false);
    show(nodeFakeNode ? nodeFakeNode->nodePtr() : nullptr, false);
    currentNodeCount = int(listPos.size());
}

// Repaints each segment from its neighbours' cells, so call it once the cells are settled. The
// first segment looks to the head, and the last passes its own cell as `next` to become the tail.
void Zindle_Worm::UpdateSprite() {
    if (!paints) return;
    const int segs = SegmentCount();
    if (segs <= 0 || !head) return;
    head->SetupDirection(listNode[0]->CurrentPosInMap);
    for (int i = 0; i < segs; ++i) {
        Zindle_WormNode* n = listNode[size_t(i)];
        Vec2Int prev = i == 0 ? head->CurrentPosInMap : listNode[size_t(i - 1)]->CurrentPosInMap;
        Vec2Int next = i + 1 < segs ? listNode[size_t(i + 1)]->CurrentPosInMap : n->CurrentPosInMap;
        n->SetupSprite(prev, next, true);
    }
}

// Picks the face by priority: blocked ahead, an apple on any of the four sides, a remote bomb
// ahead, then idle. Ahead means one cell on in the last move direction. Once the controller is not
// alive the face stays as it is.
void Zindle_Worm::CheckEmotion() {
    if (!paints) return;
    GC* gc = GC::Instance;
    if (!gc || !gc->isAlive || !head) return;
    Vec2Int h = head->CurrentPosInMap;
    Vec2Int f = h + gc->lastMoveDirection;
    if (gc->IsBlockHeadEmotion(f)) {
        head->Anim_Blocked();
        return;
    }
    for (Vec2Int s : {GC::Up, GC::Down, GC::Left, GC::Right})
        if (gc->IsApple(h + s)) {
            head->Anim_OpenMouth();
            return;
        }
    if (gc->IsBombRemote(f)) {
        head->Anim_OpenMouth();
        return;
    }
    head->Anim_Idle();
}

// Adds segments on the old tail's cell before the step moves them. The count n includes the head:
// with n = 4 the old tail is listNode[2], and two additions become listNode[3] and listNode[4].
void Zindle_Worm::CheckAddNode(const std::vector<Vec2Int>& listNewPos, float, float, int, int addCount) {
    const int n = currentNodeCount;
    if (n < 2 || addCount < 1) return;
    Zindle_WormNode* oldTail = NodeAt(size_t(n - 2));
    const Vec2Int tailCell = oldTail->CurrentPosInMap;
    for (int k = 0; k < addCount; ++k) {
        Zindle_WormNode* fresh = NodeAt(size_t(n - 1 + k));
        if (!fresh) return;
        Zindle_WormNode* before = listNode[size_t(n - 2 + k)];
        fresh->SetType(before->type == 1 ? 0 : 1);
        fresh->tail = k == addCount - 1;
        fresh->nextToTail = k < addCount - 1;
        fresh->SetupPos(CellPoint(tailCell), tailCell);
        fresh->ChangeSpriteOrder(before->GetSpriteOrder() + 1);
        size_t idx = size_t(n + k);
        Vec2Int prev = idx >= 1 && idx - 1 < listNewPos.size() ? listNewPos[idx - 1] : tailCell;
        // Each new segment passes its own cell as `next`, so canOverrideTail must be false;
        // otherwise all of them would be marked as the tail.
        fresh->SetupSprite(prev, tailCell, false);
    }
    oldTail->tail = false;
    // With one addition the old tail becomes the piece next to the tail for this step. With more,
    // new segments take that role, and the old tail is hidden until MoveDone because they start on
    // its cell.
    if (addCount == 1) oldTail->nextToTail = true;
    else {
        oldTail->nextToTail = false;
        if (n >= 3) listNode[size_t(n - 3)]->nextToTail = false;
        oldTail->HideSprite();
    }
    currentNodeCount += addCount;
}

void Zindle_Worm::SetupMovePosition(const std::vector<Vec2Int>& listNewPos, float mapOffsetX, float mapOffsetY,
                                    int sizeY) {
    SetOffsets(mapOffsetX, mapOffsetY, sizeY);
    if (listNewPos.size() < 2 || !head) return;
    const int addCount = int(listNewPos.size()) - currentNodeCount;
    // Growth comes first, so the new segments are active, typed and painted before the loop gives
    // them targets.
    if (addCount > 0) CheckAddNode(listNewPos, mapOffsetX, mapOffsetY, sizeY, addCount);
    moveTail = false;
    for (size_t i = 1; i < listNewPos.size(); ++i) {
        Zindle_WormNode* n = NodeAt(i - 1);
        if (!n) break;
        // After a growth of several segments the last one slides as a whole: moveTail makes
        // MovePositionIE use MoveToPos1 for it. The Vec3 overload does not touch NextPosInMap, so
        // it is set by hand.
        if (addCount > 1 && i == listNewPos.size() - 1) {
            n->NextPosInMap = listNewPos[i];
            n->SetupMoveNewPos(CellPoint(listNewPos[i]));
            moveTail = true;
        } else {
            n->SetupMoveNewPos(listNewPos[i]);
        }
    }
    head->SetupMoveNewPos(listNewPos[0]);
    head->SetupDirection(listNewPos[0], listNewPos[1]);
    // While the head slides away, headFakeNode fills the cell it leaves with a piece leading to
    // its new cell. Its start and end points are equal, so it crawls in place. SetupPos clears
    // canMove, so SetMoveable has to come after it.
    if (headFakeNode) {
        headFakeNode->SetupPos(head->node().LocalPosition(), listNewPos[1]);
        headFakeNode->SetupSprite(listNewPos[0], listNewPos.size() > 2 ? listNewPos[2] : listNewPos[1], false);
        headFakeNode->SetMoveable();
    }
}

void Zindle_Worm::SetupMovePositionTele(const std::vector<Vec2Int>& listNewPos, float mapOffsetX, float mapOffsetY,
                                        int sizeY, Teleport* tele) {
    // The old cells are copied before the ordinary setup, which may add segments; those new ones
    // are not in `from`.
    const Vec2Int headFrom = head ? head->CurrentPosInMap : Vec2Int{};
    std::vector<Vec2Int> from;
    for (int i = 0; i < SegmentCount(); ++i) from.push_back(listNode[size_t(i)]->CurrentPosInMap);
    SetupMovePosition(listNewPos, mapOffsetX, mapOffsetY, sizeY);
    // A part crossing to the partner starts just behind it, in its wall, and
    // slides out from there.
    auto crossing = [&](Vec2Int fromCell, Vec2Int toCell) -> Teleport* {
        // A move between cells that do not touch counts as a crossing. The active teleport on the
        // target cell is preferred, then the partner of `tele` if it stands there.
        if (fromCell == toCell || IsNeighbour(fromCell, toCell)) return nullptr;
        Teleport* exit = TeleportAt(toCell);
        return exit ? exit : (tele && tele->other && tele->other->CurrentPosInMap == toCell ? tele->other : nullptr);
    };
    if (head && !listNewPos.empty())
        if (Teleport* exit = crossing(headFrom, listNewPos[0])) {
            // Only the start point changes; the target from the setup above still holds. An exit
            // at (7,2) with Direction (1,0) starts the head at (8,2) and slides it to (7,2).
            head->currenPos = CellPoint(exit->CurrentPosInMap + exit->Direction);
            head->node().SetLocalPosition(head->currenPos);
            if (headFakeNode) headFakeNode->DeActive();
        }
    for (size_t i = 0; i < from.size() && i + 1 < listNewPos.size(); ++i)
        if (Teleport* exit = crossing(from[i], listNewPos[i + 1])) {
            Zindle_WormNode* n = listNode[i];
            n->currenPos = CellPoint(exit->CurrentPosInMap + exit->Direction);
            n->node().SetLocalPosition(n->currenPos);
        }
    // The head is past the entry: the first segment leaving the entry is
    // mirrored there, so the body still runs into the teleport's wall.
    if (nodeFakeNode) {
        for (size_t i = 0; i < from.size() && i + 1 < listNewPos.size(); ++i) {
            if (!crossing(from[i], listNewPos[i + 1])) continue;
            Teleport* in = TeleportAt(from[i]);
            if (!in || headFrom == from[i]) break;
            const Vec2Int entry = from[i];
            Zindle_WormNode* seg = listNode[i];
            nodeFakeNode->SetType(seg->type);
            nodeFakeNode->SetupPos(CellPoint(entry), entry);
            nodeFakeNode->tail = seg->tail;
            nodeFakeNode->nextToTail = seg->nextToTail;
            nodeFakeNode->ChangeSpriteOrder(seg->GetSpriteOrder());
            // The last segment has nothing behind it, so the entry cell itself is passed and a
            // tail piece comes out.
            const Vec2Int next = i + 1 < from.size() ? from[i + 1] : entry;
            nodeFakeNode->SetupSprite(entry + in->Direction, next, false);
            nodeFakeNode->SetMoveable();
            break;
        }
    }
}

// Like SetupMovePosition, but without growth and without headFakeNode: the parts only get new
// targets.
void Zindle_Worm::SetupMovePpositionSlideBar(const std::vector<Vec2Int>& listNewPos, float mapOffsetX,
                                             float mapOffsetY, int sizeY) {
    SetOffsets(mapOffsetX, mapOffsetY, sizeY);
    if (listNewPos.size() < 2 || !head) return;
    moveTail = false;
    for (size_t i = 1; i < listNewPos.size(); ++i)
        if (Zindle_WormNode* n = NodeAt(i - 1)) n->SetupMoveNewPos(listNewPos[i]);
    head->SetupMoveNewPos(listNewPos[0]);
    head->SetupDirection(listNewPos[0], listNewPos[1]);
}

// Advances a prepared step. `time` is the fraction done, from 0 to 1, not seconds. MoveComepleted
// must follow to snap the parts to their ends.
void Zindle_Worm::MovePositionIE(float time) {
    const int segs = SegmentCount();
    for (int i = 0; i < segs; ++i) {
        Zindle_WormNode* n = listNode[size_t(i)];
        if (moveTail && i == segs - 1) n->MoveToPos1(time);
        else n->MoveToPos(time);
    }
    if (head) head->MoveToPos(time);
    if (headFakeNode && headFakeNode->Shown()) headFakeNode->MoveToPos(time);
    if (nodeFakeNode && nodeFakeNode->Shown()) nodeFakeNode->MoveToPos(time);
}

// Slides the segments as a whole instead of crawling. MoveToPos1 leaves cells alone, so theirs
// change only in MoveComepleted, while the head's changes at the first call.
void Zindle_Worm::MovePosition1IE(float time) {
    for (int i = 0; i < SegmentCount(); ++i) listNode[size_t(i)]->MoveToPos1(time);
    if (head) head->MoveToPos(time);
    if (nodeFakeNode && nodeFakeNode->Shown()) nodeFakeNode->MoveToPos1(time);
}

// The order matters: MoveDone settles the cells and reveals hidden parts, UpdateSprite repaints
// from those cells, and CheckEmotion looks around the settled head.
void Zindle_Worm::MoveComepleted() {
    if (head) head->MoveDone();
    if (headFakeNode) headFakeNode->DeActive();
    if (nodeFakeNode) nodeFakeNode->DeActive();
    for (auto* n : listNode) n->MoveDone();
    moveTail = false;
    UpdateSprite();
    CheckEmotion();
}

void Zindle_Worm::Bump(Vec2Int step) {
    if (!head || !isAlive) return;
    // Ending a running bump puts the head back first, so bumpRest_ records the true resting point
    // and repeated bumps do not add up.
    EndBump();
    head->Anim_Blocked();
    bumping_ = true;
    bumpRest_ = head->node().LocalPosition();
    bump_ = StartCoroutine(BumpIE(step));
}

// Cuts a running bump short and restores the head. With no bump running it leaves the head alone,
// as bumpRest_ may then be out of date.
void Zindle_Worm::EndBump() {
    if (!bumping_) return;
    bumping_ = false;
    StopCoroutine(bump_);
    if (head) head->node().SetLocalPosition(bumpRest_);
}

engine::Routine Zindle_Worm::BumpIE(Vec2Int step) {
    // Grid y grows downwards, the world's upwards.
    const Vec3 rest = bumpRest_;
    const Vec3 dir{float(step.x), float(-step.y), 0};
    constexpr float kTime = 0.14f, kDepth = 0.14f;
    for (float t = 0; t < kTime;) {
        // Half a sine wave out and back: at t = 0.07 the sine is 1 and the head is 0.14 units out.
        const float k = std::sin(3.14159265f * t / kTime);
        head->node().SetLocalPosition(rest + dir * (kDepth * k));
        co_await engine::WaitNextFrame();
        if (auto* w = engine::World::Current()) t += w->DeltaTime();
        else break;
    }
    head->node().SetLocalPosition(rest);
    bumping_ = false;
}

void Zindle_Worm::DoJumpIdle() {
    Sfx(SFX::jump, 1);
    StartCoroutine(JumpIE());
}

// Two legs of Time_Move each, out by the hop and back to the cell points. Only the pictures move,
// so the cells stay as they are and no crawl frames play. Reversed gravity uses the other offset.
engine::Routine Zindle_Worm::JumpIE() {
    GC* gc = GC::Instance;
    const Vec3 hop = gc && gc->CurrentMapData.IsGravityReversed ? offsetJumpIdle2 : offsetJumpIdle1;
    const int segs = SegmentCount();
    for (int leg = 0; leg < 2; ++leg) {
        if (head) head->SetupMoveNewPos(leg == 0 ? CellPoint(head->CurrentPosInMap) + hop : CellPoint(head->CurrentPosInMap));
        for (int i = 0; i < segs; ++i) {
            Zindle_WormNode* n = listNode[size_t(i)];
            Vec3 rest = CellPoint(n->CurrentPosInMap);
            n->SetupMoveNewPos(leg == 0 ? rest + hop : rest);
        }
        float t = 0;
        while (t < Zindle_Settings::Time_Move) {
            t += FrameTime();
            float p = engine::Clamp01(t / Zindle_Settings::Time_Move);
            if (head) head->node().SetLocalPosition(Vec3::Lerp(head->currenPos, head->nextPos, p));
            for (int i = 0; i < segs; ++i) listNode[size_t(i)]->MoveToPos1(p);
            co_await engine::WaitNextFrame();
        }
    }
    // The setup marked the parts as moving; clearing that stops a later MoveDone from snapping
    // them to this jump's points.
    if (head) head->canMove = false;
    for (int i = 0; i < segs; ++i) listNode[size_t(i)]->canMove = false;
    if (GC::Instance) GC::Instance->JumpIdleCompleted();
}

// dropDieAt tells when a fatal drop kills: 0 means after the whole fall, used when the worm falls
// out, and 1 means on the way, at the moment DropIE works out.
void Zindle_Worm::DoDrop(int dropCount, float time, bool die, bool fallsOut) {
    GC* gc = GC::Instance;
    const bool reversed = gc && gc->CurrentMapData.IsGravityReversed;
    dropDie = false;
    dropDieAt = 0;
    if (fallsOut) {
        dropDie = true;
        Sfx(SFX::fall, 1);
        Sfx(SFX::scream, 0.4f);
    } else {
        dropDie = die;
        dropDieAt = 1;
    }
    for (int i = 0; i < SegmentCount(); ++i) listNode[size_t(i)]->SetupDrop(dropCount, reversed);
    if (head) head->SetupDrop(dropCount, reversed);
    StartCoroutine(DropIE(time));
}

engine::Routine Zindle_Worm::DropIE(float time) {
    GC* gc = GC::Instance;
    float deathMoment = -1;
    // The moment comes half a cell before dropDieDistance. With time 0.4, dropDieDistance 3 and
    // minDistanceToGround 4 it is 0.4 * 2.5 / 4 = 0.25 seconds. If no moment can be worked out it
    // stays -1 and the death waits for DropCompleted.
    if (dropDie && dropDieAt == 1 && gc && gc->minDistanceToGround > 0)
        deathMoment = time * (float(dropDieDistance) - 0.5f) / float(gc->minDistanceToGround);
    bool deathDone = false;
    float elapsed = 0;
    for (;;) {
        elapsed += FrameTime();
        if (deathMoment >= 0 && !deathDone && elapsed >= deathMoment) {
            deathDone = true;
            if (gc && gc->moveType == 4) Sfx(SFX::hitSpike, 0.7f);
            else {
                Sfx(SFX::waterDrop, 0.7f);
                Sfx(SFX::hitToxic, 0.5f, 0.1f);
            }
            Dead();
        }
        // A time of zero or less finishes in the first pass. The clamped fraction is applied
        // before the break, so the parts end exactly on their landing points.
        float p = time > 0 ? engine::Clamp01(elapsed / time) : 1.f;
        for (int i = 0; i < SegmentCount(); ++i) listNode[size_t(i)]->DropToPos(p);
        if (head) head->DropToPos(p);
        if (elapsed >= time) break;
        co_await engine::WaitNextFrame();
    }
    DropCompleted();
}

void Zindle_Worm::DropCompleted() {
    GC* gc = GC::Instance;
    if (gc) gc->DropCompleted();
    // If DropIE already called Dead on the way, the call here returns at once, but the controller
    // is still told of the loss.
    if (dropDie) {
        if (dropDieAt == 0) Sfx(SFX::die, 1);
        Dead();
        if (gc) {
            gc->isAlive = false;
            gc->Lose();
        }
    } else {
        Sfx(SFX::landed, 1);
        CheckEmotion();
    }
}

void Zindle_Worm::Dead() {
    // Later calls stop here, so one death sends its events, sound and shake once.
    if (!isAlive) return;
    isAlive = false;
    const PlayHost& host = PlayHost::Get();
    const bool analytics = bool(host.logEvent);
    // The tag is built only if analytics is attached. A death then sends two events, _0 and one
    // for the cause: moveType 4 gives _3, 5 gives _2, 6 gives _4 and other values _1.
    const std::string tag = analytics ? "LEVEL_DIE_" + ModeLevelTag() : std::string();
    if (analytics) host.LogEvent(tag + "_0");
    const int moveType = GC::Instance ? GC::Instance->moveType : 0;
    const char* line = "DIE DROP";
    const char* suffix = "_1";
    if (moveType == 4) { line = "DIE SPIKE"; suffix = "_3"; }
    else if (moveType == 5) { line = "DIE TOXIC"; suffix = "_2"; }
    else if (moveType == 6) { line = "DIE LAZER"; suffix = "_4"; }
    // An ordinary part of play: an info line, not an error.
    engine::Log(line);
    if (analytics) host.LogEvent(tag + suffix);
    Sfx(SFX::hurt, 1);
    if (head) head->Anim_Die();
    // Failures go down and shake.
    if (CameraShake::Instance) CameraShake::Instance->Shake(0.12f, 0.25f);
}

void Zindle_Worm::DoMoveWin() {
    Sfx(SFX::slideWin, 1);
    for (int i = 0; i < SegmentCount(); ++i) listNode[size_t(i)]->SetNoneMask();
    if (head) head->SetNoneMask();
    StartCoroutine(MoveWinIE(currentNodeCount));
}

// Takes the worm out through the exit, one cell per pass. T holds cells, head first, and n
// includes the head, so the segments are listNode[0] to listNode[n - 2]. Each pass sends segment i
// to T[i + 1], then shift moves the cells one place down the list.
engine::Routine Zindle_Worm::MoveWinIE(int count) {
    const int n = count;
    if (n < 2 || !head) co_return;
    std::vector<Vec2Int> T(static_cast<size_t>(n));
    T[0] = head->CurrentPosInMap;
    for (int i = 1; i < n; ++i) T[size_t(i)] = listNode[size_t(i - 1)]->CurrentPosInMap;
    // The exit direction is the one from the neck to the head.
    const Vec2Int d = T[0] - T[1];
    auto shift = [&] {
        for (int i = n - 1; i >= 1; --i) T[size_t(i)] = T[size_t(i - 1)];
    };
    shift();
    int done = 0;
    // With the head at (5,2) and segments at (4,2) and (3,2), d is (1,0). The first pass sends the
    // head to (7,2) and the segments to (5,2) and (4,2), and T[0] becomes (6,2). The second sends
    // the segments to (6,2) and (5,2), and the third brings the last one to (6,2).
    for (int left = n; left > 0; --left) {
        if (done == 0) {
            for (int i = 0; i <= n - 2; ++i) listNode[size_t(i)]->SetupMoveNewPos(T[size_t(i) + 1]);
            head->SetupMoveNewPos(T[0] + d * 2);
            head->SetOutsideMask();
            // Covers the cell the head leaves while the first segment is still on its way there;
            // the head's MoveDone hides it again.
            if (headFakeNode) {
                headFakeNode->SetupPos(head->node().LocalPosition(), T[0]);
                headFakeNode->SetupSprite(T[0] + d, n > 2 ? T[2] : T[0], false);
                headFakeNode->SetMoveable();
                headFakeNode->SetOutsideMask();
            }
            T[0] = T[0] + d;
        } else {
            for (int i = 0; i <= n - 2; ++i) {
                listNode[size_t(i)]->SetupMoveNewPos(T[size_t(i) + 1]);
                // After the first pass T[0] stays on the cell just past the head's old one, so a
                // segment gets the outside mask as it sets off for that cell.
                if (T[size_t(i) + 1] == T[0]) listNode[size_t(i)]->SetOutsideMask();
            }
        }
        // Segments reach T[0] one per pass from the second on, and those that have arrived are
        // skipped: at done = 2 the loop starts with segment 1.
        const int from = std::max(0, done - 1);
        float t = 0;
        while (t < Zindle_Settings::Time_Move) {
            t += FrameTime();
            float p = engine::Clamp01(t / Zindle_Settings::Time_Move);
            if (done == 0) head->MoveToPos(p);
            for (int i = from; i <= n - 2; ++i) listNode[size_t(i)]->MoveToPos(p);
            co_await engine::WaitNextFrame();
        }
        if (done == 0) head->MoveDone();
        for (int i = from; i <= n - 2; ++i) listNode[size_t(i)]->MoveDone();
        shift();
        ++done;
        UpdateSprite();
    }
}
