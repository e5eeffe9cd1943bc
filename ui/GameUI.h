#pragma once
// The in-game HUD as the rules see it: button refreshes and the move buttons'
// press protocol.
#include "engine/Node.h"

class GameUI : public engine::ComponentT<GameUI> {
public:
    static GameUI* Instance;
    void Awake() override;
    ~GameUI() override;

    void SetupNewLevel() { ++setupCalls; lockedDirection = 0; }
    void CheckButtonAvailable() { ++checkCalls; }
    // Every button locked but the move button of `direction` (1 up, 2 down, 3 left, 4 right).
    void LockButtonForHint(int direction) { lockedDirection = direction; }

    // On-screen move buttons (1 up, 2 down, 3 left, 4 right).
    void OnMoveButtonDown(int direction);
    void OnMoveButtonUp(int direction);

    int setupCalls = 0;
    int checkCalls = 0;
    int lockedDirection = 0;
};
