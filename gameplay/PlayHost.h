#pragma once
// What the play asks of the game flow, the HUD and analytics above it. Each
// attaches here while its one instance runs and detaches when it goes;
// gameplay never includes them. Unattached (rules-only scenes, tests), a
// question answers "none" and a notice is skipped.
#include <functional>
#include <string>

#include "core/GameMode.h"
#include "engine/Math.h"
#include "rules/Rules.h"

struct PlayHost {
    // The game flow (GameController).
    std::function<int()> currentLevel;
    std::function<GameMode()> currentMode;
    std::function<bool()> isHintOpened;
    std::function<void()> finishLevel;
    std::function<void()> gameOver;
    std::function<void()> recordWin;
    std::function<void()> doneLevel;
    std::function<void()> openHint;
    // The level store (LevelManager).
    std::function<int(GameMode)> maxLevelCanPlay;
    std::function<int()> storeCurrentLevel;
    // The in-game HUD (GameUI).
    std::function<void()> hudSetupNewLevel;
    std::function<void()> hudCheckButtons;
    std::function<void(int)> hudLockButtonForHint;
    // Undo (UndoManager) and hints (HintManager).
    std::function<void()> undoClear;
    std::function<void(rules::RuleState&&)> undoRecord;  // takes the state's storage
    std::function<void()> hintClear;
    std::function<void(engine::Vec2Int, int)> hintStep;  // the move being made: its cell and direction number
    std::function<void()> hintShow;
    std::function<void()> hintSave;
    // Analytics (AnalyticsManager).
    std::function<void(const std::string&)> logEvent;

    bool HasFlow() const { return bool(currentLevel); }
    int CurrentLevel() const { return currentLevel ? currentLevel() : 0; }
    GameMode CurrentMode() const { return currentMode ? currentMode() : GameMode::RoridAdove; }
    bool IsHintOpened() const { return isHintOpened && isHintOpened(); }
    void FinishLevel() const { if (finishLevel) finishLevel(); }
    void GameOver() const { if (gameOver) gameOver(); }
    void RecordWin() const { if (recordWin) recordWin(); }
    void DoneLevel() const { if (doneLevel) doneLevel(); }
    void OpenHint() const { if (openHint) openHint(); }

    bool HasLevelStore() const { return bool(maxLevelCanPlay); }
    int MaxLevelCanPlay(GameMode mode) const { return maxLevelCanPlay ? maxLevelCanPlay(mode) : 0; }
    int StoreCurrentLevel() const { return storeCurrentLevel ? storeCurrentLevel() : 0; }

    bool HasHud() const { return bool(hudCheckButtons); }
    void HudSetupNewLevel() const { if (hudSetupNewLevel) hudSetupNewLevel(); }
    void HudCheckButtons() const { if (hudCheckButtons) hudCheckButtons(); }
    void HudLockButtonForHint(int direction) const { if (hudLockButtonForHint) hudLockButtonForHint(direction); }

    void UndoClear() const { if (undoClear) undoClear(); }
    void UndoRecord(rules::RuleState&& state) const { if (undoRecord) undoRecord(std::move(state)); }
    void HintClear() const { if (hintClear) hintClear(); }
    void HintStep(engine::Vec2Int cell, int direction) const { if (hintStep) hintStep(cell, direction); }
    void HintShow() const { if (hintShow) hintShow(); }
    void HintSave() const { if (hintSave) hintSave(); }

    void LogEvent(const std::string& name) const { if (logEvent) logEvent(name); }

    static PlayHost& Get();
};
