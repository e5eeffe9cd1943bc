#include "undo_hint/UndoManager.h"

#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/SlideBar.h"
#include "scene/MapPreviewer.h"

UndoManager* UndoManager::Instance = nullptr;

void UndoManager::Awake() {
    if (!Instance) Instance = this;
}
UndoManager::~UndoManager() {
    if (Instance == this) Instance = nullptr;
}

void UndoManager::RecordState(const std::string& data, const std::vector<engine::Vec2Int>& listSnakePos) {
    if (listState.size() > kMaxStates - 1) listState.pop_front();
    std::vector<ButtonOpenDoorData> buttons;
    std::vector<SlideBarData> bars;
    if (const MapPreviewer* mp = MapPreviewer::Instance) {
        for (const OpenDoor_Button* b : mp->listButtonOpenDoor)
            if (b && (b->isUsing || b->IsDeactiveByBomb)) buttons.emplace_back(b->isUsing, b->PosInMap);
        const auto* gc = GameplayController_Zindle::Instance;
        if (gc && !gc->CurrentMapData.listSlideBarPos.empty()) {
            for (const SlideBar* bar : mp->listSlideBar)
                if (bar && bar->isUsing) bars.emplace_back(bar->currentPos, bar->canChangeState);
            for (const SlideBar_Button* btn : mp->listSlideBarBtn)
                if (btn && btn->isUsing) bars.emplace_back(btn->isOn ? 2 : 1, btn->canChangeState);
        }
    }
    listState.emplace_back(data, listSnakePos, std::move(bars), std::move(buttons));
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
