#pragma once
// Recorded level states for taking moves back, oldest first, at most 16:
// the grid as text, the worm's cells, the slide bars and their buttons, and
// which door buttons still exist.
#include <deque>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

struct SlideBarData {
    int currentPos = 1;  // a bar's position (1 or 2); a button: 2 when on, 1 when off
    bool canChangeState = true;
    SlideBarData() = default;
    SlideBarData(int pos, bool state) : currentPos(pos), canChangeState(state) {}
};

struct ButtonOpenDoorData {
    bool activeState = false;  // false: destroyed by a blast
    engine::Vec2Int pos;
    ButtonOpenDoorData() = default;
    ButtonOpenDoorData(bool state, engine::Vec2Int p) : activeState(state), pos(p) {}
};

struct UndoState {
    std::vector<engine::Vec2Int> listSnake;
    std::vector<SlideBarData> listSlideBarData;
    std::vector<ButtonOpenDoorData> listOpenDoorData;
    std::string mapState;
    UndoState() = default;
    UndoState(std::string state, std::vector<engine::Vec2Int> listPos, std::vector<SlideBarData> bars,
              std::vector<ButtonOpenDoorData> buttons)
        : listSnake(std::move(listPos)), listSlideBarData(std::move(bars)), listOpenDoorData(std::move(buttons)),
          mapState(std::move(state)) {}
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
