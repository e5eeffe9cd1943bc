#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/LevelSides.h"
#include "rules/Rules.h"

void BombRemote::SetupPos(engine::Vec3 pos, Vec2Int posMap) {
    bombObjects.clear();
    CurrentPosInMap = NextPosInMap = posMap;
    Init();
    node().SetLocalPosition({pos.x, pos.y, 0});
    Active();
}

void BombRemote::DoExplore() {
    Deactive();
    if (bombObjects.empty()) {
        engine::LogError("Bomb Remote: bomb object is null");
        return;
    }
    // Copy: a blast may relink nothing, but never let the list change under us.
    auto bombs = bombObjects;
    MechanismScene* mp = LevelSides::Get().scene;
    if (mp) mp->BeginBlasts();
    for (BombObject* bomb : bombs)
        if (bomb && bomb->isUsing) bomb->DoExplore();
    if (mp) mp->EndBlasts();
}

bool BombObject::OtherBombAt(Vec2Int cell) const {
    MechanismScene* mp = LevelSides::Get().scene;
    return mp && mp->BombOtherThanAt(this, cell);
}

void BombObject::DoExplore() {
    MechanismPlay* gc = LevelSides::Get().play;
    MechanismScene* mp = LevelSides::Get().scene;
    if (!gc) return;
    const MapData& grid = gc->PlayGrid();
    if (SoundManager::Instance) SoundManager::Instance->PlaySFX(SFX::explore, 1, 0);
    for (int dx : check)
        for (int dy : check) {
            Vec2Int cell = CurrentPosInMap + Vec2Int{dx, dy};
            if (!grid.InBounds(cell)) continue;
            if (mp) mp->ShowExplore(cell);
            char16_t code = grid.Get(cell);
            if (code == ZindleData::VAL_BOMB && cell != CurrentPosInMap && OtherBombAt(cell)) {
                // Another bomb keeps its cell: it goes off in its own turn, or
                // stays a bomb if this remote does not set it off.
            } else if (rules::IsBlockCode(code)) {
                if (mp) mp->RemoveBlock(cell);
                gc->FreeBlock(cell, false);
            } else {
                gc->BombExplore(cell);
            }
            if (mp) mp->CheckExplore(cell);
        }
    if (mp) mp->RemoveBlockDone();
    Deactive();
    gc->FreeBlock(CurrentPosInMap, false);
}
