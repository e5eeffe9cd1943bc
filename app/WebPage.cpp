// The browser build's window on the running game, for the page and its
// tests: `Module.ccall('wriggle_state', 'string')` gives what is on screen.
#ifdef WRIGGLE_WEB
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameMode.h"
#include "engine/View.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "gameplay/GameplayController_Zindle.h"

namespace {
std::string NodePath(engine::Node& n) {
    std::string path = n.name;
    for (engine::Node* p = n.Parent(); p && p->Parent(); p = p->Parent()) path = p->name + "/" + path;
    return path;
}
}  // namespace

// {"level", "mode", "levelDone", "head": [x, y], "canMove", "labels": [{path, text}], "buttons": [{path, rect: [x, y, w, h]}]}
// with rectangles in the game area's pixels (its size: "screen").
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
        std::vector<engine::UiItem> items;
        engine::CollectUi(world->Root(), world->GetPlatform().SafeArea(), items);
        j["labels"] = nlohmann::json::array();
        j["buttons"] = nlohmann::json::array();
        for (const auto& item : items) {
            if (auto* label = item.node->GetComponent<engine::Label>(); label && label->enabled && !label->text.empty())
                j["labels"].push_back({{"path", NodePath(*item.node)}, {"text", label->text}});
            if (auto* button = item.node->GetComponent<engine::Button>(); button && button->interactable)
                j["buttons"].push_back({{"path", NodePath(*item.node)},
                                        {"rect", {item.rect.x, item.rect.y, item.rect.w, item.rect.h}}});
        }
    }
    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out.c_str();
}
#endif
