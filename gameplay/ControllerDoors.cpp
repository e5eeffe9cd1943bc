// The controller's button evaluation (doors and slide bars) and door cells.
#include <algorithm>

#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/LooseObject.h"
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

void GC::CheckButtonOpenDoor() { ShowDoorEvents(); }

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
    const int doorButtons = int(ruleLevel.doorButtons.size());
    size_t pushesFrom = i + 1;  // the pushes of the bar that moves next
    for (++i; i < n && ruleEvents_[i].kind != K::ButtonsLooked; ++i) {
        const rules::Event& e = ruleEvents_[i];
        if (e.kind == K::DoorChanged) {
            ShowDoorChange(e);
        } else if (e.kind == K::ButtonPressed && e.a < doorButtons) {
            // The buttons by their number among those the level placed, as the state lists them.
            int k = 0;
            for (OpenDoor_Button* b : mp->listButtonOpenDoor) {
                if (!(b->isUsing || b->IsDeactiveByBomb)) continue;
                if (k++ == e.a) {
                    b->ShowPress(e.b != 0);
                    break;
                }
            }
        } else if (e.kind == K::ButtonPressed) {
            int k = 0;
            for (SlideBar_Button* b : mp->listSlideBarBtn) {
                if (!b->isUsing) continue;
                if (k++ == e.a - doorButtons) {
                    b->ShowPress(e.b != 0);
                    break;
                }
            }
            pushesFrom = i + 1;
        } else if (e.kind == K::BarMoved) {
            SlideBar* bar = nullptr;
            int k = 0;
            for (SlideBar* s : mp->listSlideBar) {
                if (!s->isUsing) continue;
                if (k++ == e.a) {
                    bar = s;
                    break;
                }
            }
            if (bar) bar->FinishCarried();
            // The objects the bar pushes ride along with it.
            std::vector<IMovable*> carried;
            for (size_t j = pushesFrom; j < i; ++j) {
                const rules::Event& p = ruleEvents_[j];
                if (p.kind != K::Pushed || p.b < 0) continue;
                const Vec2Int from = ruleLevel.PosOf(p.a), to = ruleLevel.PosOf(p.b);
                const bool isRock = p.c < int(ruleState.rocks.size());
                if (LooseObject* o = mp->ObjectHeldAt(from, nullptr)) {
                    o->SetupMoveNewPos(to);
                    carried.push_back(o);
                }
                UpdateNewPosRock(from, to, isRock);
            }
            if (bar) {
                bar->ShowSlide(e.b, std::move(carried));
                mp->ShowingChange(bar);
            }
            pushesFrom = i + 1;
        }
    }
    // Whether a bar or its button may switch again is the rules' memory, not a picture.
    int k = 0;
    for (SlideBar* s : mp->listSlideBar)
        if (s->isUsing && size_t(k) < ruleState.bars.size()) s->canChangeState = ruleState.bars[size_t(k++)] & 2;
    k = 0;
    for (SlideBar_Button* b : mp->listSlideBarBtn)
        if (b->isUsing && size_t(k) < ruleState.barButtons.size())
            b->canChangeState = ruleState.barButtons[size_t(k++)] & 2;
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
            mp->ShowingChange(d);
            return;
        }
    }
}
