#include "app/ScriptRunner.h"

#include <cmath>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

#include "engine/DataFile.h"
#include "engine/RichText.h"
#include "engine/World.h"
#include "game/Game.h"
#include "gameplay/GameplayController_Zindle.h"
#include "ui/Panel.h"
#include "ui/RateUI.h"
#include "ui/SelectLevelUI.h"
#include "ui/UiQuery.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
std::optional<Key> KeyNamed(const std::string& name) {
    static const std::pair<const char*, Key> keys[] = {
        {"Left", Key::Left}, {"Right", Key::Right}, {"Up", Key::Up},       {"Down", Key::Down},
        {"Z", Key::Z},       {"H", Key::H},         {"R", Key::R},         {"Escape", Key::Escape},
        {"Enter", Key::Enter}, {"Tab", Key::Tab},   {"Space", Key::Space}};
    for (auto& [n, k] : keys)
        if (name == n) return k;
    return std::nullopt;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct Runner {
    Game& game;
    sdl::Backend& backend;
    World& world;
    fs::path file;
    int line = 0;
    bool quit = false;

    // One frame at the fixed frame time, drawn.
    void Frame() {
        if (!backend.PumpEvents()) quit = true;
        world.Step();
        backend.Present();
    }
    void Frames(int n) {
        for (int i = 0; i < n && !quit; ++i) Frame();
    }
    int Fail(int status, const std::string& why) {
        std::fprintf(stderr, "%s:%d: %s\n", file.string().c_str(), line, why.c_str());
        return status;
    }
    // A finger, through the window's touch events.
    void TouchAt(Vec2 p) {
        backend.PushTouch(0, p);
        Frame();
        backend.PushTouch(2, p);
        Frame();
    }
    void PressAt(Vec2 p) {
        Input& in = world.GetInput();
        in.PressPointer(p);
        Frame();
        in.ReleasePointer(p);
        Frame();
    }
};
}  // namespace

std::string DumpUi(Game& game) { return ui::DumpJson(game.world); }

int RunScript(Game& game, sdl::Backend& backend, const fs::path& file) {
    std::string script, error;
    if (!engine::ReadDataFile(file, engine::kLargeDataBytes, script, error)) {
        std::fprintf(stderr, "wriggle: cannot read the script %s\n", error.c_str());
        return 2;
    }
    std::istringstream in(script);
    Runner r{game, backend, game.world, file};
    // The start-up frame: what a player sees first.
    r.Frame();
    std::string text;
    while (std::getline(in, text)) {
        ++r.line;
        if (r.quit) {
            if (!Trim(text).empty() && Trim(text)[0] != '#')
                std::fprintf(stderr, "%s:%d: the game has quit; the rest is not run\n", file.string().c_str(), r.line);
            return 0;
        }
        text = Trim(text);
        if (text.empty() || text[0] == '#') continue;
        std::istringstream words(text);
        std::string cmd;
        words >> cmd;
        if (cmd == "wait") {
            double s = -1;
            if (!(words >> s) || s < 0 || s > 3600) return r.Fail(2, "wait needs seconds (0..3600)");
            r.Frames(int(std::lround(s / double(r.world.FixedDeltaTime()))));
        } else if (cmd == "tap") {
            std::string a, b;
            words >> a >> b;
            char* end = nullptr;
            double x = std::strtod(a.c_str(), &end);
            const bool numeric = !a.empty() && end && *end == 0;
            if (numeric) {
                char* end2 = nullptr;
                double y = std::strtod(b.c_str(), &end2);
                if (b.empty() || !end2 || *end2) return r.Fail(2, "tap X Y needs two numbers");
                r.PressAt({float(x), float(y)});
            } else {
                if (a.empty() || !b.empty()) return r.Fail(2, "tap needs a button path or X Y");
                auto target = ui::FindTapTarget(r.world, a);
                if (!target.ok) return r.Fail(3, "tap: " + target.why);
                r.PressAt(target.point);
            }
        } else if (cmd == "touch") {
            std::string a, rest;
            words >> a >> rest;
            if (a.empty() || !rest.empty()) return r.Fail(2, "touch needs a button path");
            auto target = ui::FindTapTarget(r.world, a);
            if (!target.ok) return r.Fail(3, "touch: " + target.why);
            r.TouchAt(target.point);
        } else if (cmd == "swipe") {
            std::string dir;
            words >> dir;
            if (dir != "left" && dir != "right") return r.Fail(2, "swipe needs left or right");
            const Vec2 size = r.world.GetPlatform().ScreenSize();
            const float from = dir == "left" ? 0.8f : 0.2f, to = dir == "left" ? 0.2f : 0.8f, y = size.y * 0.45f;
            Input& input = r.world.GetInput();
            input.PressPointer({size.x * from, y});
            r.Frame();
            for (int i = 1; i <= 8; ++i) {
                input.MovePointer({size.x * (from + (to - from) * float(i) / 8), y});
                r.Frame();
            }
            input.ReleasePointer({size.x * to, y});
            r.Frame();
        } else if (cmd == "key") {
            std::string name;
            words >> name;
            auto k = KeyNamed(name);
            if (!k) return r.Fail(2, "key needs Left, Right, Up, Down, Z, H, R, Escape, Enter or Tab, not " + name);
            r.world.GetInput().PressKey(*k);
            r.Frame();
            r.world.GetInput().ReleaseKey(*k);
            r.Frame();
        } else if (cmd == "type") {
            // Characters as a keyboard types them (one-letter commands, codes).
            std::string rest;
            std::getline(words, rest);
            rest = Trim(rest);
            if (rest.empty()) return r.Fail(2, "type needs characters");
            for (char c : rest) {
                r.world.GetInput().Type(std::string(1, c));
                r.Frame();
            }
        } else if (cmd == "drag") {
            // A held pointer from one button's centre to another's.
            std::string a, b;
            words >> a >> b;
            if (a.empty() || b.empty()) return r.Fail(2, "drag needs two button paths");
            auto from = ui::FindTapTarget(r.world, a), to = ui::FindTapTarget(r.world, b);
            if (!from.ok) return r.Fail(3, "drag: " + from.why);
            if (!to.ok) return r.Fail(3, "drag: " + to.why);
            Input& input = r.world.GetInput();
            input.PressPointer(from.point);
            r.Frame();
            for (int i = 1; i <= 8; ++i) {
                input.MovePointer({from.point.x + (to.point.x - from.point.x) * float(i) / 8,
                                   from.point.y + (to.point.y - from.point.y) * float(i) / 8});
                r.Frame();
            }
            input.ReleasePointer(to.point);
            r.Frame();
        } else if (cmd == "waitfor") {
            // Frames until a label starts with the text: for work done outside
            // the frame loop (the editor's check), up to 60 s of real time.
            std::string path, rest;
            words >> path;
            std::getline(words, rest);
            rest = Trim(rest);
            if (path.empty() || rest.empty()) return r.Fail(2, "waitfor needs a label path and its first words");
            const auto start = std::chrono::steady_clock::now();
            while (true) {
                Node* n = ui::FindUiNode(r.world, path);
                auto* label = n ? n->GetComponent<Label>() : nullptr;
                if (label && label->text.rfind(rest, 0) == 0) break;
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                    return r.Fail(4, "waited 60 s for " + path + " to read \"" + rest + "\", but it reads \"" +
                                         (label ? label->text : std::string("nothing")) + "\"");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                r.Frame();
            }
        } else if (cmd == "clipboard") {
            // Puts text on the clipboard, as another program would.
            std::string rest;
            std::getline(words, rest);
            r.world.GetPlatform().SetClipboardText(Trim(rest));
        } else if (cmd == "shot") {
            std::string out;
            words >> out;
            if (out.empty()) return r.Fail(2, "shot needs a file name");
            r.world.Step();  // draws the current state into the back buffer
            if (!backend.SaveScreenshot(out)) return r.Fail(2, "shot: cannot write " + out);
            backend.Present();
        } else if (cmd == "dump") {
            std::string out;
            words >> out;
            if (out.empty()) return r.Fail(2, "dump needs a file name");
            std::ofstream f(out);
            f << ui::DumpJson(r.world) << "\n";
            if (!f) return r.Fail(2, "dump: cannot write " + out);
        } else if (cmd == "open") {
            // For designers: a panel on its own, as its usual caller opens it.
            std::string name;
            words >> name;
            Panel* p = PanelManager::Instance ? PanelManager::Instance->Find(name) : nullptr;
            if (!p) return r.Fail(2, "open: no panel " + name);
            if (auto* s = dynamic_cast<SelectLevelChallengeUI*>(p)) s->SetUp(GameMode::Challenge);
            else if (auto* n = dynamic_cast<SelectLevelUI*>(p)) n->SetUp(GameMode::RoridAdove);
            else if (auto* rate = dynamic_cast<RateUI*>(p)) rate->SetUp();
            else p->Show();
            r.Frame();
        } else if (cmd == "expect") {
            std::string what, subject;
            words >> what >> subject;
            if (what == "on" || what == "off") {
                if (subject.empty()) return r.Fail(2, "expect " + what + " needs a panel name");
                const bool on = ui::IsPanelOn(r.world, subject);
                if (on != (what == "on"))
                    return r.Fail(4, "expected " + subject + " " + what + ", but it is " + (on ? "on" : "off"));
            } else if (what == "text") {
                std::string rest;
                std::getline(words, rest);
                rest = Trim(rest);
                Node* n = subject.empty() ? nullptr : ui::FindUiNode(r.world, subject);
                auto* label = n ? n->GetComponent<Label>() : nullptr;
                if (!label) return r.Fail(4, "expected text at " + subject + ", but there is no label there");
                if (!n->ActiveInHierarchy()) return r.Fail(4, "expected text at " + subject + ", but it is hidden");
                if (label->text != rest && PlainText(label->text) != rest)
                    return r.Fail(4, "expected " + subject + " to read \"" + rest + "\", but it reads \"" + label->text + "\"");
            } else if (what == "head") {
                // The worm's head cell on the level played now.
                int y = -1;
                char* end = nullptr;
                const long x = std::strtol(subject.c_str(), &end, 10);
                if (subject.empty() || *end || !(words >> y)) return r.Fail(2, "expect head needs X Y");
                auto* gc = GameplayController_Zindle::Instance;
                if (!gc || gc->listSnakePosition.empty()) return r.Fail(4, "expected a worm, but no level is played");
                const auto h = gc->listSnakePosition[0];
                if (h.x != x || h.y != y)
                    return r.Fail(4, "expected the head at " + subject + " " + std::to_string(y) + ", but it is at " +
                                         std::to_string(h.x) + " " + std::to_string(h.y));
            } else {
                return r.Fail(2, "expect needs on PANEL, off PANEL, text PATH TEXT or head X Y");
            }
        } else {
            return r.Fail(2, "unknown command " + cmd);
        }
    }
    return 0;
}
