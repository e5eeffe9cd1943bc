// The controller's hazard predicates and its two cell operations for beams,
// bombs and doors.
#include <algorithm>
#include <string>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Worm.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

namespace {
std::string CellText(Vec2Int p, char16_t code) {
    std::string s = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + "): ";
    s += code < 0x80 ? char(code) : '?';
    return s;
}
}  // namespace

bool GC::IsSpike(char16_t val) { return Z::Matches(Z::VALS_SPIKE, val); }
bool GC::IsToxic(char16_t val) { return val == Z::VAL_TOXIC; }
bool GC::IsLaser(char16_t val) { return Z::Matches(Z::VALS_LASER, val); }
bool GC::IsLaserBlock(char16_t val) { return val == Z::VAL_LASERBLOCK; }

void GC::SetLaser(Vec2Int pos) {
    if (!CurrentMapData.InBounds(pos) || CurrentMapData.Get(pos) == Z::VAL_BLOCK_DOOR) return;
    CurrentMapData.Set(pos, Z::VAL_LASERBLOCK);
    if (engine::DebugLogOn()) engine::Log("LASER SET " + CellText(pos, CurrentMapData.Get(pos)));
    if (isAlive && std::find(listSnakePosition.begin(), listSnakePosition.end(), pos) != listSnakePosition.end()) {
        isAlive = false;
        // The beam is the reason, whatever the move was (and a dead worm never wins).
        moveType = 6;
        if (worm) worm->Dead();
        if (SoundManager::Instance) {
            SoundManager::Instance->PlaySFX(SFX::waterDrop, 0.7f, 0);
            SoundManager::Instance->PlaySFX(SFX::hitToxic, 0.5f, 0.1f);
        }
        Lose();
    }
}

void GC::DieAtOpening() {
    // The rules' opening already kills (a beam lights a worm cell): the worm
    // dies at once, as it would by the beam.
    if (!isAlive) return;
    isAlive = false;
    moveType = ruleStart.moveType ? ruleStart.moveType : 6;
    if (worm) worm->Dead();
    if (SoundManager::Instance) {
        SoundManager::Instance->PlaySFX(SFX::waterDrop, 0.7f, 0);
        SoundManager::Instance->PlaySFX(SFX::hitToxic, 0.5f, 0.1f);
    }
    Lose();
}

void GC::FreeBlock(Vec2Int pos, bool isLaser) {
    if (!CurrentMapData.InBounds(pos)) return;
    char16_t code = CurrentMapData.Get(pos);
    // A beam going dark only darkens its own light: whatever moved into a lit
    // cell since (a rock, a bomb, a closed door, a restored level code) stays.
    if (isLaser && code != Z::VAL_LASERBLOCK) return;
    // Rocks survive a blast, also one standing on spikes or in toxic water:
    // its object stays, so its cell keeps saying so.
    if (!IsRock(code)) CurrentMapData.Set(pos, Z::VAL_FREE);
    for (auto* list : {&listApple, &listAppleVip})
        for (Zindle_Apple* a : *list)
            if (a && a->IsActivated && a->PositionInMap == pos) a->DeActive();
}
