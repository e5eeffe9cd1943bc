#include "game/Game.h"

#include "audio/SoundManager.h"
#include "core/LevelMap.h"
#include "engine/Components.h"
#include "engine/SqlitePreferenceStore.h"
#include "flow/ChallengeDialogs.h"
#include "flow/Controller.h"
#include "flow/DailyRewardController.h"
#include "flow/GameController.h"
#include "flow/GameDataManger.h"
#include "flow/GamePlayManager.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "fx/CameraShake.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Portal.h"
#include "gameplay/Zindle_Worm.h"
#include "scene/MapPreviewer.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "ui/GameUI.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

Game::Game(GameOptions options) {
    if (options.prepareWorld) options.prepareWorld(world);
    // The stores the components read at their creation step come first.
    if (!options.assets.empty()) world.GetAssets().SetRoot(options.assets);
    if (!options.dataFolder.empty()) {
        world.App().dataFolder = options.dataFolder;
        world.SetPrefs(std::make_unique<engine::SqlitePreferenceStore>(
            engine::SqlitePreferenceStore::FileIn(options.dataFolder)));
    }
    Create(options);
    StartUp();
}

Game::~Game() = default;

void Game::Create(const GameOptions& options) {
    engine::Node& root = world.Root();

    appController = &root.AddChild("Controller").AddComponent<Controller>();
    prefInfo = &root.AddChild("PrefInfo").AddComponent<PrefInfo>();
    gameData = &root.AddChild("GameDataManger").AddComponent<GameDataManger>();
    // The level manager holds the level objects; the game controller inits it.
    engine::Node& levelsNode = root.AddChild("LevelManager");
    levelManager = &levelsNode.AddComponent<LevelManager>();
    gameController = &root.AddChild("GameController").AddComponent<GameController>();
    gameController->levelManager = levelManager;

    // The play field: the controller's node, scaled per level, under the
    // gameplay manager that collects and initialises it.
    engine::Node& gamePlayNode = root.AddChild("GamePlayManager");
    engine::Node& field = gamePlayNode.AddChild("GameplayController");
    controller = &field.AddComponent<GameplayController_Zindle>();

    engine::Node& wormNode = field.AddChild("Worm");
    worm = &wormNode.AddComponent<Zindle_Worm>();
    worm->head = &wormNode.AddChild("Head").AddComponent<Zindle_WormHead>();
    for (int i = 0; i < std::max(1, options.wormNodePool); ++i)
        worm->listNode.push_back(&wormNode.AddChild("Node" + std::to_string(i)).AddComponent<Zindle_WormNode>());
    worm->headFakeNode = &wormNode.AddChild("HeadFakeNode").AddComponent<Zindle_WormNode>();
    worm->nodeFakeNode = &wormNode.AddChild("NodeFakeNode").AddComponent<Zindle_WormNode>();
    controller->worm = worm;

    engine::Node& apples = field.AddChild("Apples");
    auto& apple = apples.AddChild("Apple").AddComponent<Zindle_Apple>();
    auto& appleVip = apples.AddChild("AppleVip").AddComponent<Zindle_Apple>();
    appleVip.IsVipApple = true;
    controller->listApple.push_back(&apple);
    controller->listAppleVip.push_back(&appleVip);

    engine::Node& portalNode = field.AddChild("Portal");
    portal = &portalNode.AddComponent<Zindle_Portal>();
    portal->MaskTop = &portalNode.AddChild("MaskTop");
    portal->MaskBot = &portalNode.AddChild("MaskBot");
    portal->MaskLeft = &portalNode.AddChild("MaskLeft");
    portal->MaskRight = &portalNode.AddChild("MaskRight");
    portal->TurnOffAllMask();
    controller->winPortal = portal;

    controller->Tut1_1 = &field.AddChild("Tut1_1");
    controller->Tut1_2 = &field.AddChild("Tut1_2");
    controller->Tut1_2->AddChild("Hand");
    controller->Tut1_1->SetActive(false);
    controller->Tut1_2->SetActive(false);

    engine::Node& previewer = field.AddChild("MapPreviewer");
    mapPreviewer = &previewer.AddComponent<MapPreviewer>();
    mapPreviewer->destinationObject = &portalNode;

    levelRoot_ = &levelsNode;

    gamePlayManager = &gamePlayNode.AddComponent<GamePlayManager>();  // runs controller->Init()

    sound = &root.AddChild("SoundManager").AddComponent<SoundManager>();
    analytics = &root.AddChild("AnalyticsManager").AddComponent<AnalyticsManager>();
    analytics->remoteConfigPath = options.remoteConfig;
    dailyReward = &root.AddChild("DailyRewardController").AddComponent<DailyRewardController>();
    ads = &root.AddChild("MasterControl").AddComponent<MasterControl>();
    root.AddChild("ChallengeModeCompletedCheckPointUI").AddComponent<ChallengeModeCompletedCheckPointUI>();
    root.AddChild("ChallengeModeUnlockUI").AddComponent<ChallengeModeUnlockUI>();
    undo = &root.AddChild("UndoManager").AddComponent<UndoManager>();
    hint = &root.AddChild("HintManager").AddComponent<HintManager>();
    hint->hintTransform = &HintManager::CreateArrow(field);
    hint->Init();
    gameUI = &root.AddChild("GameUI").AddComponent<GameUI>();

    engine::Node& cam = root.AddChild("Main Camera");
    cam.AddComponent<engine::Camera>();
    camera = &cam.AddComponent<CameraShake>();
}

void Game::StartUp() { world.StartPending(); }

LevelCapacities Game::Capacities() const { return mapPreviewer ? mapPreviewer->Capacities() : LevelCapacities{}; }

ZindleLevelMap& Game::LoadLevel(const LevelFile& level, int number, GameMode mode) {
    if (currentLevel) {
        currentLevel->Deactive();
        currentLevel->node().Destroy();
        currentLevel = nullptr;
    }
    gameController->currentLevel = number;
    gameController->currentMode = mode;
    if (levelManager) {
        levelManager->currentLevel = number;
        levelManager->currentMode = int(mode);
    }
    controller->SetupLevel(number);
    engine::Node& node = levelRoot_->AddChild("Level " + std::to_string(number));
    auto& map = node.AddComponent<ZindleLevelMap>();
    map.mapData = level.mapData;
    map.hintData = level.hintData;
    currentLevel = &map;
    map.Init();
    map.SetUp(number);
    map.Show();
    return map;
}
