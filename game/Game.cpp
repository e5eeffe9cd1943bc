/*
 * Assembles the whole game as a tree of nodes under the world's root, connects the parts by
 * pointers and callbacks, and then starts them together. A rules-only game stops after the play
 * field and the undo manager; a full one adds stores, flow, sound, camera, effects and screens.
 * Order matters throughout, because some components read others as soon as they are created.
 * LoadLevel then puts a level on the field directly, without the game controller's own set-up.
 */
#include "game/Game.h"

#include "audio/SoundManager.h"
#include "core/LevelMap.h"
#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/SqlitePreferenceStore.h"
#include "flow/Controller.h"
#include "flow/DailyRewardController.h"
#include "flow/GameController.h"
#include "flow/GameDataManger.h"
#include "flow/GamePlayManager.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "flow/SaveProblemNotice.h"
#include "fx/AnimSkeleton.h"
#include "fx/CameraShake.h"
#include "fx/EffectManager.h"
#include "game/LevelCheckSearches.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Portal.h"
#include "gameplay/Zindle_Worm.h"
#include "mechanisms/BoxObject.h"
#include "scene/LevelObjectTemplates.h"
#include "scene/MapPreviewer.h"
#include "scene/SkinArt.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "shop/SkinManager.h"
#include "ui/GameUI.h"
#include "ui/Panel.h"
#include "ui/Screens.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

Game::Game(GameOptions options) {
    // The caller's hook sees the world before anything else touches it, so what it installs is in
    // place for all that follows.
    if (options.prepareWorld) options.prepareWorld(world);
    AttachLevelCheckSearches();
    // The stores the components read at their creation step come first.
    if (!options.assets.empty()) world.GetAssets().SetRoot(options.assets);
    // Without a data folder the world keeps the preferences it already has, and no database is
    // opened.
    if (!options.dataFolder.empty()) {
        world.App().dataFolder = options.dataFolder;
        engine::SqlitePreferenceStore::Options storeOptions;
        storeOptions.readOnly = options.readOnlyStore;
        world.SetPrefs(std::make_unique<engine::SqlitePreferenceStore>(
            engine::SqlitePreferenceStore::FileIn(options.dataFolder), storeOptions));
    }
    Create(options);
    StartUp();
}

Game::~Game() = default;

void Game::Create(const GameOptions& options) {
    engine::Node& root = world.Root();
    // Guards everything that reads the player's settings or only serves the presentation.
    const bool full = !options.rulesOnly;
    if (full) Zindle_Configurable::Load(world.Prefs());
    if (full) world.LoadAccessibility();

    if (full) {
        appController = &root.AddChild("Controller").AddComponent<Controller>();
        prefInfo = &root.AddChild("PrefInfo").AddComponent<PrefInfo>();
        coins = &root.AddChild("CoinManage").AddComponent<CoinManage>();
        skins = &root.AddChild("SkinManager").AddComponent<SkinManager>();
        gameData = &root.AddChild("GameDataManger").AddComponent<GameDataManger>();
    }
    // The level manager holds the level objects; the game controller inits it.
    engine::Node& levelsNode = root.AddChild("LevelManager");
    if (full) {
        levelManager = &levelsNode.AddComponent<LevelManager>();
        gameController = &root.AddChild("GameController").AddComponent<GameController>();
        gameController->levelManager = levelManager;
    }

    // The play field: the controller's node, scaled per level, under the
    // gameplay manager that collects and initialises it.
    engine::Node& gamePlayNode = root.AddChild("GamePlayManager");
    engine::Node& field = gamePlayNode.AddChild("GameplayController");
    controller = &field.AddComponent<GameplayController_Zindle>();

    // Plain pictures until the skins bring theirs: the worm above the level's
    // objects, apples with them, the portal behind.
    auto picture = [](engine::Node& n, engine::Color c, engine::Vec2 size, int order) -> engine::SpriteRenderer& {
        auto& r = n.AddComponent<engine::SpriteRenderer>();
        r.color = c;
        r.size = size;
        r.sortingOrder = order;
        return r;
    };
    constexpr int kWormOrder = 20, kHeadOrder = 40, kAppleOrder = 16, kPortalOrder = 9;

    // The shipped skin art until the skin catalogue says otherwise.
    if (!Zindle_Worm::currentSkin) Zindle_Worm::currentSkin = [] { return SkinArt::Shipped().Worm(0); };

    engine::Node& wormNode = field.AddChild("Worm");
    worm = &wormNode.AddComponent<Zindle_Worm>();
    engine::Node& headNode = wormNode.AddChild("Head");
    picture(headNode, {40, 130, 40, 255}, {1.25f, 1.25f}, kHeadOrder);
    auto& headAnim = headNode.AddComponent<engine::SkeletonAnimation>();
    headAnim.durations = {{"idle", 1.0f}, {"start", 0.5f}, {"blocked", 0.5f}, {"eat", 0.4f},
                          {"open_mouth", 0.5f}, {"die", 0.8f}, {"win", 0.8f}};
    // The head's skeleton wrapper plays the seven animations by index; the rig draws the face.
    auto& skeleton = headNode.AddComponent<AnimSkeleton>();
    // Index i plays the i-th name, so the order of kAnimNames is part of the contract with the
    // head.
    skeleton.listString.assign(std::begin(Zindle_WormHead::kAnimNames), std::end(Zindle_WormHead::kAnimNames));
    skeleton.Init();
    if (full) WormFaceRig::Build(headNode, kHeadOrder);  // the face only shows
    worm->head = &headNode.AddComponent<Zindle_WormHead>();
    // Makes one body piece; the two fake nodes come from the same recipe but stay out of listNode.
    auto segment = [&](const std::string& name) {
        engine::Node& n = wormNode.AddChild(name);
        picture(n, {70, 170, 60, 255}, {0.9f, 0.8f}, kWormOrder);
        auto& node = n.AddComponent<Zindle_WormNode>();
        node.sortingOrder = kWormOrder;
        return &node;
    };
    // At least one segment is made, even for a pool size of 0 or less.
    for (int i = 0; i < std::max(1, options.wormNodePool); ++i) worm->listNode.push_back(segment("Node" + std::to_string(i)));
    worm->headFakeNode = segment("HeadFakeNode");
    worm->nodeFakeNode = segment("NodeFakeNode");
    controller->worm = worm;

    engine::Node& apples = field.AddChild("Apples");
    engine::Node& appleNode = apples.AddChild("Apple");
    picture(appleNode, {220, 40, 40, 255}, {0.7f, 0.7f}, kAppleOrder);
    level_templates::DressApple(appleNode, false);
    auto& apple = appleNode.AddComponent<Zindle_Apple>();
    engine::Node& vipNode = apples.AddChild("AppleVip");
    picture(vipNode, {240, 170, 20, 255}, {0.8f, 0.8f}, kAppleOrder);
    level_templates::DressApple(vipNode, true);
    auto& appleVip = vipNode.AddComponent<Zindle_Apple>();
    // The flag is what tells the two kinds apart; both use the same component and differ otherwise
    // only in looks.
    appleVip.IsVipApple = true;
    controller->listApple.push_back(&apple);
    controller->listAppleVip.push_back(&appleVip);

    engine::Node& portalNode = field.AddChild("Portal");
    picture(portalNode, {150, 60, 200, 255}, {1, 1}, kPortalOrder);
    level_templates::DressPortal(portalNode);
    portal = &portalNode.AddComponent<Zindle_Portal>();
    // Each mask covers the portal from its centre on, on the side the worm goes in.
    auto mask = [&](const char* name, engine::Vec3 at, engine::Vec2 size) {
        engine::Node& m = portalNode.AddChild(name);
        m.SetLocalPosition(at);
        m.AddComponent<engine::SpriteMask>().size = size;
        return &m;
    };
    // Offset and size work together: MaskTop sits at y = 1.25 and is 2.5 high, so it spans 0 to
    // 2.5, and MaskBot mirrors it from -2.5 to 0. Change one number and the other has to follow.
    portal->MaskTop = mask("MaskTop", {0, 1.25f, 0}, {1.2f, 2.5f});
    portal->MaskBot = mask("MaskBot", {0, -1.25f, 0}, {1.2f, 2.5f});
    portal->MaskLeft = mask("MaskLeft", {-1.25f, 0, 0}, {2.5f, 1.2f});
    portal->MaskRight = mask("MaskRight", {1.25f, 0, 0}, {2.5f, 1.2f});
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
    if (!mapPreviewer->currentBlockSkin)
        mapPreviewer->currentBlockSkin = [] {
            // A missing shipped block gives an empty BlockMapData instead of a null dereference.
            const BlockMapData* b = SkinArt::Shipped().Block(0);
            return b ? *b : BlockMapData{};
        };
    if (!mapPreviewer->currentBackgroundSprite)
        mapPreviewer->currentBackgroundSprite = [] { return SkinArt::Shipped().Background(0); };

    levelRoot_ = &levelsNode;

    // Has to come after the worm, apples, portal and previewer, because creating it initialises
    // the controller, which needs them in place.
    gamePlayManager = &gamePlayNode.AddComponent<GamePlayManager>();  // runs controller->Init()
    // The rules need undo but none of the parts below, so sound, camera and screens are not
    // created in this mode.
    if (!full) {
        undo = &root.AddChild("UndoManager").AddComponent<UndoManager>();
        return;
    }

    sound = &root.AddChild("SoundManager").AddComponent<SoundManager>();
    analytics = &root.AddChild("AnalyticsManager").AddComponent<AnalyticsManager>();
    analytics->remoteConfigPath = options.remoteConfig;
    dailyReward = &root.AddChild("DailyRewardController").AddComponent<DailyRewardController>();
    ads = &root.AddChild("MasterControl").AddComponent<MasterControl>();
    undo = &root.AddChild("UndoManager").AddComponent<UndoManager>();
    hint = &root.AddChild("HintManager").AddComponent<HintManager>();
    // The arrow is handed over before Init runs. It sits under the field, so it follows the
    // field's scale for the level.
    hint->hintTransform = &HintManager::CreateArrow(field);
    hint->Init();
    saveNotice = &root.AddChild("SaveProblemNotice").AddComponent<SaveProblemNotice>();

    // The camera rig: the zooms move the rig, the camera sits on it.
    engine::Node& rig = root.AddChild("CameraRig");
    engine::Node& cam = rig.AddChild("Main Camera");
    // Framing: the widest shipped level (fifteen cells) fits a 9:16 portrait screen.
    cam.AddComponent<engine::Camera>().orthographicSize = 14.5f;
    camera = &rig.AddComponent<CameraShake>();
    camera->cams = {&cam};
    // The background is a child of the camera, so it moves along when the rig pans or shakes.
    mapPreviewer->backgroundImage.push_back(&level_templates::MakeBackground(cam));
    effects = &EffectManager::Build(root);
    // Looks both instances up at each blast, so a blast after either is gone just skips that part.
    mapPreviewer->showExploreEffect = [](engine::Vec3 at) {
        if (EffectManager::Instance) EffectManager::Instance->ShowExplore(at);
        // Failures go down and shake: a blast rattles the view.
        if (CameraShake::Instance) CameraShake::Instance->Shake(0.15f, 0.3f);
    };
    // Called by hand for the first picture; later changes arrive through the event that WireSkins
    // subscribes to.
    mapPreviewer->OnBackgroundChanged();
    WireSkins();

    // Every screen and pop-up; the panel manager opens the home screen at start-up.
    panels = &ui::BuildScreens(root);
    // Read only now, since the screens are built by the call above.
    gameUI = GameUI::Instance;
}

// The worm and the scene wear what the skin manager has selected, and redraw
// the moment a selection changes, also in the middle of a level.
void Game::WireSkins() {
    if (!skins) return;
    // The selection is looked up on each call, so the worm gets the current skin without being
    // told its ID. The shipped art steps in when there is no manager, the ID is unknown or the
    // skin has no body sprites.
    Zindle_Worm::currentSkin = [] {
        const SkinData* s = SkinManager::Instance ? SkinManager::Instance->GetSkinData(SkinManager::currentSkinID) : nullptr;
        return s && !s->art.listBodySprite1.empty() ? &s->art : SkinArt::Shipped().Worm(0);
    };
    mapPreviewer->currentBlockSkin = [] {
        const BlockShopData* b = SkinManager::Instance ? SkinManager::Instance->GetBlockData(SkinManager::currentBlockID, true) : nullptr;
        // A block skin without a body picture counts as missing, and the shipped block is used.
        if (b && !b->art.Body(1).empty()) return b->art;
        const BlockMapData* d = SkinArt::Shipped().Block(0);
        return d ? *d : BlockMapData{};
    };
    mapPreviewer->currentBackgroundSprite = [] {
        const BackgroundDataSO* b = SkinManager::Instance ? SkinManager::Instance->GetBackgroundData(SkinManager::currentBackgroundID, true) : nullptr;
        return b && !b->BackgroundSprite.empty() ? b->BackgroundSprite : SkinArt::Shipped().Background(0);
    };
    Zindle_Worm* w = worm;
    MapPreviewer* m = mapPreviewer;
    SkinManager::onSkinChanged += [w] {
        // The new art has to be in place before the sprites are redrawn from it.
        w->SetupSkin();
        w->UpdateSprite();
    };
    SkinManager::onBlockChanged += [m] {
        // Resets first, then dresses the boxes again. Inactive boxes are passed over, as they are
        // not part of the level on show.
        m->ResetBlocksForChangeSkin();
        for (BoxObject* b : m->listBoxObject)
            if (b && b->nodePtr() && b->node().ActiveSelf()) m->SetupSpriteAgain(b);
    };
    SkinManager::onBackgroundChanged += [m] { m->OnBackgroundChanged(); };
}

// Runs the start steps only after the whole tree exists, so a component can rely on the others in
// its Start.
void Game::StartUp() { world.StartPending(); }

LevelCapacities Game::Capacities() const { return mapPreviewer ? mapPreviewer->Capacities() : LevelCapacities{}; }

// Replaces the current level with the given one and returns its map. The reference is good until
// the next call, which destroys that map's node.
ZindleLevelMap& Game::LoadLevel(const LevelFile& level, int number, GameMode mode) {
    if (currentLevel) {
        currentLevel->Deactive();
        currentLevel->node().Destroy();
        currentLevel = nullptr;
    }
    // The number and mode are recorded in both managers because the usual set-up, which would do
    // so, is bypassed. A rules-only game has neither manager.
    if (gameController) {
        gameController->currentLevel = number;
        gameController->currentMode = mode;
    }
    if (levelManager) {
        levelManager->currentLevel = number;
        levelManager->currentMode = int(mode);
    }
    // Prepares the controller for the new number before the new map is created.
    controller->SetupLevel(number);
    engine::Node& node = levelRoot_->AddChild("Level " + std::to_string(number));
    auto& map = node.AddComponent<ZindleLevelMap>();
    // The data has to be in the map before Init, SetUp and Show run, in that order.
    map.mapData = level.mapData;
    map.hintData = level.hintData;
    // Registered before the set-up calls, so code that runs during them already finds the new
    // level here.
    currentLevel = &map;
    map.Init();
    map.SetUp(number);
    map.Show();
    return map;
}
