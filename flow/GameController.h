#pragma once
// Which level is played and what follows its end. Only what the rules call
// is here yet; the flow fills in the rest.
#include "core/GameMode.h"
#include "engine/Node.h"

class GameController : public engine::ComponentT<GameController> {
public:
    static GameController* Instance;
    void Awake() override;
    ~GameController() override;

    void FinishLevel();
    void GameOver();
    void SetUp(int level, GameMode mode, bool showFakeLoading = false);
    void Clear();
    void DoneLevel() { isLevelDone = true; }
    void OpenHint() { isHintOpenned = true; }

    int currentLevel = 1;
    GameMode currentMode = GameMode::RoridAdove;
    int currentEarnedCoin = 0;
    bool isLevelDone = false;
    bool isHintOpenned = false;
    int finishCalls = 0;
    int gameOverCalls = 0;
};
