// The controller's button evaluation (doors and slide bars) and door cells.
#include <algorithm>

#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/SlideBar.h"
#include "scene/MapPreviewer.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

bool GC::IsOpenDoor(char16_t val) { return Z::Matches(Z::VALS_DOOR1, val); }
bool GC::IsButton_OpenDoor(char16_t val) { return Z::Matches(Z::VALS_BUTTON1, val); }
bool GC::IsButtonSlideBar(char16_t val) { return Z::Matches(Z::VALS_BUTTON2, val); }

void GC::SetBlock(Vec2Int pos) {
    if (!CurrentMapData.Set(pos, Z::VAL_BLOCK_DOOR)) return;
    if (engine::DebugLogOn()) engine::Log("BLOCK SET (" + std::to_string(pos.x) + ", " + std::to_string(pos.y) + "): p");
}

void GC::CheckButtonOpenDoor() {
    auto* mp = MapPreviewer::Instance;
    if (!mp) return;
    auto pressed = [&](Vec2Int cell) {
        if (std::find(listSnakePosition.begin(), listSnakePosition.end(), cell) != listSnakePosition.end())
            return true;
        char16_t c = CurrentMapData.Get(cell);
        return c == Z::VAL_BOMB || c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC ||
               c == Z::VAL_LASERBLOCK;
    };
    for (OpenDoor_Button* b : mp->listButtonOpenDoor) {
        if (!b->isUsing) continue;
        if (pressed(b->PosInMap)) b->OnTrigger_Triggered();
        else b->OnTrigger_Cooled();
    }
    for (SlideBar_Button* b : mp->listSlideBarBtn) {
        if (!b->isUsing) continue;
        if (pressed(b->PosInMap)) b->OnTrigger_Triggered();
        else b->OnTrigger_Cooled();
    }
}
