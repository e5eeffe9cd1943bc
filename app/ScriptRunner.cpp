/*
 * Plays a text script against the game. RunScript reads the script whole, runs a first frame, then
 * takes it line by line, with the first word choosing the branch. Runner carries what the commands
 * share: the game world, the window backend, the line number for messages, the quit flag and the
 * kept thumbnails. Input commands change the pointer, touch or key state and run frames through
 * Runner::Frame, so the game reacts before the next line is read. The first line that fails ends
 * the run with the status given to Fail. A sheet needs an earlier shot in the same script.
 */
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
// The match is exact, capitals included; a name outside the table gives nullopt, which the key
// command turns into status 2.
std::optional<Key> KeyNamed(const std::string& name) {
    static const std::pair<const char*, Key> keys[] = {
        {"Left", Key::Left}, {"Right", Key::Right}, {"Up", Key::Up},       {"Down", Key::Down},
        {"Z", Key::Z},       {"H", Key::H},         {"R", Key::R},         {"Escape", Key::Escape},
        {"Enter", Key::Enter}, {"Tab", Key::Tab},   {"Space", Key::Space}};
    for (auto& [n, k] : keys)
        if (name == n) return k;
    return std::nullopt;
}

// A label's place for a message: its node names up to the panel or canvas.
std::string PlaceOf(const Node& n) {
    std::string out;
    // Walks from the label upwards and puts each name in front, so the result reads from the
    // outside in, such as Shop/Row/Title. The panel or canvas itself is included before the walk
    // stops.
    for (const Node* p = &n; p; p = p->Parent()) {
        out = p->name + (out.empty() ? "" : "/") + out;
        if (p->GetComponent<Panel>() || p->GetComponent<Canvas>()) break;
    }
    return out;
}

// Also strips the carriage return, so scripts with Windows line ends work. "  tap A \r" has its
// first kept character at 2 and its last at 6, giving the five characters "tap A". A string of
// blanks alone finds no start and gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The state of one script run. It holds references to the game, backend and world, so it must not
// outlive them.
struct Runner {
    Game& game;
    sdl::Backend& backend;
    World& world;
    fs::path file;
    int line = 0;
    // Set by Frame when the backend reports the end of events. Frames stops early on it, and
    // RunScript looks at it before each line.
    bool quit = false;
    // Screenshots of this run at a quarter of their size, for "sheet".
    struct Thumb {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
    };
    std::vector<Thumb> thumbs;
    // Reads the back buffer, so it has to run between a draw and Present. When the pixels cannot
    // be read, or the picture is under 4 pixels either way, nothing is kept and no error is
    // raised.
    void KeepThumb() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        constexpr int k = 4;
        if (!backend.ReadPixels(px, w, h) || w < k || h < k) return;
        // Whole division drops the columns and rows that do not fill a block: 1283 x 720 pixels
        // become 320 x 180, and the last three columns are left out.
        Thumb t{{}, w / k, h / k};
        t.pixels.resize(size_t(t.w) * size_t(t.h));
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                // The mean of a k x k block, channel by channel.
                uint32_t sum[4] = {};
                for (int dy = 0; dy < k; ++dy)
                    for (int dx = 0; dx < k; ++dx) {
                        uint32_t p = px[size_t(y * k + dy) * size_t(w) + size_t(x * k + dx)];
                        // Each channel is summed apart so that none carries into its neighbour. A
                        // block has 16 pixels, so a sum is at most 16 * 255 = 4080.
                        for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
                    }
                uint32_t out = 0;
                // The mean is rounded down and goes back to the byte it came from, so the channel
                // order of the source is kept.
                for (int c = 0; c < 4; ++c) out |= (sum[c] / (k * k)) << (8 * c);
                t.pixels[size_t(y) * size_t(t.w) + size_t(x)] = out;
            }
        thumbs.push_back(std::move(t));
    }

    // One frame at the fixed frame time, drawn.
    void Frame() {
        // Events are pumped before the step, so a touch pushed just before this call can be taken
        // in by the same frame. The frame is still finished when the pump reports quit.
        if (!backend.PumpEvents()) quit = true;
        world.Step();
        backend.Present();
    }
    void Frames(int n) {
        for (int i = 0; i < n && !quit; ++i) Frame();
    }
    // Prints file, line and reason, and hands the status back so that a branch can report and
    // leave in one return statement.
    int Fail(int status, const std::string& why) {
        std::fprintf(stderr, "%s:%d: %s\n", file.string().c_str(), line, why.c_str());
        return status;
    }
    // A finger, through the window's touch events.
    void TouchAt(Vec2 p) {
        // Goes through the backend's event queue, where PressAt sets the world's Input directly.
        // The frame between the two pushes keeps the start and the end of the touch in separate
        // steps.
        backend.PushTouch(0, p);
        Frame();
        backend.PushTouch(2, p);
        Frame();
    }
    void PressAt(Vec2 p) {
        Input& in = world.GetInput();
        in.PressPointer(p);
        // The press gets a step of its own before the release; without this frame both changes
        // would fall into the same step.
        Frame();
        in.ReleasePointer(p);
        Frame();
    }
};
}  // namespace

// The same JSON as the dump command writes, without that command's closing newline.
std::string DumpUi(Game& game) { return ui::DumpJson(game.world); }

int RunScript(Game& game, sdl::Backend& backend, const fs::path& file) {
    std::string script, error;
    // The script is read in full before the first frame, so an unreadable or too large one ends
    // with status 2 and no game step.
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
        // Blank lines and comments count too, so the number in a message matches the one an editor
        // shows.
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
            // A missing or non-numeric word fails the extraction, so it is refused like a value
            // out of range.
            if (!(words >> s) || s < 0 || s > 3600) return r.Fail(2, "wait needs seconds (0..3600)");
            // Seconds of game time, turned into the nearest whole number of frames: at a frame
            // time of 0.02 s, "wait 0.5" runs 25 frames. How long that takes in real time is left
            // to the backend.
            r.Frames(int(std::lround(s / double(r.world.FixedDeltaTime()))));
        } else if (cmd == "tap") {
            std::string a, b;
            words >> a >> b;
            char* end = nullptr;
            double x = std::strtod(a.c_str(), &end);
            // The word counts as a coordinate when strtod uses all of it: "120" does, while
            // "3/Play" stops at the slash and is taken as a button path. A button whose whole path
            // is a number therefore cannot be tapped by name.
            const bool numeric = !a.empty() && end && *end == 0;
            if (numeric) {
                char* end2 = nullptr;
                double y = std::strtod(b.c_str(), &end2);
                if (b.empty() || !end2 || *end2) return r.Fail(2, "tap X Y needs two numbers");
                r.PressAt({float(x), float(y)});
            } else {
                // The path is one word, so a second word is an error here, not part of the name.
                if (a.empty() || !b.empty()) return r.Fail(2, "tap needs a button path or X Y");
                auto target = ui::FindTapTarget(r.world, a);
                // Status 3 is kept apart from 2: the line is well formed, but the UI has no such
                // target at this moment.
                if (!target.ok) return r.Fail(3, "tap: " + target.why);
                r.PressAt(target.point);
            }
        } else if (cmd == "touch") {
            std::string a, rest;
            words >> a >> rest;
            // Unlike tap, touch has no X Y form, so a second word is refused.
            if (a.empty() || !rest.empty()) return r.Fail(2, "touch needs a button path");
            auto target = ui::FindTapTarget(r.world, a);
            if (!target.ok) return r.Fail(3, "touch: " + target.why);
            r.TouchAt(target.point);
        } else if (cmd == "swipe") {
            std::string dir;
            words >> dir;
            if (dir != "left" && dir != "right") return r.Fail(2, "swipe needs left or right");
            const Vec2 size = r.world.GetPlatform().ScreenSize();
            // Positions are fractions of the screen, so the same script works at other window
            // sizes. On a screen 1000 wide, "swipe left" starts at 800 and ends at 200.
            const float from = dir == "left" ? 0.8f : 0.2f, to = dir == "left" ? 0.2f : 0.8f, y = size.y * 0.45f;
            Input& input = r.world.GetInput();
            input.PressPointer({size.x * from, y});
            r.Frame();
            // Eight equal moves with a frame each, so the game sees a motion and not a jump: from
            // 800 to 200 that is 75 per frame, first 725, and the eighth lands on the end point.
            // With the press and release the swipe takes ten frames.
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
            // Released after one frame, so the key does not stay held into the next command.
            r.world.GetInput().ReleaseKey(*k);
            r.Frame();
        } else if (cmd == "type") {
            // Characters as a keyboard types them (one-letter commands, codes).
            std::string rest;
            std::getline(words, rest);
            // Blanks at the ends are dropped, but those between characters are kept and typed.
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
            // Both ends are looked up before the pointer goes down. A missing target then ends the
            // script without a button held, and the end point stays as it was at the start even if
            // the target moves during the drag.
            auto from = ui::FindTapTarget(r.world, a), to = ui::FindTapTarget(r.world, b);
            if (!from.ok) return r.Fail(3, "drag: " + from.why);
            if (!to.ok) return r.Fail(3, "drag: " + to.why);
            Input& input = r.world.GetInput();
            input.PressPointer(from.point);
            r.Frame();
            for (int i = 1; i <= 8; ++i) {
                // Straight line in eight steps, as in swipe: from x 100 to x 180 the pointer moves
                // 10 per frame.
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
            // The path ends at the first blank and the rest of the line is the text, so a path
            // cannot contain blanks but the text can.
            words >> path;
            std::getline(words, rest);
            rest = Trim(rest);
            if (path.empty() || rest.empty()) return r.Fail(2, "waitfor needs a label path and its first words");
            const auto start = std::chrono::steady_clock::now();
            while (true) {
                // Looked up again in every round, because the label may not exist yet when the
                // wait begins or may be replaced while it runs.
                Node* n = ui::FindUiNode(r.world, path);
                auto* label = n ? n->GetComponent<Label>() : nullptr;
                // Tested before the first frame, so a label that already reads right costs no
                // frame. rfind with position 0 is a prefix test.
                if (label && label->text.rfind(rest, 0) == 0) break;
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                    return r.Fail(4, "waited 60 s for " + path + " to read \"" + rest + "\", but it reads \"" +
                                         (label ? label->text : std::string("nothing")) + "\"");
                // Gives the outside work real time to proceed. The limit is taken from the steady
                // clock, so neither the number of frames nor a change of the system time affects
                // it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                r.Frame();
            }
        } else if (cmd == "clipboard") {
            // Puts text on the clipboard, as another program would.
            std::string rest;
            std::getline(words, rest);
            // No frame is run here, and an empty text is accepted.
            r.world.GetPlatform().SetClipboardText(Trim(rest));
        } else if (cmd == "shot") {
            std::string out;
            words >> out;
            if (out.empty()) return r.Fail(2, "shot needs a file name");
            // The order is draw, save, keep, present: after Present the contents of the back
            // buffer can no longer be relied on. A shot therefore moves the game on by one step.
            r.world.Step();  // draws the current state into the back buffer
            if (!backend.SaveScreenshot(out)) return r.Fail(2, "shot: cannot write " + out);
            r.KeepThumb();
            backend.Present();
        } else if (cmd == "sheet") {
            // The run's screenshots side by side, a few to a row.
            std::string out;
            int cols = 6;
            // With no second word the extraction leaves cols at 6; a word that is not a number
            // sets it to 0, which the next test refuses.
            words >> out >> cols;
            if (out.empty() || cols < 1) return r.Fail(2, "sheet needs a file name (and a number of columns)");
            if (r.thumbs.empty()) return r.Fail(2, "sheet: no shot taken yet");
            const int tw = r.thumbs[0].w, th = r.thumbs[0].h, gap = 6;
            // No more columns than pictures, and rows rounded up: 8 shots at 6 columns give (8 +
            // 5) / 6 = 2 rows.
            const int n = int(r.thumbs.size()), c = std::min(cols, n), rows = (n + c - 1) / c;
            // A gap on each side of every picture: thumbnails of 320 x 180 in 6 columns and 2 rows
            // give 6 * 326 + 6 = 1962 by 2 * 186 + 6 = 378.
            const int W = c * (tw + gap) + gap, H = rows * (th + gap) + gap;
            std::vector<uint32_t> sheet(size_t(W) * size_t(H), 0xFF2B2B3Au);
            for (int i = 0; i < n; ++i) {
                const auto& t = r.thumbs[size_t(i)];
                // Picture 7 of that sheet is in column 1, row 1, so its corner is at 332, 192.
                const int ox = gap + (i % c) * (tw + gap), oy = gap + (i / c) * (th + gap);
                // The first thumbnail sets the cell size. If the window changed size during the
                // run, a larger picture is cropped and a smaller one leaves background showing.
                for (int y = 0; y < std::min(th, t.h); ++y)
                    for (int x = 0; x < std::min(tw, t.w); ++x)
                        sheet[size_t(oy + y) * size_t(W) + size_t(ox + x)] = t.pixels[size_t(y) * size_t(t.w) + size_t(x)];
            }
            if (!sdl::Backend::SavePixels(out, sheet, W, H)) return r.Fail(2, "sheet: cannot write " + out);
        } else if (cmd == "press") {
            // A keyboard key or pad button by name, through the player's bindings.
            std::string rest;
            std::getline(words, rest);
            // The whole rest of the line is the name, since names such as "Pad A" contain a blank.
            rest = Trim(rest);
            if (rest.empty()) return r.Fail(2, "press needs a key or pad button name (W, Return, Pad A)");
            KeyRouter router;
            router.Press(r.world.GetInput(), r.world.Access().keys, rest);
            r.Frame();
            router.Release(r.world.GetInput(), rest);
            r.Frame();
        } else if (cmd == "language") {
            // Chosen as the settings page chooses it (and stored).
            std::string code;
            words >> code;
            if (code.empty()) return r.Fail(2, "language needs a code (en, de, ja ...)");
            // The word "system" stands for an empty code, as an empty word cannot be written in a
            // script.
            r.world.Access().SetLanguage(code == "system" ? std::string() : code);
            r.world.ApplyLanguage();
            r.Frame();
        } else if (cmd == "textsize") {
            std::string size;
            words >> size;
            if (size != "large" && size != "normal") return r.Fail(2, "textsize needs large or normal");
            r.world.Access().SetLargeText(size == "large");
            r.Frame();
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
            // The first cast that matches wins, so a class derived from another one in this chain
            // has to be tested before its base.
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
            } else if (what == "fits") {
                // No label on screen leaves its box (after best fit).
                r.Frame();
                const auto& over = backend.OverflowingLabels();
                if (!over.empty()) {
                    std::string names;
                    for (const Node* n : over) {
                        const auto* label = n->GetComponent<Label>();
                        names += (names.empty() ? "" : ", ") + PlaceOf(*n) + " \"" +
                                 (label ? r.world.GetCaptions().Show(label->text) : std::string()) + "\"";
                    }
                    return r.Fail(4, "labels leave their box: " + names);
                }
            } else if (what == "setting") {
                // expect setting NAME VALUE: the comfort setting as stored now.
                std::string value;
                std::getline(words, value);
                value = Trim(value);
                const Accessibility& acc = r.world.Access();
                // Each setting is turned into the word a script would write, so one string
                // comparison serves them all; "?" marks an unknown name. A speed of 1.25 becomes
                // "125", rounded because the product may fall just below the whole number.
                std::string now = subject == "reduce-motion" ? (acc.reduceMotion ? "on" : "off")
                                : subject == "large-text"    ? (acc.largeText ? "on" : "off")
                                : subject == "speed"         ? std::to_string(int(std::lround(acc.gameSpeed * 100)))
                                : subject == "hud-side"      ? (acc.hudSide == HudSide::Left ? "left" : acc.hudSide == HudSide::Right ? "right" : "centre")
                                : subject == "language"      ? r.world.GetCaptions().LanguageCode()
                                : subject.rfind("key:", 0) == 0 && ActionNamed(subject.substr(4))
                                    ? [&] {
                                          std::string k;
                                          // Several keys for one action are joined by commas
                                          // without blanks, in the order KeysOf gives them, and
                                          // the script must list them the same way.
                                          for (auto& n : acc.keys.KeysOf(*ActionNamed(subject.substr(4)))) k += (k.empty() ? "" : ",") + n;
                                          return k;
                                      }()
                                    : std::string("?");
                if (now == "?") return r.Fail(2, "expect setting knows reduce-motion, large-text, speed, hud-side, language, key:ACTION");
                if (now != value) return r.Fail(4, "expected setting " + subject + " " + value + ", but it is " + now);
            } else if (what == "text") {
                std::string rest;
                std::getline(words, rest);
                rest = Trim(rest);
                Node* n = subject.empty() ? nullptr : ui::FindUiNode(r.world, subject);
                auto* label = n ? n->GetComponent<Label>() : nullptr;
                if (!label) return r.Fail(4, "expected text at " + subject + ", but there is no label there");
                // A hidden label fails even when its text is right, with its own message so that
                // it is not mistaken for a wrong path.
                if (!n->ActiveInHierarchy()) return r.Fail(4, "expected text at " + subject + ", but it is hidden");
                // Either form passes: the text with its markup as stored, or the plain text.
                if (label->text != rest && PlainText(label->text) != rest)
                    return r.Fail(4, "expected " + subject + " to read \"" + rest + "\", but it reads \"" + label->text + "\"");
            } else if (what == "head") {
                // The worm's head cell on the level played now.
                int y = -1;
                char* end = nullptr;
                const long x = std::strtol(subject.c_str(), &end, 10);
                // X was already read as the subject, so Y is taken from the stream here. For
                // "expect head 4 7" the subject is "4" and y becomes 7; letters after X leave *end
                // non-zero and are refused.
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
