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
    ShowDoorEvents();
    auto pressed = [&](Vec2Int cell) {
        if (std::find(listSnakePosition.begin(), listSnakePosition.end(), cell) != listSnakePosition.end())
            return true;
        char16_t c = CurrentMapData.Get(cell);
        return c == Z::VAL_BOMB || c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC ||
               c == Z::VAL_LASERBLOCK;
    };
    for (SlideBar_Button* b : mp->listSlideBarBtn) {
        if (!b->isUsing) continue;
        if (pressed(b->PosInMap)) b->OnTrigger_Triggered();
        else b->OnTrigger_Cooled();
    }
}

// The scene looks at the buttons when the rules did (after the worm's step,
// after each fall, after a slide bar): each look shows the events of the
// rules' look of the same turn.
void GC::ShowDoorEvents() {
    using K = rules::EventKind;
    MapPreviewer* mp = MapPreviewer::Instance;
    size_t i = doorCursor_;
    const size_t n = ruleEvents_.size();
    while (i < n && ruleEvents_[i].kind != K::ButtonsLooked) ++i;
    if (i == n || !mp) {
        doorCursor_ = i;
        return;
    }
    for (++i; i < n && ruleEvents_[i].kind != K::ButtonsLooked; ++i) {
        const rules::Event& e = ruleEvents_[i];
        if (e.kind == K::DoorChanged) {
            ShowDoorChange(e);
        } else if (e.kind == K::ButtonPressed && size_t(e.a) < ruleLevel.doorButtons.size()) {
            // The buttons by their number among those the level placed, as the state lists them.
            int k = 0;
            for (OpenDoor_Button* b : mp->listButtonOpenDoor) {
                if (!(b->isUsing || b->IsDeactiveByBomb)) continue;
                if (k++ == e.a) {
                    b->ShowPress(e.b != 0);
                    break;
                }
            }
        }
    }
    doorCursor_ = i;
}

void GC::ShowDoorChange(const rules::Event& e) {
    if (size_t(e.a) >= ruleLevel.doors.size()) return;
    const std::vector<Vec2Int>& cells = ruleLevel.doors[size_t(e.a)].cells;
    if (e.c) {
        // Opened: every door block of the bar goes, also those an undo wrote back.
        for (Vec2Int c : cells)
            if (CurrentMapData.Get(c) == Z::VAL_BLOCK_DOOR) FreeBlock(c, false);
    } else {
        for (size_t k = 0; k < cells.size() && k < size_t(e.b); ++k) SetBlock(cells[k]);
    }
    if (e.d) return;
    MapPreviewer* mp = MapPreviewer::Instance;
    if (!mp) return;
    int k = 0;
    for (OpenDoor* d : mp->listOpenDoor) {
        if (!d->isUsing) continue;
        if (k++ == e.a) {
            d->ShowChange(e.b);
            return;
        }
    }
}
