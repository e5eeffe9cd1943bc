#include "undo_hint/UndoManager.h"

#include "engine/Log.h"

UndoManager* UndoManager::Instance = nullptr;

void UndoManager::Awake() {
    if (!Instance) Instance = this;
}
UndoManager::~UndoManager() {
    if (Instance == this) Instance = nullptr;
}

void UndoManager::RecordState(const std::string& data, const std::vector<engine::Vec2Int>& listSnakePos) {
    listState.push_back({listSnakePos, data});
    while (listState.size() > kMaxStates) listState.pop_front();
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
