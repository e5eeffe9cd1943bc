// The controller's side of slide bars: pushing objects and the completion call.
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/BaseObject.h"
#include "scene/MapPreviewer.h"

using GC = GameplayController_Zindle;

bool GC::SlidebarPushRock(IMovable* rock, Vec2Int newPos, Vec2Int startPos, bool isRock) {
    // A push into a cell off the grid or holding something solid leaves the
    // object where it was, so the object and its cell never disagree.
    if (!rock || !CurrentMapData.InBounds(newPos) || IsRockBlocked(CurrentMapData.Get(newPos))) return false;
    rock->SetupMoveNewPos(newPos);
    UpdateNewPosRock(startPos, newPos, isRock);
    return true;
}

void GC::MoveSlideBar(float) {}

void GC::MoveSlideBarCompleted() {
    CheckButtonOpenDoor();
    if (MapPreviewer::Instance) MapPreviewer::Instance->CheckObjects(-1);
    // What the bar pushed over a gap, or stopped holding up, falls now.
    CheckDropObjects();
}
