#pragma once
// Knows how many levels each mode has, finds the level asset of a mode and
// number, instantiates it and hands it to the play rules.
#include <array>
#include <string>
#include <vector>

#include <optional>

#include "core/GameMode.h"
#include "core/LevelFile.h"
#include "engine/Components.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class LevelMap;

class LevelManager : public engine::ComponentT<LevelManager> {
public:
    static LevelManager* Instance;
    static constexpr const char* LVTEXT = "LEVEL ";

    LevelManager() = default;
    // Level counts known before the creation step (tests, tools).
    explicit LevelManager(std::vector<int> totals) : totalLevels(std::move(totals)), totalsFromScene(false) {}
    void Awake() override;
    void Start() override;
    ~LevelManager() override;

    LevelMap* selectedLevelMap = nullptr;
    int currentLevel = 0;
    int currentMode = 0;
    std::vector<engine::Label*> levelText;
    engine::Node* challengeModeLevelText = nullptr;
    // Level count by mode number; the scene's "totalLevels" replaces it.
    std::vector<int> totalLevels{275, 70, 70, 60, 60};
    bool totalsFromScene = true;
    bool isInit = false;
    bool isRandom = false;
    engine::Vec2 rectPosNormal{0, -37};
    engine::Vec2 rectPosChallenge{0, -5};

    void Init();
    int GetTotalLevel(GameMode mode) const;
    int GetMaxLevelCanPlay(GameMode mode) const;
    void CheckRandom(GameMode mode);
    // Asynchronous: resumes on the main loop. `lastSetUpFailed` tells whether
    // the level could be read.
    engine::Routine SetUp(int level, GameMode mode);
    void SetUpLevelText();
    void DestroyCurrentLevel();
    bool lastSetUpFailed = false;
    std::string lastError;
    // A level from outside the campaign (a level code, the editor), set up
    // as level number kGuestLevel.
    static constexpr int kGuestLevel = 0;
    std::optional<LevelFile> guestLevel;
    std::string guestTitle;  // the play screen's title for it (a file's name); empty: "GUEST LEVEL"

    // The asset name of a level: "RoridAdove/Easy/Level 12.json", "Challenge/Level 5.json".
    static std::string LevelAssetName(int level, GameMode mode);

private:
    engine::Node* currentLevelNode_ = nullptr;
};
