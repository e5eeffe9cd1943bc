#pragma once
// What the game flow drives a gameplay controller through, whatever its kind.
#include "engine/Node.h"

class GameplayControllerAbstract : public engine::ComponentT<GameplayControllerAbstract> {
public:
    int _currentLevel = 0;
    int modeLog = 0;
    bool _showBaner = false;
    int CurrentLevel() const { return _currentLevel; }
    bool canShowBanner() const { return _showBaner; }

    virtual void Init() {}
    virtual void SetupLevel(int level) { _currentLevel = level; }
    virtual void OnPlay() {}
    virtual void Replay() {}
    // Reports a won level to the game flow.
    virtual void Win();
    // Reports a lost level; the flow acts on the first report only.
    virtual void Lose();
    virtual void OnBackHome() {}
    virtual void Revive() {}
    virtual void OnPaused() {}
    virtual void OnUnPaused() {}

    // What this attempt has reported so far (tools and tests read it).
    bool reportedWin = false;
    bool reportedLose = false;
};
