// The controller's rules for rocks and bombs: what they may enter, and how
// the grid changes when one moves.
#include <algorithm>

#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Worm.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/RockObject.h"
#include "scene/MapPreviewer.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

// A rock that stands on spikes or in toxic water has a code of its own, so a test for VAL_ROCK
// alone would miss it.
bool GC::IsRock(char16_t val) { return val == Z::VAL_ROCK || val == Z::VAL_ROCKNSPIKE || val == Z::VAL_ROCKNTOXIC; }

// Spikes, toxic water and lit beam cells reach the default and may be entered; OUTSIDE counts as
// blocked.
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

void GC::UpdateNewPosRock(Vec2Int currentPosRock, Vec2Int newPosRock, bool isRock) {
    const MapData& m = CurrentMapData;
    // The open edge is the last row in the direction of gravity, for rocks and bombs alike.
    bool leaves = m.IsGravityReversed ? newPosRock.y <= 0 : newPosRock.y >= m.SizeY - 1;
    // Read before the cell is overwritten: the old code alone tells what lay under the rock. A
    // rock leaving spikes for a free cell puts VALS_SPIKE[0] back and becomes a plain VAL_ROCK.
    char16_t old = m.Get(currentPosRock);
    if (isRock) {
        char16_t left = old == Z::VAL_ROCKNSPIKE ? Z::VALS_SPIKE[0] : old == Z::VAL_ROCKNTOXIC ? Z::VAL_TOXIC : Z::VAL_FREE;
        CurrentMapData.Set(currentPosRock, left);
        // With SizeY 10 and normal gravity, a target row of 9 means the rock is gone and no rock
        // code is written.
        if (leaves) {
            CurrentMapData.Set(newPosRock, Z::VAL_FREE);
            return;
        }
        char16_t under = m.Get(newPosRock);
        CurrentMapData.Set(newPosRock, IsSpike(under) ? Z::VAL_ROCKNSPIKE : IsToxic(under) ? Z::VAL_ROCKNTOXIC : Z::VAL_ROCK);
    } else {
        // A bomb has no combined codes, so the cell it leaves becomes free.
        CurrentMapData.Set(currentPosRock, Z::VAL_FREE);
        CurrentMapData.Set(newPosRock, leaves ? Z::VAL_FREE : Z::VAL_BOMB);
    }
}

void GC::BombExplore(Vec2Int pos) {
    if (std::find(listSnakePosition.begin(), listSnakePosition.end(), pos) != listSnakePosition.end()) {
        isAlive = false;
        if (MapPreviewer::Instance) MapPreviewer::Instance->ShowExplore(pos);
        Lose();
        if (worm) worm->Dead();
        return;
    }
    // FreeBlock keeps a rock's code and switches off an apple on the cell; spikes and toxic water
    // are not in IsBlock and stay.
    if (IsBlock(CurrentMapData.Get(pos))) FreeBlock(pos, false);
}
