// The controller's side of slide bars: pushing objects and the completion call.
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/BaseObject.h"
#include "scene/MapPreviewer.h"

using GC = GameplayController_Zindle;

void GC::MoveSlideBar(float) {}

void GC::MoveSlideBarCompleted() {
    CheckButtonOpenDoor();
    if (MapPreviewer::Instance) MapPreviewer::Instance->CheckObjects(-1);
    // What the bar pushed over a gap, or stopped holding up, falls now.
    CheckDropObjects();
}
