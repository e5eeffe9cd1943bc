// The browser build's window on the running game, for the page and its
// tests: `Module.ccall('wriggle_state', 'string')` gives what is on screen.
#ifdef WRIGGLE_WEB
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/GameMode.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "gameplay/GameplayController_Zindle.h"
#include "ui/UiQuery.h"

// {"level", "mode", "levelDone", "head": [x, y], "canMove", "screen": [w, h], "ui": the UI dump of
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
    if (world) {
        engine::Vec2 screen = world->GetPlatform().ScreenSize();
        j["screen"] = {screen.x, screen.y};
        j["ui"] = nlohmann::json::parse(ui::DumpJson(*world), nullptr, false);
    }
    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out.c_str();
}
#endif
