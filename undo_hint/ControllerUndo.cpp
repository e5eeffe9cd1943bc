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

// The level's stored hint as far as the rules accept its moves from the
// level's start state: a step they refuse, and what follows it, is not shown.
HintData PlayableHint(const HintData& stored, const rules::RuleLevel& level, const rules::RuleState& start) {
    HintData hint = stored;
    rules::RuleState state = start;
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
    {
        // A state the rules cannot reach (a torn worm, a grid that does not
        // show it, objects or mechanisms the level does not have) is
        // refused, not applied.
        const rules::RuleState& newest = undo->listState.back().state;
        std::string why;
        if (!hasRules) why = "the level has no rules";
        else if (newest.rocks.size() != ruleStart.rocks.size() || newest.bombs.size() != ruleStart.bombs.size())
            why = "the objects do not fit the level";
        else rules::Plausible(ruleLevel, newest, &why);
        if (!why.empty()) {
            engine::LogError("UNDO: STATE REFUSED: " + why);
            return false;
        }
    }
    const bool pointer1 = Tut1_1 && Tut1_1->ActiveSelf(), pointer2 = Tut1_2 && Tut1_2->ActiveSelf();
    UndoState entry = undo->GetLastState();
    if (HintManager* hint = HintManager::Instance; hint && hint->isRecording && entry.recordedSteps >= 0 &&
                                                   size_t(entry.recordedSteps) < hint->currentHintData.allStep.size())
        hint->currentHintData.allStep.resize(size_t(entry.recordedSteps));
    StopAllAction();
    SetupVariant();
    ruleState = std::move(entry.state);
    ShowRuleState();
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

void GC::ShowRuleState() {
    const rules::RuleState& s = ruleState;
    CurrentMapData.Data = s.grid;
    listSnakePosition = s.worm;
    count = int(listSnakePosition.size());
    isTeleporting = s.teleporting;
    // An eaten apple may still be shrinking; its end would hide the apple
    // the restored grid shows again.
    for (Zindle_Apple* a : listApple) {
        a->Setup();
        a->DeActive();
    }
    for (Zindle_Apple* a : listAppleVip) {
        a->Setup();
        a->DeActive();
    }
    PlaceApples(CurrentMapData);
    if (MapPreviewer::Instance) MapPreviewer::Instance->PreviewMapNoChangeSprite(CurrentMapData, ruleLevel, s);
    UpdateSnakePosition();
    // Which teleport the head stands on is the state's memory, not the cell's:
    // a worm that came out of an exit does not go back through it.
    isAtTeleport = s.atTeleport;
    currentTeleport = nullptr;
    if (MapPreviewer* mp = MapPreviewer::Instance; mp && s.currentTeleport >= 0 &&
                                                   size_t(s.currentTeleport) < mp->listTeleportObject.size())
        currentTeleport = mp->listTeleportObject[size_t(s.currentTeleport)];
}

void GC::Restart() {
    StopAllAction();
    SetupVariant();
    PlayHost::Get().HudSetupNewLevel();
    if (HintManager::Instance) HintManager::Instance->Clear();
    if (UndoManager::Instance) UndoManager::Instance->Clear();
    ruleState = ruleStart;
    ShowRuleState();
}

void GC::Hint() {
    // A won level is being reported to the game flow: a restart now would cut that short.
    if (reportedWin) {
        engine::Log("HINT: LEVEL WON");
        return;
    }
    // The player has moved: the solution starts from the level's start state.
    if (UndoManager* undo = UndoManager::Instance; undo && undo->CanUndo() && hasRules) Restart();
    if (HintManager::Instance && currentLevelMap)
        HintManager::Instance->SetupHint(hasRules ? PlayableHint(currentLevelMap->hintData, ruleLevel, ruleStart)
                                                  : currentLevelMap->hintData);
    PlayHost::Get().HudCheckButtons();
    PlayHost::Get().OpenHint();
}
