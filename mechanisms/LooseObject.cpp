/*
 * Draws rocks and bombs moving between cells, keeping the grid cell and the picture's position as
 * separate things. A setup call stores the start and end points of a step or fall, and repeated
 * calls with a time then draw the picture between them. A pushed object takes its new cell at the
 * first MoveToPos, a falling one already in SetupDrop, and both tell the scene at that moment.
 */
#include "mechanisms/LooseObject.h"

#include "core/LevelMap.h"
#include "mechanisms/Teleport.h"
#include "mechanisms/LevelSides.h"

namespace {

// Grid rows count downwards while local y points up, so with no scene attached cell (2, 3) is
// drawn at (2, -3).
engine::Vec3 CellToLocal(Vec2Int cell) {
    if (const MechanismScene* mp = LevelSides::Get().scene) return mp->CellToLocal(cell);
    return {float(cell.x), float(-cell.y), 0};
}
}  // namespace

void LooseObject::Awake() { instanceId_ = NextInstanceID(); }

void LooseObject::Active() {
    BaseObject::Active();
    if (MechanismScene* mp = LevelSides::Get().scene) mp->NoteObjectCell(this);
}

void LooseObject::SetupPos(engine::Vec3 pos, Vec2Int posMap) {
    CurrentPosInMap = NextPosInMap = posMap;
    canMove = false;
    Init();
    node().SetLocalPosition({pos.x, pos.y, 0});
    Active();
}

void LooseObject::SetupPosAgain(engine::Vec3 pos, Vec2Int posMap) {
    MechanismPlay* gc = LevelSides::Get().play;
    if (gc && gc->PlayGrid().Get(posMap + steps::Down) == ZindleData::VAL_BLOCK_DOOR)
        pos.y -= 0.3f;
    SetupPos(pos, posMap);
}

void LooseObject::SetupMoveNewPos(Vec2Int newPos) {
    if (newPos == CurrentPosInMap) {
        canMove = false;
        return;
    }
    NextPosInMap = newPos;
    canMove = true;
    currenPos = node().LocalPosition();
    nextPos = CellToLocal(newPos);
}

void LooseObject::SetupMoveNewPos(Vec2Int newPos, Teleport* tele) {
    if (newPos == CurrentPosInMap) {
        canMove = false;
        return;
    }
    // Only an object still standing on this teleport's cell is shifted. The shift must come before
    // the plain SetupMoveNewPos below, which takes the picture's present position as the start of
    // the slide.
    if (tele && tele->other && CurrentPosInMap == tele->CurrentPosInMap) {
        engine::Vec3 behind = CellToLocal(tele->other->CurrentPosInMap + tele->other->Direction);
        node().SetLocalPosition({behind.x, behind.y, 0});
    }
    SetupMoveNewPos(newPos);
}

void LooseObject::MoveToPos(float time) {
    if (!canMove) return;
    // The first call of a move switches the cell whatever the time, so the scene is told once and
    // later calls only draw.
    if (CurrentPosInMap != NextPosInMap) {
        CurrentPosInMap = NextPosInMap;
        if (MechanismScene* mp = LevelSides::Get().scene) mp->NoteObjectCell(this);
    }
    node().SetLocalPosition(engine::Vec3::Lerp(currenPos, nextPos, engine::Clamp01(time)));
    if (time >= 1) HideIfOnOpenEdge();
}

void LooseObject::SetupDrop(int dropCount) {
    MechanismPlay* gc = LevelSides::Get().play;
    bool reversed = gc && gc->PlayGrid().IsGravityReversed;
    int sizeY = gc ? gc->PlayGrid().SizeY : 1 << 20;
    // The landing row is clamped to the grid: with 12 rows, a drop of 5 from row 9 gives 14 and
    // becomes 11.
    NextPosInMap = CurrentPosInMap + Vec2Int{0, reversed ? -dropCount : dropCount};
    if (NextPosInMap.y >= sizeY) NextPosInMap.y = sizeY - 1;
    if (NextPosInMap.y < 0) NextPosInMap.y = 0;
    // One cell takes Time_Move and each further cell adds 0.1, so a fall of 4 cells lasts
    // Time_Move + 0.3.
    timeDrop = float(dropCount - 1) * 0.1f + Zindle_Settings::Time_Move;
    canMove = true;
    currenPos = node().LocalPosition();
    engine::Vec3 target = CellToLocal(NextPosInMap);
    // The picture keeps its present x, so the fall is drawn straight down or up even if it was not
    // centred.
    nextPos = {currenPos.x, target.y, 0};
    CurrentPosInMap = NextPosInMap;
    if (MechanismScene* mp = LevelSides::Get().scene) mp->NoteObjectCell(this);
}

void LooseObject::DropToPos(float time) {
    if (!canMove) return;
    // A fall group runs as long as its longest fall; an object whose own fall
    // is shorter is put on its cell as soon as its time is up.
    bool done = time >= timeDrop;
    float k = timeDrop > 0 ? engine::Clamp01(time / timeDrop) : 1.f;
    node().SetLocalPosition(engine::Vec3::Lerp(currenPos, nextPos, k));
    if (MechanismScene* mp = LevelSides::Get().scene) mp->DropObject(k, GetInstanceID());
    if (done) {
        canMove = false;
        HideIfOnOpenEdge();
    }
}

void LooseObject::HideIfOnOpenEdge() {
    MechanismPlay* gc = LevelSides::Get().play;
    if (!gc) return;
    const MapData& m = gc->PlayGrid();
    bool onEdge = m.IsGravityReversed ? CurrentPosInMap.y <= 0 : CurrentPosInMap.y >= m.SizeY - 1;
    if (onEdge) DeActive();
}
