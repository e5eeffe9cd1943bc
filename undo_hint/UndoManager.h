#pragma once
// Recorded level states for taking moves back, newest last, at most 16.
#include <deque>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

struct UndoState {
    std::vector<engine::Vec2Int> listSnake;
    std::string mapState;
    bool Empty() const { return listSnake.empty() && mapState.empty(); }
};

class UndoManager : public engine::ComponentT<UndoManager> {
public:
    static UndoManager* Instance;
    static constexpr size_t kMaxStates = 16;
    void Awake() override;
    ~UndoManager() override;

    std::deque<UndoState> listState;

    void RecordState(const std::string& data, const std::vector<engine::Vec2Int>& listSnakePos);
    bool CanUndo() const { return !listState.empty(); }
    // Removes and returns the newest state; callers check CanUndo first.
    UndoState GetLastState();
    // The state before the newest one, both left in place; empty with fewer than two.
    UndoState GetAlmostLastStateNotRemove() const;
    void Clear() { listState.clear(); }
};
