#include "undo_hint/UndoManager.h"

#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/SlideBar.h"
#include "scene/MapPreviewer.h"
#include "undo_hint/HintManager.h"

UndoManager* UndoManager::Instance = nullptr;

void UndoManager::Awake() {
    if (!Instance) Instance = this;
}
UndoManager::~UndoManager() {
    if (Instance == this) Instance = nullptr;
}

void UndoManager::RecordState(const std::string& data, const std::vector<engine::Vec2Int>& listSnakePos) {
    while (listState.size() >= kMaxStates) listState.pop_front();

    std::vector<ButtonOpenDoorData> doors;
    std::vector<SlideBarData> bars;
    if (const MapPreviewer* mp = MapPreviewer::Instance) {
        // Destroyed buttons are kept too, so an undo can bring them back.
        for (const OpenDoor_Button* b : mp->listButtonOpenDoor)
            if (b && (b->isUsing || b->IsDeactiveByBomb)) doors.emplace_back(b->isUsing, b->PosInMap);
        const auto* gc = GameplayController_Zindle::Instance;
        if (gc && !gc->CurrentMapData.listSlideBarPos.empty()) {
            for (const SlideBar* s : mp->listSlideBar)
                if (s && s->isUsing) bars.emplace_back(s->currentPos, s->canChangeState);
            for (const SlideBar_Button* b : mp->listSlideBarBtn)
                if (b && b->isUsing) bars.emplace_back(b->isOn ? 2 : 1, b->canChangeState);
        }
    }
    listState.emplace_back(data, listSnakePos, std::move(bars), std::move(doors));
    if (const HintManager* hint = HintManager::Instance; hint && hint->isRecording)
        listState.back().recordedSteps = int(hint->currentHintData.allStep.size());
    engine::Log("UNDO: RECORD " + std::to_string(listState.size()));
}

UndoState UndoManager::GetLastState() {
    if (listState.empty()) return {};
    UndoState s = std::move(listState.back());
    listState.pop_back();
    return s;
}

UndoState UndoManager::GetAlmostLastStateNotRemove() const {
    if (listState.size() < 2) return {};
    return listState[listState.size() - 2];
}
