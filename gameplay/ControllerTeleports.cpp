// The controller's teleport rules: predicates, the crossing state of the
// worm and carrying a rock or bomb through a teleport.
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

bool GC::IsTeleport(char16_t val) { return Z::Matches(Z::VALS_TELEPORT, val); }
bool GC::IsTeleport1(char16_t val) { return Z::Matches(Z::VALS_TELEPORT1, val); }

void GC::CheckTeleporting() {
    bool spans = false;
    for (size_t i = 1; i < listSnakePosition.size(); ++i) {
        Vec2Int d = listSnakePosition[i] - listSnakePosition[i - 1];
        if (d.x > 1 || d.x < -1 || d.y > 1 || d.y < -1) spans = true;
    }
    isTeleporting = hasTeleport && spans;
}

bool GC::CanRockTeleport(Teleport* tele) const {
    if (!tele || !tele->IsActive() || !tele->other || !tele->other->IsActive()) return false;
    Vec2Int exit = tele->other->CurrentPosInMap;
    if (!CurrentMapData.InBounds(exit) || IsRockBlocked(CurrentMapData.Get(exit))) return false;
    return !MapPreviewer::Instance || MapPreviewer::Instance->CheckMove(exit, -tele->other->Direction);
}

void GC::CheckRockTeleport(Teleport* tele) {
    auto* mp = MapPreviewer::Instance;
    if (!mp || !CanRockTeleport(tele)) return;
    Vec2Int c = tele->CurrentPosInMap;
    Vec2Int exit = tele->other->CurrentPosInMap;
    for (RockObject* r : mp->listRockObject)
        if (r->isUsing && r->CurrentPosInMap == c) {
            listMovableObj.push_back(r);
            r->SetupMoveNewPos(exit, tele);
            UpdateNewPosRock(c, exit, true);
            break;
        }
    for (BombObject* b : mp->listBombObject)
        if (b->isUsing && b->CurrentPosInMap == c) {
            listMovableObj.push_back(b);
            b->SetupMoveNewPos(exit, tele);
            UpdateNewPosRock(c, exit, false);
            break;
        }
}
