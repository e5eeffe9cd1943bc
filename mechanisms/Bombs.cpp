/*
 * Plays out blasts the rules have already decided. The remote finds the linked bomb for an
 * Exploded event and passes it two bit masks; the bomb then walks its 3 x 3 square, removing
 * blocks or reporting hits, and gives up its own cell. BeginBlasts and EndBlasts on the scene
 * bracket the whole series.
 */
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/LevelSides.h"
#include "rules/Rules.h"

void BombRemote::SetupPos(engine::Vec3 pos, Vec2Int posMap) {
    // Links from an earlier use are dropped here, so bombs must be linked after this call.
    bombObjects.clear();
    CurrentPosInMap = NextPosInMap = posMap;
    Init();
    node().SetLocalPosition({pos.x, pos.y, 0});
    Active();
}

void BombRemote::DoExplore(const rules::Events& events) {
    Deactive();
    if (bombObjects.empty()) {
        engine::LogError("Bomb Remote: bomb object is null");
        return;
    }
    MechanismScene* mp = LevelSides::Get().scene;
    MechanismPlay* gc = LevelSides::Get().play;
    if (mp) mp->BeginBlasts();
    for (const rules::Event& e : events) {
        if (e.kind != rules::EventKind::Exploded || !gc) continue;
        const int w = gc->PlayGrid().SizeX;
        if (w <= 0) break;
        // Cells are numbered row by row: with a width of 10, index 23 is column 3, row 2.
        const Vec2Int cell{e.a % w, e.a / w};
        BombObject* found = nullptr;
        for (BombObject* bomb : bombObjects)
            if (bomb && bomb->isUsing && bomb->CurrentPosInMap == cell) { found = bomb; break; }
        // Resting positions win; a bomb still headed for the cell is matched by its target only
        // when none rests there.
        if (!found)
            for (BombObject* bomb : bombObjects)
                if (bomb && bomb->isUsing && bomb->NextPosInMap == cell) { found = bomb; break; }
        if (found) found->DoExplore(e.b, e.d);
    }
    if (mp) mp->EndBlasts();
}

void BombObject::DoExplore(int freed, int hit) {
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
            const int bit = rules::BlastBit({dx, dy});
            // A cell with both bits set is only freed, not reported as hit.
            if (freed & bit) {
                if (mp) mp->RemoveBlock(cell);
                gc->FreeBlock(cell, false);
            } else if (hit & bit) {
                gc->BombExplore(cell);
            }
            if (mp) mp->CheckExplore(cell);
        }
    if (mp) mp->RemoveBlockDone();
    Deactive();
    gc->FreeBlock(CurrentPosInMap, false);
}
