/*
 * Moves slide bars between their two rest positions and shows the buttons that switch them.
 * currentPos names the anchor a bar is at or heading for, and both CheckMove and the drawing
 * depend on it. ShowSlide sets it first and then starts MoveIE, which draws the bar and its
 * carried objects with the same fraction and reports to the play at the end. Setup, RestoreState
 * and Deactive stop a running slide and forget its objects without placing them.
 */
#include "mechanisms/SlideBar.h"

#include <algorithm>
#include <cstdlib>

#include "core/LevelMap.h"
#include "engine/World.h"
#include "mechanisms/LevelSides.h"
#include "mechanisms/LooseObject.h"

namespace GC = steps;

void SlideBar::Bind() {
    Init();
    barTransform = node().Find("Bar");
    groundImageTransform = node().Find("Rail");
    groundImage = groundImageTransform ? groundImageTransform->GetComponent<engine::SpriteRenderer>() : nullptr;
}

// posTemp is the cell being entered, so each bar is tested from both of its sides. A horizontal
// bar anchored at (4, 6) stops moves down into (4, 6) and (3, 6), and moves up into (4, 5) and (3,
// 5).
bool SlideBar::CheckMove(Vec2Int posTemp, Vec2Int direction) const {
    Vec2Int b = Anchor();
    if (isSlideBarHorizontal) {
        // A movement parallel to the bar never crosses it.
        if (direction.y == 0) return true;
        if (direction.y < 0) return !(posTemp == b + GC::Up || posTemp == b + GC::Up + GC::Left);
        return !(posTemp == b || posTemp == b + GC::Left);
    }
    if (direction.x == 0) return true;
    // A vertical bar anchored at (4, 6) stops moves left into (3, 6) and (3, 7), and moves right
    // into (4, 6) and (4, 7).
    if (direction.x < 0) return !(posTemp == b + GC::Left || posTemp == b + GC::Left + GC::Down);
    return !(posTemp == b || posTemp == b + GC::Down);
}

void SlideBar::Setup(Vec2Int PosMap, Vec2Int PosNext, bool slideBarHorizontal) {
    Active();
    Bind();
    // A slide from an earlier use would go on moving the bar after it has been placed anew.
    if (moveRoutine_.value) { StopCoroutine(moveRoutine_.value); moveRoutine_.value = {}; }
    pushed_.value.clear();
    currentPos = 1;
    isMoveHorizontal = PosMap.x != PosNext.x;
    isSlideBarHorizontal = slideBarHorizontal;
    engine::Vec3 offset = isSlideBarHorizontal ? offsetHorizontal : offsetVertical;
    const MechanismScene* mp = LevelSides::Get().scene;
    engine::Vec3 w1 = mp ? mp->CellToLocal(PosMap) : engine::Vec3{float(PosMap.x), float(-PosMap.y), 0};
    engine::Vec3 w2 = mp ? mp->CellToLocal(PosNext) : engine::Vec3{float(PosNext.x), float(-PosNext.y), 0};
    pos1 = w1 + offset;
    pos2 = w2 + offset;
    engine::Vec3 barEuler = isSlideBarHorizontal ? eulerDown : eulerVertical;
    engine::Vec3 railEuler;
    engine::Vec2 railOffset;
    if (!isMoveHorizontal) {
        // Rows count downwards, so a smaller y in the second anchor means the bar travels up.
        bool up = PosNext.y < PosMap.y;
        railEuler = up ? eulerUp : eulerDown;
        railOffset = up ? pUp : pDown;
    } else {
        bool right = PosNext.x >= PosMap.x;
        railEuler = right ? eulerLeft : eulerRight;
        if (isSlideBarHorizontal) railOffset = right ? pLeft : pRight;
        else railOffset = right ? pLeft1 : pRight1;
    }
    if (barTransform) {
        barTransform->transform.localEulerAngles = barEuler;
        // Matches currentPos = 1 above: picture and CheckMove must start from the same anchor.
        barTransform->SetLocalPosition(pos1);
    }
    if (groundImageTransform) {
        groundImageTransform->transform.localEulerAngles = railEuler;
        // The rail runs between the bar's two rest positions.
        (void)railOffset;
        groundImageTransform->SetLocalPosition((pos1 + pos2) * 0.5f);
    }
    ClearBlock();
    PosInMap = PosMap;
    NextPos = PosNext;
    canChangeState = true;
    // The rail is as long as the distance between the anchors plus sizeDefault, and 2 more when
    // the bar travels along its own length, as it is two cells long. From (2, 5) to (5, 5) that is
    // 3.15 for a vertical bar and 5.15 for a horizontal one.
    if (groundImage)
        groundImage->size.y = float(std::abs(PosMap.x - PosNext.x) + std::abs(PosMap.y - PosNext.y)) + sizeDefault +
                            (isSlideBarHorizontal == isMoveHorizontal ? 2.f : 0.f);
}

void SlideBar::Deactive() {
    if (moveRoutine_.value) { StopCoroutine(moveRoutine_.value); moveRoutine_.value = {}; }
    pushed_.value.clear();
    BaseObject::Deactive();
}

// Time 1 puts each object at the end of its move. The list is emptied so that no later slide draws
// them again.
void SlideBar::FinishCarried() {
    for (IMovable* o : pushed_.value) o->MoveToPos(1);
    pushed_.value.clear();
}

void SlideBar::ShowSlide(int pos, std::vector<IMovable*> carried) {
    canChangeState = false;
    // Must run before the list is replaced, or objects of a slide cut short would stay between
    // cells.
    FinishCarried();
    pushed_.value = std::move(carried);
    // Set before MoveIE starts, which reads its direction from it. CheckMove therefore answers for
    // the new position from the beginning of the slide, while the picture is still on its way.
    currentPos = pos == 2 ? 2 : 1;
    if (moveRoutine_.value) StopCoroutine(moveRoutine_.value);
    moveRoutine_.value = StartCoroutine(MoveIE());
}

void SlideBar::RestoreState(int pos, bool _canChangeState) {
    Bind();
    if (moveRoutine_.value) { StopCoroutine(moveRoutine_.value); moveRoutine_.value = {}; }
    pushed_.value.clear();
    currentPos = pos == 2 ? 2 : 1;
    canChangeState = _canChangeState;
    // Uses pos1 and pos2 as Setup computed them, so a bar must have been set up before it is
    // restored.
    if (barTransform) barTransform->SetLocalPosition(currentPos == 1 ? pos1 : pos2);
}

engine::Routine SlideBar::MoveIE() {
    // The start is the rest position opposite the target, not the place where the picture happens
    // to be.
    engine::Vec3 from = currentPos == 1 ? pos2 : pos1;
    engine::Vec3 to = currentPos == 1 ? pos1 : pos2;
    const float duration = Zindle_Settings::Time_Move;
    float t = 0;
    MechanismPlay* gc = LevelSides::Get().play;
    while (t < duration) {
        float k = engine::Clamp01(t / duration);
        if (barTransform) barTransform->SetLocalPosition(engine::Vec3::Lerp(from, to, k));
        // The objects this slide pushes travel with the bar.
        for (IMovable* o : pushed_.value) o->MoveToPos(k);
        co_await engine::WaitEndOfFrame();
        auto* w = engine::World::Current();
        if (!w) co_return;
        t += w->PlayDeltaTime();
    }
    // Inside the loop the fraction stays below 1, so this call brings the objects to their exact
    // end. For rocks and bombs it is also the one that takes them off the open edge row.
    for (IMovable* o : pushed_.value) o->MoveToPos(1);
    pushed_.value.clear();
    // The list and the handle are cleared before the play is told, so IsSliding is already false
    // during that call.
    moveRoutine_.value = {};
    if (gc) {
        gc->MoveSlideBarCompleted();
    }
    if (barTransform) barTransform->SetLocalPosition(to);
}

void SlideBar_Button::Bind() {
    Init();
    mainImageTrans = node().Find("Button");
    mainImage = mainImageTrans ? mainImageTrans->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void SlideBar_Button::ShowPicture() {
    if (!mainImage) return;
    const MechanismScene* mp = LevelSides::Get().scene;
    // Without a scene there is nobody to name the sprite, and the button keeps the picture it has.
    if (!mp) return;
    mainImage->sprite = mp->SlideBarButtonSprite(isOn, isSide);
    // The pictures carry their own colours; without one the plain shape shows the state.
    mainImage->color = engine::World::Current() && engine::World::Current()->GetAssets().Exists(mainImage->sprite)
                           ? engine::Color{255, 255, 255, 255}
                           : (isOn ? engine::Color{250, 210, 60, 255} : engine::Color{120, 120, 200, 255});
}

void SlideBar_Button::Setup(engine::Vec3 position, Vec2Int pos, char16_t val) {
    Active();
    Bind();
    PosInMap = pos;
    node().SetLocalPosition({position.x, position.y, 0});
    node().SetActive(true);
    if (mainImage) mainImage->flipY = false;
    ListSlideBar.clear();
    canChangeState = true;
    isOn = false;
    // One row for each direction index: up, down, left, right. A letter with no index leaves
    // isSide and the picture's turn unchanged.
    struct Look { bool side; engine::Vec3 euler; engine::Vec2 pos; bool flip; };
    const Look looks[4] = {{false, eulerUp, pUp, false},
                           {true, eulerDown, pDown, false},
                           {true, eulerLeft, pLeft, false},
                           {false, eulerRight, pRight, false}};
    int i = ZindleData::DirectionIndex(ZindleData::VALS_BUTTON2, val);
    if (i >= 0) {
        isSide = looks[i].side;
        if (mainImageTrans) {
            mainImageTrans->transform.localEulerAngles = looks[i].euler;
            mainImageTrans->SetLocalPosition({looks[i].pos.x, looks[i].pos.y, 0});
        }
        if (mainImage) mainImage->flipY = looks[i].flip;
    }
    ShowPicture();
}

void SlideBar_Button::SetupSlideBar(engine::Node* bar) {
    // Null and repeated bars are skipped, so joining the same bar twice still lists it once.
    if (bar && std::find(ListSlideBar.begin(), ListSlideBar.end(), bar) == ListSlideBar.end())
        ListSlideBar.push_back(bar);
}

void SlideBar_Button::ShowPress(bool pressed) {
    // Letting go only makes the button ready again; the picture flips on the press. Press,
    // release, press gives isOn true, true, false. canChangeState is not consulted here, so the
    // caller must report each press once.
    canChangeState = !pressed;
    if (!pressed) return;
    isOn = !isOn;
    ShowPicture();
}

void SlideBar_Button::RestoreState(bool _isOn, bool _canChangeState) {
    Bind();
    // Set directly rather than through ShowPress, which would flip the state instead of restoring
    // it.
    isOn = _isOn;
    canChangeState = _canChangeState;
    ShowPicture();
}
