/*
 * Hooks a bounded undo history into PlayHost, whose callbacks record a state or clear the list.
 * States enter and leave at the back, so a full list loses its oldest.
 */
#include "undo_hint/UndoManager.h"

#include "engine/Log.h"
#include "gameplay/PlayHost.h"
#include "undo_hint/HintManager.h"

UndoManager* UndoManager::Instance = nullptr;

void UndoManager::Awake() {
    if (Instance) return;
    Instance = this;
    PlayHost& host = PlayHost::Get();
    host.undoClear = [this] { Clear(); };
    host.undoRecord = [this](rules::RuleState&& state) { RecordState(std::move(state)); };
}
UndoManager::~UndoManager() {
    // A duplicate that Awake turned away must not unhook the active instance's callbacks.
    if (Instance != this) return;
    Instance = nullptr;
    PlayHost& host = PlayHost::Get();
    host.undoClear = nullptr;
    host.undoRecord = nullptr;
}

void UndoManager::RecordState(const rules::RuleState& state) {
    rules::RuleState copy = state;
    RecordState(std::move(copy));
}

void UndoManager::RecordState(rules::RuleState&& state) {
    if (listState.size() >= kMaxStates) {
        // Moved out before the pop destroys it; with 16 held, the count stays 16.
        UndoState recycled = std::move(listState.front());
        while (listState.size() >= kMaxStates) listState.pop_front();
        listState.push_back(std::move(recycled));
    } else {
        listState.emplace_back();
    }
    UndoState& s = listState.back();
    // Swapping hands the caller the recycled buffers, or a default state while the list is still
    // growing.
    std::swap(s.state, state);
    s.recordedSteps = -1;
    // 0 means a recording with no steps yet, unlike -1.
    if (const HintManager* hint = HintManager::Instance; hint && hint->isRecording)
        s.recordedSteps = int(hint->currentHintData.allStep.size());
    if (engine::DebugLogOn()) engine::Log("UNDO: RECORD " + std::to_string(listState.size()));
}

UndoState UndoManager::GetLastState() {
    if (listState.empty()) return {};
    UndoState s = std::move(listState.back());
    listState.pop_back();
    return s;
}

const UndoState& UndoManager::GetAlmostLastStateNotRemove() const {
    // Static, so the returned reference outlives the call.
    static const UndoState none;
    if (listState.size() < 2) return none;
    return listState[listState.size() - 2];
}
