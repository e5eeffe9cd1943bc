#pragma once
// Decides which level is played, starts its set-up, receives the outcome of
// play, records progress and the coins earned, shows the win or lose screen
// after a short pause and picks the next level.
#include <functional>

#include "core/GameMode.h"
#include "core/LevelFile.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class LevelManager;

class GameController : public engine::ComponentT<GameController> {
public:
    static GameController* Instance;
    // Level set-ups and replays this run (the advertising rules read it).
    static inline int countGame = 0;
    static constexpr int REFILLTIME = 30;  // minutes per life
    static constexpr int COIN_REWARD_ENDGAME = 30;
    static constexpr int COIN_REWARD_ENDGAME_AGAIN = 5;

    GameController() = default;
    GameController(const GameController& o);
    void Awake() override;
    ~GameController() override;

    LevelManager* levelManager = nullptr;
    int currentLevel = 1;
    GameMode currentMode = GameMode::RoridAdove;
    int currentEarnedCoin = 0;
    int playCount = 0;
    bool isPlaying = false;
    bool isPausing = false;
    bool didRevive = false;
    int loadedLevelCount = 0;
    bool canClickChangePopup = false;
    bool isHintOpenned = false;
    bool isLevelDone = false;
    bool isFirstTimePassLevel = false;
    float timeWaitShowWin = 0.5f;  // the scene's "timeWaitShowWin" replaces it
    // A death stays on the screen long enough to see what happened (the dizzy
    // face, the fall) before the lose screen covers it.
    float timeWaitShowLose = 1.4f;

    void Init();
    void SetUp(int level, GameMode mode, bool showFakeLoading = false);
    // Plays a level from outside the campaign as a guest: no progress, coins
    // or unlocks are stored. `onEnd(won)` runs after the usual pause; without
    // it a win goes home and a loss plays the level again. `onLeave`, when
    // given, is where the HUD's home button leads instead of home (the
    // editor's test play goes back to editing).
    void PlayGuest(const LevelFile& level, std::function<void(bool won)> onEnd = {},
                   std::function<void()> onLeave = {});
    bool IsGuestLevel() const;
    // Leaves a guest level that has somewhere of its own to go back to: true
    // when it did (the caller then does not go home).
    bool LeaveGuest();
    void PlayHome();
    void SetUpPlayChallenge();
    void FinishLevel();
    // Stores the win (level passed, next level opened, unlocked count, coins,
    // hint bar) in one transaction, once per set-up: called the moment the
    // worm reaches the exit, before the win sequence, and by FinishLevel.
    void RecordWin();
    bool WinRecorded() const { return winRecorded_; }
    void GameOver();
    void NextLevel();
    void Replay();
    void SkipLevel();
    void QuickSkip();
    void SetupHome();
    void Clear();
    void OpenHint() { isHintOpenned = true; }
    void DoneLevel();
    void StopShowWinToPlayChallenge();
    void Revive();
    void PauseGame();
    void ContinueGame();
    void EndGame();
    void ReloadLevel();
    void CheckHeart();
    int RandomLevelIndex();
    void CheckRandom();

    // The routines no screen starts yet.
    engine::Routine HomeSetUpIE();
    engine::Routine RateWaitIE();

    // True while a level set-up is still under way.
    bool IsSettingUp() const { return settingUp_; }

    // Kept for the rules' tests: how often each outcome was reported.
    int finishCalls = 0;
    int gameOverCalls = 0;

private:
    LevelManager* Levels() const;
    void PlayPlain(GameMode mode);
    engine::Routine PrepareLevel(int level, GameMode mode);
    engine::Routine ReplayIE();
    engine::Routine WinIE();
    engine::Routine LoseIE();
    void LevelFailedToLoad(int level, GameMode mode);
    bool settingUp_ = false;
    std::function<void(bool)> guestEnd_;
    std::function<void()> guestLeave_;
    engine::Routine GuestEndIE(bool won);
    bool unlockedChallengeBlock_ = false;
    // Counts level set-ups and replays: a win or loss sequence still waiting
    // when the player has already started another attempt must not end it.
    int attempt_ = 0;
    // Between leaving a level and the next one being set up, the old level's
    // routines may still end it: a loss or a win then is not this level's.
    bool leaving_ = false;
    bool winRecorded_ = false;
    int recordedCoins_ = 0;
};
