#pragma once
// The states before the last accepted moves, newest last, at most 16. Each
// is the whole rule state of the level (grid, worm, objects, doors, beams,
// slide bars, buttons, teleport memory), so taking a move back is writing
// one state back.
#include <deque>

#include "engine/Node.h"
#include "rules/Rules.h"

struct UndoState {
    rules::RuleState state;
    // Steps the hint recording held when this state was taken (-1: none ran),
    // so an undone move leaves the recorded solution too.
    int recordedSteps = -1;

    // No earlier state: what GetAlmostLastStateNotRemove gives with fewer than two.
    bool Empty() const { return state.grid.empty() && state.worm.empty(); }
};

class UndoManager : public engine::ComponentT<UndoManager> {
public:
    static UndoManager* Instance;
    static constexpr size_t kMaxStates = 16;
    void Awake() override;
    ~UndoManager() override;

    std::deque<UndoState> listState;  // oldest first

    // Pushes a copy of `state`; the oldest entry's storage is reused once the
    // list is full, so a move allocates nothing.
    void RecordState(const rules::RuleState& state);
    // The same without the copy: takes `state`'s storage, leaving it with the
    // recycled entry's (what a move records is its own scratch).
    void RecordState(rules::RuleState&& state);
    bool CanUndo() const { return !listState.empty(); }
    // Removes and returns the newest state; callers check CanUndo first (an
    // empty state comes back otherwise).
    UndoState GetLastState();
    // The state before the newest one, both left in place; empty with fewer than two.
    const UndoState& GetAlmostLastStateNotRemove() const;
    void Clear() { listState.clear(); }
};
