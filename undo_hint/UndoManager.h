#pragma once
// Recorded level states for taking moves back, newest last, at most 16.
// A state is taken before every accepted move: the grid as text, the worm's
// cells, the slide bars and their buttons, and which door buttons still exist.
#include <deque>
#include <string>
#include <vector>

#include "core/MapData.h"
#include "engine/Math.h"
#include "engine/Node.h"

// A slide bar's position (1 or 2), or a slide-bar button's switch (2 on, 1 off).
struct SlideBarData {
    int currentPos = 1;
    bool canChangeState = true;
    SlideBarData() = default;
    SlideBarData(int pos, bool state) : currentPos(pos), canChangeState(state) {}
    bool operator==(const SlideBarData&) const = default;
};

// Whether a door button is still in use (false: a blast destroyed it), found
// again by its cell.
struct ButtonOpenDoorData {
    bool activeState = false;
    engine::Vec2Int pos{0, 0};
    ButtonOpenDoorData() = default;
    ButtonOpenDoorData(bool state, engine::Vec2Int p) : activeState(state), pos(p) {}
    bool operator==(const ButtonOpenDoorData&) const = default;
};

struct UndoState {
    std::vector<engine::Vec2Int> listSnake;         // head first
    std::vector<SlideBarData> listSlideBarData;     // the bars in use, then the bar buttons in use
    std::vector<ButtonOpenDoorData> listOpenDoorData;
    std::string mapState;                           // every cell in index order
    // Steps the hint recording held when this state was taken (-1: none ran),
    // so an undone move leaves the recorded solution too.
    int recordedSteps = -1;

    UndoState() = default;
    UndoState(std::string state, std::vector<engine::Vec2Int> listPos, std::vector<SlideBarData> _listSlideBarData = {},
              std::vector<ButtonOpenDoorData> _buttonOpenDoorData = {})
        : listSnake(std::move(listPos)),
          listSlideBarData(std::move(_listSlideBarData)),
          listOpenDoorData(std::move(_buttonOpenDoorData)),
          mapState(std::move(state)) {}
    // No earlier state: what GetAlmostLastStateNotRemove gives with fewer than two.
    bool Empty() const { return listSnake.empty() && mapState.empty(); }
};

class UndoManager : public engine::ComponentT<UndoManager> {
public:
    static UndoManager* Instance;
    static constexpr size_t kMaxStates = 16;
    void Awake() override;
    ~UndoManager() override;

    std::deque<UndoState> listState;  // oldest first

    // Pushes the grid text and the worm's cells with the scene's current bars,
    // bar buttons and door buttons.
    void RecordState(const std::string& data, const std::vector<engine::Vec2Int>& listSnakePos);
    // The same from the grid itself; the oldest state's storage is reused
    // once the stack is full, so a move allocates nothing.
    void RecordState(const MapData& grid, const std::vector<engine::Vec2Int>& listSnakePos);
    bool CanUndo() const { return !listState.empty(); }
    // Removes and returns the newest state; callers check CanUndo first (an
    // empty state comes back otherwise).
    UndoState GetLastState();
    // The state before the newest one, both left in place; empty with fewer than two.
    UndoState GetAlmostLastStateNotRemove() const;
    void Clear() { listState.clear(); }

private:
    // Takes a slot for a new newest state (the oldest one's, when full).
    UndoState& NewSlot();
    void FillObjects(UndoState& s) const;
};
