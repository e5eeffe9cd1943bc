#pragma once
// The application controller: first-start bookkeeping and the milestone table
// that opens the challenge levels block by block.
#include "core/GameMode.h"
#include "engine/Node.h"

class Controller : public engine::ComponentT<Controller> {
public:
    static Controller* Instance;
    Controller() = default;
    // The scene's switches, known before the creation step runs.
    Controller(bool test, bool noAds) : isTest(test), isNoAds(noAds) {}
    void Awake() override;
    void Start() override;
    ~Controller() override;

    bool isTest = false;   // developer switch
    bool isNoAds = false;  // every start switches advertisements off

    // Row 0: the normal level whose first pass unlocks block k; row 1: the
    // highest challenge level of block k. 1000 lies beyond every level.
    static constexpr int kColumns = 23;
    static constexpr int levelChallengeUnlock[2][kColumns] = {
        {10, 30, 50, 70, 90, 110, 130, 150, 170, 190, 210, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
         1000, 1000, 1000},
        {6, 12, 18, 24, 30, 36, 42, 48, 54, 54, 54, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
         1000, 1000}};

    static int GetMaxLevel();
    static int GetMaxIndex();
    static int GetNextMileStone();
    static int GetNextMileStone(int levelIndex);
    static int IsAtUnlockLevel(int currentLevel);
    static int GetUnlockLevel(int currentLevel);
    static void UnlockLevelChallenge(int index, GameMode mode);
    static void UnlockLevelChallenge();
    static void CheckModeChallengeOldPlayer();
    static int GetDayTrack();

    void SetUp() {}
    void SetUpHome();
    void PlayFromSelectLevel(int level, GameMode gamemode, bool isDelay);
    void SetDarkMode(bool isDarkMode);
};
