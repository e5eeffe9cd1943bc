// Stand-in bodies of the controller's mechanism operations, so the core rules
// build and run on their own. The mechanisms replace this whole file.
#include "core/ZindleData.h"
#include "gameplay/GameplayController_Zindle.h"
#include "scene/MapPreviewer.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

// Sorts grid cell codes into hazards, rocks, teleports, doors and buttons, and works out from the
// live level whether a rock can be pushed and whether the worm spans a teleport. The static tests
// depend only on the code passed in, while those taking a position read CurrentMapData, so their
// answers change with the grid. Operations that would alter the grid or move a bar have empty
// bodies here, and those reporting a rock's teleport or push answer false.
bool GC::IsSpike(char16_t val) { return Z::Matches(Z::VALS_SPIKE, val); }
bool GC::IsToxic(char16_t val) { return val == Z::VAL_TOXIC; }
bool GC::IsLaser(char16_t val) { return Z::Matches(Z::VALS_LASER, val); }
bool GC::IsLaserBlock(char16_t val) { return val == Z::VAL_LASERBLOCK; }
bool GC::IsRock(char16_t val) { return val == Z::VAL_ROCK || val == Z::VAL_ROCKNSPIKE || val == Z::VAL_ROCKNTOXIC; }
// OUTSIDE counts as blocked, which keeps a rock from being pushed off the grid. VAL_TOXIC is not
// listed, so a rock may enter such a cell.
bool GC::IsRockBlocked(char16_t val) {
    switch (val) {
        case Z::VAL_BLOCK: case Z::VAL_SNAKE: case Z::VAL_SNAKEHEAD: case Z::VAL_ROCK: case Z::VAL_DESTINATION:
        case Z::VAL_BOMB: case Z::VAL_BOMB_REMOTE: case Z::VAL_ROCKNSPIKE: case Z::VAL_ROCKNTOXIC: case Z::VAL_APPLE:
        case Z::VAL_APPLEVIP: case Z::VAL_BLOCK_DOOR: case MapData::OUTSIDE:
            return true;
        default:
            return false;
    }
}
bool GC::IsBomb(char16_t val) { return val == Z::VAL_BOMB; }
bool GC::IsBombRemote(Vec2Int pos) const { return CurrentMapData.Get(pos) == Z::VAL_BOMB_REMOTE; }
bool GC::IsTeleport(char16_t val) { return Z::Matches(Z::VALS_TELEPORT, val); }
bool GC::IsTeleport1(char16_t val) { return Z::Matches(Z::VALS_TELEPORT1, val); }
bool GC::IsOpenDoor(char16_t val) { return Z::Matches(Z::VALS_DOOR1, val); }
bool GC::IsButton_OpenDoor(char16_t val) { return Z::Matches(Z::VALS_BUTTON1, val); }
bool GC::IsButtonSlideBar(char16_t val) { return Z::Matches(Z::VALS_BUTTON2, val); }
bool GC::IsOpenDoorBlock(Vec2Int pos) const { return CurrentMapData.Get(pos) == Z::VAL_BLOCK_DOOR; }

bool GC::CheckRockMove(Vec2Int pos, int direction) {
    Vec2Int step = GetPlus({0, 0}, direction);
    Vec2Int target = pos + step;
    // Without a previewer the bar test passes, and the target cell alone decides.
    bool barFree = !MapPreviewer::Instance || MapPreviewer::Instance->CheckMove(target, step);
    return barFree && !IsRockBlocked(CurrentMapData.Get(target));
}
void GC::UpdateNewPosRock(Vec2Int, Vec2Int, bool) {}
void GC::CheckRockTeleport(Teleport*) {}
bool GC::CanRockTeleport(Teleport*) const { return false; }
// Recomputed from the cell list on each call: a gap above one cell on either axis between
// neighbouring segments marks a split body. Segments at (2,3) and (7,3) give d.x = 5, so spans is
// set; a worm of one cell has no pair to compare.
void GC::CheckTeleporting() {
    bool spans = false;
    for (size_t i = 1; i < listSnakePosition.size(); ++i) {
        Vec2Int d = listSnakePosition[i] - listSnakePosition[i - 1];
        if (d.x > 1 || d.x < -1 || d.y > 1 || d.y < -1) spans = true;
    }
    isTeleporting = hasTeleport && spans;
}
void GC::CheckButtonOpenDoor() {}
void GC::SetLaser(Vec2Int) {}
void GC::FreeBlock(Vec2Int, bool) {}
void GC::BombExplore(Vec2Int) {}
void GC::SetBlock(Vec2Int) {}
bool GC::SlidebarPushRock(IMovable*, Vec2Int, Vec2Int, bool) { return false; }
void GC::MoveSlideBar(float) {}
void GC::MoveSlideBarCompleted() {}
