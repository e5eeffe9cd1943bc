// The controller's undo and hint boosters.
#include <algorithm>

#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/PlayHost.h"
#include "gameplay/Zindle_Apple.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/SlideBar.h"
#include "rules/Rules.h"
#include "scene/MapPreviewer.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

using GC = GameplayController_Zindle;

namespace {

// Bars first, then the bar buttons, each in pool order of those in use. A
// state may hold fewer entries than the scene has objects (a level with bar
// buttons but no bars records none): only the entries that exist are read.
void RestoreSlideBars(MapPreviewer& mp, const std::vector<SlideBarData>& list) {
    size_t k = 0;
    for (SlideBar* s : mp.listSlideBar) {
        if (!s || !s->isUsing) continue;
        if (k < list.size()) s->RestoreState(list[k].currentPos, list[k].canChangeState);
        ++k;
    }
    size_t j = k;
    for (SlideBar_Button* b : mp.listSlideBarBtn) {
        if (!b || !b->isUsing) continue;
        if (j < list.size()) b->RestoreState(list[j].currentPos == 2, list[j].canChangeState);
        ++j;
    }
}

void RestoreDoorButtons(MapPreviewer& mp, const std::vector<ButtonOpenDoorData>& list) {
    for (OpenDoor_Button* b : mp.listButtonOpenDoor) {
        if (!b || !(b->isUsing || b->IsDeactiveByBomb)) continue;
        auto it = std::find_if(list.begin(), list.end(),
                               [b](const ButtonOpenDoorData& d) { return d.pos == b->PosInMap; });
        if (it != list.end()) b->RestoreState(it->activeState);
    }
}

// The level's stored hint as far as the rules accept its moves from the
// start: a step they refuse, and what follows it, is not shown.
HintData PlayableHint(const ZindleLevelMap& map) {
    HintData hint = map.hintData;
    rules::RuleLevel level;
    rules::RuleState state;
    if (!rules::SetUp(map.mapData, level, state)) return hint;
    for (size_t i = 0; i < hint.allStep.size(); ++i) {
        const int d = hint.allStep[i].Direction;
        const bool known = d >= 1 && d <= 4;
        if (known && rules::Step(level, state, rules::Move(d))) continue;
        engine::LogError("HINT: STEP " + std::to_string(i + 1) + " IS REFUSED");
        hint.allStep.resize(i);
        break;
    }
    return hint;
}

}  // namespace

bool GC::Undo() {
    UndoManager* undo = UndoManager::Instance;
    // A won level is over; during a hint the shown solution would lose its place.
    if (!undo || !undo->CanUndo() || reportedWin ||
        (HintManager::Instance && HintManager::Instance->isShowingHint)) {
        engine::Log("UNDO: NOT AVAILABLE");
        return false;
    }
    const UndoState& newest = undo->listState.back();
    if (newest.mapState.size() != CurrentMapData.Data.size() || newest.listSnake.size() < 2) {
        // Not a state of this level: leave the level as it is.
        engine::LogError("UNDO: STATE DOES NOT FIT THE LEVEL");
        return false;
    }
    {
        // A state the rules cannot reach (a torn worm, a grid that does not
        // show it) is refused, not applied.
        rules::RuleLevel shape;
        shape.sizeX = CurrentMapData.SizeX;
        shape.sizeY = CurrentMapData.SizeY;
        for (Vec2Int t : listTeleportPositionInMap) shape.teleports.push_back({t, {0, 0}, -1});
        rules::RuleState s;
        s.grid.reserve(newest.mapState.size());
        for (unsigned char c : newest.mapState) s.grid.push_back(char16_t(c));
        s.worm = newest.listSnake;
        std::string why;
        if (!rules::Plausible(shape, s, &why)) {
            engine::LogError("UNDO: STATE REFUSED: " + why);
            return false;
        }
    }
    const bool pointer1 = Tut1_1 && Tut1_1->ActiveSelf(), pointer2 = Tut1_2 && Tut1_2->ActiveSelf();
    UndoState state = undo->GetLastState();
    if (HintManager* hint = HintManager::Instance; hint && hint->isRecording && state.recordedSteps >= 0 &&
                                                   size_t(state.recordedSteps) < hint->currentHintData.allStep.size())
        hint->currentHintData.allStep.resize(size_t(state.recordedSteps));
    StopAllAction();
    SetupVariant();

    CurrentMapData.SetStringData(state.mapState);
    listSnakePosition = state.listSnake;
    count = int(listSnakePosition.size());
    // A body left spanning a teleport draws its next step through it.
    CheckTeleporting();

    if (MapPreviewer* mp = MapPreviewer::Instance) {
        RestoreSlideBars(*mp, state.listSlideBarData);
        RestoreDoorButtons(*mp, state.listOpenDoorData);
    }
    // An eaten VIP apple may still be shrinking; its end would hide the
    // apple the restored grid shows again.
    for (Zindle_Apple* a : listAppleVip) {
        a->Setup();
        a->DeActive();
    }
    ReloadData();
    UpdateSnakePosition();
    // The tutorial pointers are no part of the grid: they stay as they were,
    // and on the first level lead to the apple again when the apple is back.
    bool show1 = pointer1, show2 = pointer2;
    if (IsFirstLevelTutorial()) {
        show1 = std::find(CurrentMapData.Data.begin(), CurrentMapData.Data.end(), ZindleData::VAL_APPLE) !=
                CurrentMapData.Data.end();
        show2 = !show1;
    }
    if (Tut1_1) Tut1_1->SetActive(show1);
    if (Tut1_2) Tut1_2->SetActive(show2);
    PlayHost::Get().HudCheckButtons();
    return true;
}

void GC::Hint() {
    // A won level is being reported to the game flow: a restart now would cut that short.
    if (reportedWin) {
        engine::Log("HINT: LEVEL WON");
        return;
    }
    UndoManager* undo = UndoManager::Instance;
    if (undo && undo->CanUndo()) {
        // The player has moved: the solution starts from the level's own grid.
        StopAllAction();
        SetupVariant();
        PlayHost::Get().HudSetupNewLevel();
        if (HintManager::Instance) HintManager::Instance->Clear();
        undo->Clear();
        if (currentLevelMap) LoadMapData(currentLevelMap->mapData, false);
    }
    if (HintManager::Instance && currentLevelMap) HintManager::Instance->SetupHint(PlayableHint(*currentLevelMap));
    PlayHost::Get().HudCheckButtons();
    PlayHost::Get().OpenHint();
}
