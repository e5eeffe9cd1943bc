#pragma once
// A whole game scene in one object (one at a time: the managers are
// singletons). Every component is created in the
// scene's creation order, then started. Tests make a fresh one in a line:
//     Game game;  game.LoadLevel(level);
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/GameMode.h"
#include "core/LevelFile.h"
#include "engine/World.h"

class GameController;
class Controller;
class LevelManager;
class GamePlayManager;
class PrefInfo;
class CoinManage;
class SkinManager;
class GameDataManger;
class DailyRewardController;
class MasterControl;
class GameplayController_Zindle;
class Zindle_Worm;
class Zindle_Portal;
class MapPreviewer;
class SoundManager;
class AnalyticsManager;
class UndoManager;
class HintManager;
class GameUI;
class SaveProblemNotice;
class CameraShake;
class EffectManager;
class ZindleLevelMap;
class PanelManager;

struct GameOptions {
    int wormNodePool = 8;  // segment pictures made up front; the pool grows
    std::filesystem::path assets;      // assets folder; empty: none (tests load levels themselves)
    std::filesystem::path dataFolder;  // the player's data folder; empty: in-memory preferences
    std::filesystem::path remoteConfig;  // remote settings file; empty: <dataFolder>/remote_config.json
    // Open the store in the data folder for reading only, as a read-only
    // folder would have it (nothing of the run is saved, and the game says so).
    bool readOnlyStore = false;
    // Runs on the fresh world before any component exists (the window's back
    // end attaches its platform, audio and drawing here).
    std::function<void(engine::World&)> prepareWorld;
    // Only the play rules: the controller, the worm, apples, portal, level
    // builder and undo stack, without game flow, store, sound, analytics,
    // hints, HUD or camera. The solver plays in such a scene, so a win or a
    // loss there reaches nobody.
    bool rulesOnly = false;
};

class Game {
public:
    explicit Game(GameOptions options = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::World world;

    // Components, as created.
    Controller* appController = nullptr;
    LevelManager* levelManager = nullptr;
    GameController* gameController = nullptr;
    GamePlayManager* gamePlayManager = nullptr;
    PrefInfo* prefInfo = nullptr;
    CoinManage* coins = nullptr;
    SkinManager* skins = nullptr;
    GameDataManger* gameData = nullptr;
    DailyRewardController* dailyReward = nullptr;
    MasterControl* ads = nullptr;
    GameplayController_Zindle* controller = nullptr;
    Zindle_Worm* worm = nullptr;
    Zindle_Portal* portal = nullptr;
    MapPreviewer* mapPreviewer = nullptr;
    SoundManager* sound = nullptr;
    AnalyticsManager* analytics = nullptr;
    UndoManager* undo = nullptr;
    HintManager* hint = nullptr;
    GameUI* gameUI = nullptr;
    SaveProblemNotice* saveNotice = nullptr;
    CameraShake* camera = nullptr;
    EffectManager* effects = nullptr;
    PanelManager* panels = nullptr;  // every screen and pop-up (ui/Screens.h)

    // What the scene can show, for reading level files.
    LevelCapacities Capacities() const;

    // Instantiates the level as the game flow does ("Level N"; Init, SetUp,
    // Show) and so starts it. The previous level object is removed.
    ZindleLevelMap& LoadLevel(const LevelFile& level, int number = 1, GameMode mode = GameMode::RoridAdove);
    ZindleLevelMap* currentLevel = nullptr;

private:
    // Every component, in the scene's creation order.
    void Create(const GameOptions& options);
    // Then the start-up steps.
    void StartUp();
    void WireSkins();
    engine::Node* levelRoot_ = nullptr;
};
