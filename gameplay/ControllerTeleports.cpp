// The controller's teleport predicates and the crossing state of the worm.
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

bool GC::IsTeleport(char16_t val) { return Z::Matches(Z::VALS_TELEPORT, val); }
bool GC::IsTeleport1(char16_t val) { return Z::Matches(Z::VALS_TELEPORT1, val); }

// Neighbouring worm cells lie at most one apart on each axis; a wider gap means the body stretches
// between teleports. Cells (2, 3) and (7, 3) differ by 5, so spans becomes true, but it counts
// only with hasTeleport.
void GC::CheckTeleporting() {
    bool spans = false;
    for (size_t i = 1; i < listSnakePosition.size(); ++i) {
        Vec2Int d = listSnakePosition[i] - listSnakePosition[i - 1];
        if (d.x > 1 || d.x < -1 || d.y > 1 || d.y < -1) spans = true;
    }
    isTeleporting = hasTeleport && spans;
}

