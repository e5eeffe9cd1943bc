// wriggle [--level FILE [--play]] [--screenshot OUT.png [--frames N] [--moves UDLRZH]] [--assets DIR]
//         [--data-dir DIR] [--font FILE] [--remote-config FILE] [--size WxH] [--script FILE] [--test-store]
// The game in a window. With --level it shows that level file as coloured
// cells under its name (a quick look at a level while designing it), or with
// --play plays it. --script runs a UI script (app/ScriptRunner.h) off-screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/ColourVision.h"
#include "app/Commands.h"
#include "app/ScriptRunner.h"
#include "core/LevelCode.h"
#include "core/LevelFile.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "engine/Captions.h"
#include "engine/Components.h"
#include "engine/Desktop.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/sdl/SdlBackend.h"
#include "game/Game.h"
#include "game/PlayableLevel.h"
#include "services/ads/Purchases.h"
#include "shop/SkinManager.h"
#include "flow/Controller.h"
#include "ui/FocusNavigator.h"
#include "ui/HomeUI.h"
#include "ui/MessageUI.h"
#include "ui/MyLevelsUI.h"
#include "ui/Panel.h"
#include "gameplay/GameplayController_Zindle.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
struct GameArgs {
    std::string moves;  // key presses for a screenshot run: U D L R, Z undo, H hint
    bool play = false;  // play the --level file instead of looking at it
    fs::path level, screenshot, assets, dataDir, font, remoteConfig, script;
    std::string open;  // a level code to play as a guest level
    int frames = -1;
    int width = 540, height = 960;  // the window
    std::string vision;             // a colour-vision simulation of the screenshot
    std::string language;           // shown for this run only (not stored)
    bool largeText = false, reduceMotion = false;
};

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "wriggle: %s\n", why);
    std::fprintf(stderr,
                 "usage: wriggle [--level FILE [--play] | --open CODE] [--screenshot OUT.png [--frames N] [--moves UDLRZH...]] [--assets DIR]\n"
                 "               [--data-dir DIR] [--font FILE] [--remote-config FILE] [--size WxH]\n"
                 "               [--vision deutan|protan|grey] [--language CODE] [--large-text] [--reduce-motion]\n"
                 "       wriggle --script FILE [--data-dir DIR] [--size WxH] [--test-store]\n"
                 "       wriggle play ...    wriggle prefs ...\n");
    return 2;
}

// One colour per family of cell codes; nothing for an empty cell.
std::optional<Color> CellColor(char16_t c) {
    using Z = ZindleData;
    if (c == Z::VAL_FREE) return std::nullopt;
    if (c == Z::VAL_BLOCK) return Color{121, 85, 61, 255};
    if (c == Z::VAL_SNAKEHEAD) return Color{46, 160, 67, 255};
    if (c == Z::VAL_SNAKE) return Color{120, 210, 90, 255};
    if (c == Z::VAL_APPLE) return Color{222, 45, 45, 255};
    if (c == Z::VAL_APPLEVIP) return Color{255, 196, 0, 255};
    if (c == Z::VAL_DESTINATION) return Color{160, 80, 220, 255};
    if (c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC) return Color{140, 140, 150, 255};
    if (c == Z::VAL_TOXIC) return Color{150, 230, 30, 255};
    if (c == Z::VAL_LASERBLOCK) return Color{255, 120, 120, 255};
    if (c == Z::VAL_BLOCK_DOOR) return Color{70, 90, 140, 255};
    if (c == Z::VAL_SPIDER_NET) return Color{225, 225, 235, 255};
    if (c == Z::VAL_BOMB) return Color{35, 35, 35, 255};
    if (c == Z::VAL_BOMB_REMOTE) return Color{170, 30, 60, 255};
    if (Z::Matches(Z::VALS_SPIKE, c)) return Color{200, 205, 215, 255};
    if (Z::Matches(Z::VALS_LASER, c)) return Color{255, 70, 20, 255};
    if (Z::Matches(Z::VALS_TELEPORT, c)) return Color{40, 210, 230, 255};
    if (Z::Matches(Z::VALS_TELEPORT1, c)) return Color{50, 110, 240, 255};
    if (Z::Matches(Z::VALS_BUTTON1, c)) return Color{255, 140, 0, 255};
    if (Z::Matches(Z::VALS_BUTTON2, c)) return Color{240, 220, 60, 255};
    if (Z::Matches(Z::VALS_DOOR1, c)) return Color{90, 120, 190, 255};
    return Color{255, 0, 255, 255};  // unknown code: impossible to miss
}

// Up, down, left, right (0..3) for a four-way code; -1 for any other.
int FourWayDirection(char16_t c) {
    using Z = ZindleData;
    for (std::u16string_view field : {Z::VALS_SPIKE, Z::VALS_LASER, Z::VALS_TELEPORT, Z::VALS_TELEPORT1,
                                      Z::VALS_BUTTON1, Z::VALS_BUTTON2, Z::VALS_DOOR1})
        if (int d = Z::DirectionIndex(field, c); d >= 0) return d;
    return -1;
}

void BuildLevelView(World& world, const MapData& map, const std::string& name) {
    Node& camNode = world.Root().AddChild("Main Camera");
    auto& cam = camNode.AddComponent<Camera>();
    cam.background = {24, 28, 38, 255};
    // Cell (x, y) sits at world (x, SizeY - y); frame the grid with room for the title.
    const float aspect = 540.f / 960.f, margin = 0.75f, title = 2.5f;
    float halfH = std::max((map.SizeY + 2 * margin + title) / 2, (map.SizeX + 2 * margin) / 2 / aspect);
    cam.orthographicSize = halfH;
    camNode.transform.localPosition = {(map.SizeX - 1) / 2.f, (map.SizeY + 1) / 2.f + title / 2, -10};

    Node& field = world.Root().AddChild("Level");
    Node& back = field.AddChild("Backdrop");
    back.transform.localPosition = {(map.SizeX - 1) / 2.f, (map.SizeY + 1) / 2.f, 0};
    auto& backSprite = back.AddComponent<SpriteRenderer>();
    backSprite.size = {float(map.SizeX), float(map.SizeY)};
    backSprite.color = {38, 44, 60, 255};
    backSprite.sortingOrder = -10;
    for (int y = 0; y < map.SizeY; ++y)
        for (int x = 0; x < map.SizeX; ++x) {
            auto color = CellColor(map.Get(x, y));
            if (!color) continue;
            Node& cell = field.AddChild("Cell");
            cell.transform.localPosition = {float(x), float(map.SizeY - y), 0};
            auto& sr = cell.AddComponent<SpriteRenderer>();
            sr.size = {0.92f, 0.92f};
            sr.color = *color;
            // Four-way codes show their direction as a light tab on that side.
            int dir = FourWayDirection(map.Get(x, y));
            if (dir >= 0) {
                static const Vec3 offset[4] = {{0, 0.34f, 0}, {0, -0.34f, 0}, {-0.34f, 0, 0}, {0.34f, 0, 0}};
                Node& tab = cell.AddChild("Direction");
                tab.transform.localPosition = offset[dir];
                auto& t = tab.AddComponent<SpriteRenderer>();
                t.size = dir < 2 ? Vec2{0.8f, 0.16f} : Vec2{0.16f, 0.8f};
                t.color = {255, 255, 255, 190};
                t.sortingOrder = 1;
            }
        }

    Node& canvasNode = world.Root().AddChild("Canvas");
    canvasNode.AddComponent<Canvas>();
    Node& titleNode = canvasNode.AddChild("Title");
    titleNode.transform.localPosition = {0, 1920 / 2.f - 140, 0};
    titleNode.AddComponent<RectTransform>().size = {1000, 140};
    auto& label = titleNode.AddComponent<Label>();
    label.text = name;
    label.fontSize = 72;
    label.bold = true;
}

}  // namespace

int RunGame(int argc, char** argv) {
    GameArgs a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](fs::path& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") { Usage(nullptr); return 0; }
        else if (arg == "--level") { if (!value(a.level)) return Usage("--level needs a file"); }
        else if (arg == "--screenshot") { if (!value(a.screenshot)) return Usage("--screenshot needs a file"); }
        else if (arg == "--assets") { if (!value(a.assets)) return Usage("--assets needs a folder"); }
        else if (arg == "--data-dir") { if (!value(a.dataDir)) return Usage("--data-dir needs a folder"); }
        else if (arg == "--remote-config") { if (!value(a.remoteConfig)) return Usage("--remote-config needs a file"); }
        else if (arg == "--font") { if (!value(a.font)) return Usage("--font needs a file"); }
        else if (arg == "--play") a.play = true;
        else if (arg == "--language") {
            if (i + 1 >= argc) return Usage("--language needs a code (en, es, fr, de, pt_BR, it, ru, ja, zh_CN, ko)");
            a.language = argv[++i];
        }
        else if (arg == "--large-text") a.largeText = true;
        else if (arg == "--reduce-motion") a.reduceMotion = true;
        else if (arg == "--open") { fs::path code; if (!value(code)) return Usage("--open needs a level code"); a.open = code.string(); }
        else if (arg == "--test-store") LocalTestStore::forceOn = true;
        else if (arg == "--script") { if (!value(a.script)) return Usage("--script needs a file"); }
        else if (arg == "--size") {
            if (i + 1 >= argc) return Usage("--size needs WxH, e.g. 540x960");
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &tail) != 2 || w < 90 || h < 160 || w > 4096 || h > 4096)
                return Usage("--size needs WxH between 90x160 and 4096x4096");
            a.width = w;
            a.height = h;
        } else if (arg == "--vision") {
            if (i + 1 >= argc || !colour_vision::Filter(argv[i + 1])) return Usage("--vision takes deutan, protan or grey");
            a.vision = argv[++i];
        }
        else if (arg == "--moves") {
            if (i + 1 >= argc) return Usage("--moves needs letters U D L R Z H");
            a.moves = argv[++i];
            if (a.moves.find_first_not_of("UDLRZH") != std::string::npos) return Usage("--moves takes only U D L R Z H");
        }
        else if (arg == "--frames") {
            if (i + 1 >= argc) return Usage("--frames needs a number");
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n <= 0 || n > 1000000) return Usage("--frames needs a positive number");
            a.frames = int(n);
        } else return Usage(("unknown option " + arg).c_str());
    }

    if (a.play && a.level.empty()) return Usage("--play needs --level FILE");
    const fs::path assetsRoot = a.assets.empty() ? Assets::FindRoot(argv[0]) : a.assets;
    LevelFile level;
    std::string error;
    // Looked at, played or pictured: read as `wriggle play` reads it, with the scene's limits.
    if (!a.level.empty() && !ReadPlayableLevel(a.level, assetsRoot, level, error)) {
        std::fprintf(stderr, "wriggle: %s\n", error.c_str());
        return 2;
    }

    if (!a.open.empty()) {
        if (!a.level.empty()) return Usage("--open plays a level code: no --level with it");
        // Refused before any window opens: one message, nothing stored. The
        // page has no console to read: there the game says it on screen.
#ifndef WRIGGLE_WEB
        if (!DecodeLevelCode(a.open, level, error, SceneCapacities(assetsRoot))) {
            std::fprintf(stderr, "wriggle: %s\n", error.c_str());
            return 2;
        }
#endif
    }

    if (!a.script.empty() && ((!a.level.empty() && !a.play) || !a.screenshot.empty()))
        return Usage("--script runs the whole game (or a --level file it --play s): no --screenshot with it");
    const bool headless = !a.screenshot.empty() || !a.script.empty();
    // An audio driver named for a headless run (SDL_AUDIODRIVER=disk) is
    // wanted: the run then plays its sound, in real time.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool captureSound = headless && driver && *driver && std::strcmp(driver, "dummy") != 0;
    if (headless) {
        // No display needed, and the same pixels on every machine.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }

    sdl::Options options;
    options.width = a.width;
    options.height = a.height;
    options.font = a.font;
    options.hidden = headless;
    options.sound = !headless || captureSound;
    options.realTime = captureSound;
    // The menus follow the window's shape from very tall phones to 3:4 tablets.
    options.minAspect = 0.42f;
    options.maxAspect = 0.8f;
    std::unique_ptr<sdl::Backend> backend;
    GameOptions game;
    game.assets = assetsRoot;
    // Playing a loose level file must not touch the player's progress.
    game.dataFolder = !a.dataDir.empty() ? a.dataDir : a.play ? fs::path{} : DefaultDataFolder();
    game.remoteConfig = a.remoteConfig;
    game.prepareWorld = [&](World& world) {
        world.GetAssets().SetRoot(game.assets);
        if (!headless) world.Rand().Seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        backend = std::make_unique<sdl::Backend>(world, options);
    };

    // A level file to look at gets a bare world; the game gets its whole scene.
    std::unique_ptr<World> viewer;
    std::unique_ptr<Game> scene;
    // The back end goes first on every way out: it clears the scene while the
    // devices the scene uses are still open, and the world must still be there.
    struct BackendFirst {
        std::unique_ptr<sdl::Backend>& backend;
        ~BackendFirst() { backend.reset(); }
    } backendFirst{backend};
    World* world = nullptr;
    if (!a.level.empty() && !a.play) {
        viewer = std::make_unique<World>();
        game.prepareWorld(*viewer);
        world = viewer.get();
    } else {
        // Parsed while the window opens.
        SkinManager::ReadShippedArtAhead(game.assets);
        scene = std::make_unique<Game>(game);
        world = &scene->world;
    }
    if (!backend->Ok()) {
        std::fprintf(stderr, "wriggle: %s\n", backend->Error().c_str());
        return 1;
    }
    // Looks asked for on the command line hold for this run and are not stored.
    if (!a.language.empty()) {
        world->Access().language = a.language;
        world->ApplyLanguage();
    }
    if (a.largeText) world->Access().largeText = true;
    if (a.reduceMotion) world->Access().reduceMotion = true;
    if (viewer) {
        BuildLevelView(*world, level.mapData, a.level.stem().string());
    } else {
#ifndef __EMSCRIPTEN__
        // A page cannot close its tab: there the quit question is not asked.
        HomeUI::quitGame = [&] { backend->RequestQuit(); };
#endif
        // A loose level file has no home to go back to.
        if (auto* nav = FocusNavigator::Instance; nav && a.play) nav->backFromPlay = [&] { backend->RequestQuit(); };
        if (a.play) {
            // A loose file plays as a guest level: its own name as the title, no
            // lessons, R restarts it; a win asks whether to play it again or quit.
            if (auto* home = HomeUI::Instance) home->Deactive();
            if (auto* lm = LevelManager::Instance) lm->guestTitle = a.level.stem().string();
            sdl::Backend* b = backend.get();
            const std::string name = a.level.stem().string();
            std::function<void(bool)> onEnd;
            onEnd = [b, name](bool won) {
                auto* gc = GameController::Instance;
                if (!won) {
                    if (gc) gc->Replay();
                    return;
                }
                if (auto* m = MessageUI::Instance)
                    m->SetupChoice("SOLVED", engine::FillIn("You solved \"{0}\"!", {name}), "REPLAY", [] {
                        if (auto* g = GameController::Instance) g->Replay();
                    }, "QUIT", [b] { b->RequestQuit(); });
            };
            if (auto* gc = GameController::Instance) gc->PlayGuest(level, onEnd);
        } else if (!a.open.empty()) {
            MyLevelsUI::OpenLevelCode(a.open);
        } else if (!a.moves.empty()) {
            // Pressed moves play the furthest level, started as the play button does.
            if (auto* home = HomeUI::Instance) home->Button_PlayNow();
        }
    }
    struct ForgetQuit {
        ~ForgetQuit() { HomeUI::quitGame = nullptr; }
    } forgetQuit;
    if (!a.script.empty()) return RunScript(*scene, *backend, a.script);

    bool saved = true;
    if (headless) {
        // Scripted presses: after the level's 3 s opening, one arrow every
        // half second, held for one frame.
        constexpr int kFirstMoveFrame = 180, kFramesPerMove = 30;
        int frames = a.frames > 0 ? a.frames
                     : a.moves.empty() ? 1
                                       : kFirstMoveFrame + int(a.moves.size()) * kFramesPerMove + 120;
        auto keyOf = [](char c) {
            return c == 'U' ? Key::Up : c == 'D' ? Key::Down : c == 'L' ? Key::Left : c == 'Z' ? Key::Z
                 : c == 'H' ? Key::H : Key::Right;
        };
        backend->Run(frames, true, [&](int frame) {
            Input& in = world->GetInput();
            int t = frame - kFirstMoveFrame;
            size_t move = t < 0 ? a.moves.size() : size_t(t / kFramesPerMove);
            if (move < a.moves.size() && t % kFramesPerMove == 0) in.PressKey(keyOf(a.moves[move]));
            if (move < a.moves.size() && t % kFramesPerMove == 1) in.ReleaseKey(keyOf(a.moves[move]));
            if (frame == frames - 1) saved = backend->SaveScreenshot(a.screenshot, colour_vision::Filter(a.vision));
        });
    } else {
        backend->Run(a.frames > 0 ? a.frames : 0, false);
    }
    return saved ? 0 : 1;
}
