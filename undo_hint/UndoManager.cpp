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

UndoState& UndoManager::NewSlot() {
    if (listState.size() >= kMaxStates) {
        UndoState recycled = std::move(listState.front());
        while (listState.size() >= kMaxStates) listState.pop_front();
        listState.push_back(std::move(recycled));
    } else {
        listState.emplace_back();
    }
    return listState.back();
}

void UndoManager::FillObjects(UndoState& s) const {
    s.listOpenDoorData.clear();
    s.listSlideBarData.clear();
    s.recordedSteps = -1;
    if (const MapPreviewer* mp = MapPreviewer::Instance) {
        // Destroyed buttons are kept too, so an undo can bring them back.
        for (const OpenDoor_Button* b : mp->listButtonOpenDoor)
            if (b && (b->isUsing || b->IsDeactiveByBomb)) s.listOpenDoorData.emplace_back(b->isUsing, b->PosInMap);
        const auto* gc = GameplayController_Zindle::Instance;
        if (gc && !gc->CurrentMapData.listSlideBarPos.empty()) {
            for (const SlideBar* bar : mp->listSlideBar)
                if (bar && bar->isUsing) s.listSlideBarData.emplace_back(bar->currentPos, bar->canChangeState);
            for (const SlideBar_Button* b : mp->listSlideBarBtn)
                if (b && b->isUsing) s.listSlideBarData.emplace_back(b->isOn ? 2 : 1, b->canChangeState);
        }
    }
    if (const HintManager* hint = HintManager::Instance; hint && hint->isRecording)
        s.recordedSteps = int(hint->currentHintData.allStep.size());
    if (engine::DebugLogOn()) engine::Log("UNDO: RECORD " + std::to_string(listState.size()));
}

void UndoManager::RecordState(const std::string& data, const std::vector<engine::Vec2Int>& listSnakePos) {
    UndoState& s = NewSlot();
    s.mapState = data;
    s.listSnake = listSnakePos;
    FillObjects(s);
}

#if defined(__GNUC__) && !defined(__clang__)
// One narrowing copy per move of every cell: worth vectorising.
__attribute__((optimize("tree-vectorize")))
#endif
void UndoManager::RecordState(const MapData& grid, const std::vector<engine::Vec2Int>& listSnakePos) {
    UndoState& s = NewSlot();
    // Cell codes are all ASCII: one byte per cell, as GetStringData writes them.
    const size_t n = grid.Data.size();
    s.mapState.resize(n);
    const char16_t* __restrict src = grid.Data.data();
    char* __restrict dst = s.mapState.data();
    for (size_t i = 0; i < n; ++i) dst[i] = char(src[i]);
    s.listSnake.assign(listSnakePos.begin(), listSnakePos.end());
    FillObjects(s);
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
