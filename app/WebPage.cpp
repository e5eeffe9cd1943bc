// The browser build's window on the running game, for the page and its
// tests: `Module.ccall('wriggle_state', 'string')` gives what is on screen.
#ifdef WRIGGLE_WEB
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <string>

#include "audio/SoundManager.h"
#include "core/GameMode.h"
#include "engine/View.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "gameplay/GameplayController_Zindle.h"
#include "ui/HomeUI.h"
#include "ui/Panel.h"
#include "ui/MyLevelsUI.h"
#include "ui/UiQuery.h"

namespace {
bool hidden = false;
}

// {"level", "mode", "levelDone", "head": [x, y], "canMove", "screen": [w, h], "board": [left, top,
// right, bottom] (the level's cells' outer edges, in the game area's pixels), "hidden", "music" (the
// music channel sounds), "ui": the UI dump of
// wriggle --script (panels, buttons with rectangles in the game area's pixels, labels)}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wriggle_state() {
    static std::string out;
    nlohmann::json j = nlohmann::json::object();
    engine::World* world = engine::World::Current();
    if (auto* gc = GameController::Instance) {
        j["level"] = gc->currentLevel;
        j["mode"] = GameModeName(gc->currentMode);
        j["levelDone"] = gc->isLevelDone;
    }
    if (auto* play = GameplayController_Zindle::Instance; play && !play->listSnakePosition.empty()) {
        j["head"] = {play->listSnakePosition[0].x, play->listSnakePosition[0].y};
        j["canMove"] = play->CheckCanMove();
    }
    j["hidden"] = hidden;
    if (auto* sound = SoundManager::Instance) j["music"] = sound->IsMusicPlaying();
    if (world) {
        engine::Vec2 screen = world->GetPlatform().ScreenSize();
        j["screen"] = {screen.x, screen.y};
        auto* play = GameplayController_Zindle::Instance;
        if (play && play->CurrentMapData.SizeX > 0 && play->CurrentMapData.SizeY > 0) {
            const engine::CameraView view = engine::MainCameraView(screen);
            const engine::Vec2 a = view.WorldToScreen(play->PosMapToWordPoint({0, 0}));
            const engine::Vec2 b = view.WorldToScreen(
                play->PosMapToWordPoint({play->CurrentMapData.SizeX - 1, play->CurrentMapData.SizeY - 1}));
            const float half = view.pixelsPerUnit / 2;  // cell centres to cell edges
            j["board"] = {std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
                          std::max(a.y, b.y) + half};
        }
        j["ui"] = nlohmann::json::parse(ui::DumpJson(*world), nullptr, false);
    }
    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out.c_str();
}
#endif

#ifdef WRIGGLE_WEB
// The tab hidden (another tab, the phone locked, the app switched away): the
// frames stop and both sound channels wait, as when a phone app goes to the
// background; shown again, both go on. The page saves on hiding.
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_visible(int visible) {
    if (hidden == !visible) return;
    hidden = !visible;
    if (engine::World* world = engine::World::Current()) world->SendPause(hidden);
    if (hidden) emscripten_pause_main_loop();
    else emscripten_resume_main_loop();
}

// Whether the home screen is up with nothing over it: the page shows its
// fullscreen button only there, where it covers nothing of the game.
extern "C" EMSCRIPTEN_KEEPALIVE int wriggle_on_home() {
    HomeUI* home = HomeUI::Instance;
    if (!home || !home->IsShown()) return 0;
    Panel* top = PanelManager::Instance ? PanelManager::Instance->TopPanel() : nullptr;
    return top == nullptr || top == home;
}
// On the home screen: {"screen": [w, h], "buttons": [[x, y, w, h], ...]} in the
// game area's pixels, so that the page puts its button where none is; else "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* wriggle_home_buttons() {
    static std::string out;
    out.clear();
    engine::World* world = engine::World::Current();
    if (!world || !wriggle_on_home()) return out.c_str();
    nlohmann::json j;
    const engine::Vec2 screen = world->GetPlatform().ScreenSize();
    j["screen"] = {screen.x, screen.y};
    j["buttons"] = nlohmann::json::array();
    for (const auto& b : ui::VisibleButtons(*world)) j["buttons"].push_back({b.rect.x, b.rect.y, b.rect.w, b.rect.h});
    out = j.dump();
    return out.c_str();
}
// A level code from the page address (#level=CODE) while the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_open(const char* text) {
    if (text) MyLevelsUI::OpenLevelCode(text);
}
#endif
