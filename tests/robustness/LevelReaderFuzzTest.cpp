// Broken level files, made by seeded mutations of every level we ship and of
// the test fixtures. Whatever a level designer's tool or a bad download may
// produce, reading must either load the level or refuse it with one message,
// never crash or throw, and a level that loads must be playable.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/LevelFile.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "tests/robustness/Fuzz.h"
#include "tests/support/Levels.h"

using nlohmann::json;
using robustness::Rng;

namespace {

const std::string kValidCodes = "012356789XghijqrstcdefCDEFLMNOQRSTlmnoyzpAKkabB";
const std::vector<std::string> kMembers = {"SizeX", "SizeY", "Data", "mapOffset", "mapScale", "IsGravityReversed",
                                           "listTeleportPos", "TeleportDirection", "listOpenDoorPos",
                                           "listOpenDoorStateClose", "listButtonOpenDoorPos",
                                           "listButtonOpenDoorPosData", "listSlideBarPos",
                                           "listSlideBarDirectionHorzontal"};

json OddValue(Rng& r) {
    switch (r.Below(12)) {
        case 0: return nullptr;
        case 1: return "8";
        case 2: return -1;
        case 3: return 100000;
        case 4: return 2147483648.0;
        case 5: return 1e300;
        case 6: return json::array();
        case 7: return json::object();
        case 8: return true;
        case 9: return 3.5;
        case 10: return json::array({json::array({-1, 0}), json::array({1, 2, 3})});
        default: return std::string(size_t(r.Below(40)), 'x');
    }
}

json OddPosition(Rng& r, int sx, int sy) {
    switch (r.Below(8)) {
        case 0: return {-1, 0};
        case 1: return {sx, 0};
        case 2: return {0, sy};
        case 3: return {2147483647, -2147483647};
        case 4: return {1.5, 2};
        case 5: return {1e20, 0};
        case 6: return {0};
        default: return {r.Below(std::max(1, sx)), r.Below(std::max(1, sy))};
    }
}

std::string RandomCode(Rng& r) {
    switch (r.Below(6)) {
        case 0: return std::string(1, char(1 + r.Below(127)));     // any ASCII, mostly invalid
        case 1: return "\xC3\xA9";                                  // a letter outside ASCII
        case 2: return "\xF0\x9F\x90\x9B";                          // four bytes
        default: return std::string(1, kValidCodes[size_t(r.Below(int(kValidCodes.size())))]);
    }
}

// One structural change of the level object.
void MutateJson(json& root, Rng& r) {
    json* m = root.contains("mapData") && root["mapData"].is_object() ? &root["mapData"] : nullptr;
    if (!m) { root = OddValue(r); return; }
    const int sx = (*m)["SizeX"].is_number_integer() ? (*m)["SizeX"].get<int>() : 4;
    const int sy = (*m)["SizeY"].is_number_integer() ? (*m)["SizeY"].get<int>() : 4;
    json& rows = (*m)["Data"];
    const bool hasRows = rows.is_array() && !rows.empty() && rows[0].is_string();
    switch (r.Below(16)) {
        case 0: case 1: case 2:  // cell codes, valid and not
            if (hasRows)
                for (int k = 1 + r.Below(4); k-- > 0;) {
                    json& row = rows[size_t(r.Below(int(rows.size())))];
                    if (!row.is_string()) continue;
                    std::string s = row.get<std::string>();
                    if (s.empty()) continue;
                    size_t at = size_t(r.Below(int(s.size())));
                    s.replace(at, 1, RandomCode(r));
                    row = s;
                }
            break;
        case 3:  // rows cut short, grown, repeated or dropped
            if (hasRows) {
                size_t y = size_t(r.Below(int(rows.size())));
                std::string s = rows[y].is_string() ? rows[y].get<std::string>() : "";
                switch (r.Below(4)) {
                    case 0: rows[y] = s.substr(0, s.size() / 2); break;
                    case 1: rows[y] = s + s; break;
                    case 2: rows.insert(rows.begin() + long(y), rows[y]); break;
                    default: rows.erase(rows.begin() + long(y)); break;
                }
            }
            break;
        case 4:  // a member dropped
            m->erase(r.Pick(kMembers));
            break;
        case 5:  // a member of another type
            (*m)[r.Pick(kMembers)] = OddValue(r);
            break;
        case 6: {  // sizes no level has
            static const std::vector<json> sizes = {100000, -5, 0, 2147483647, -2147483648LL, 1e10, 257, 256, 1};
            (*m)[r.Chance(50) ? "SizeX" : "SizeY"] = r.Pick(sizes);
            break;
        }
        case 7: {  // positions, on and off the grid, in every list
            static const std::vector<std::string> lists = {"listTeleportPos", "listOpenDoorPos", "listButtonOpenDoorPos",
                                                           "listButtonOpenDoorPosData", "listSlideBarPos"};
            json& l = (*m)[r.Pick(lists)];
            if (!l.is_array()) l = json::array();
            for (int k = 1 + r.Below(4); k-- > 0;) l.push_back(OddPosition(r, sx, sy));
            break;
        }
        case 8: {  // parallel lists and teleport letters that may or may not agree
            std::string dirs;
            for (int k = r.Below(6); k-- > 0;) dirs += "cdefCDEFx"[r.Below(9)];
            (*m)["TeleportDirection"] = dirs;
            json l = json::array();
            for (int k = int(dirs.size()) + r.Below(2); k-- > 0;) l.push_back({r.Below(sx), r.Below(sy)});
            (*m)["listTeleportPos"] = l;
            break;
        }
        case 9: {  // doors, door buttons and slide bars wherever
            json doors = json::array(), closed = json::array(), buttons = json::array(), bars = json::array(),
                 horiz = json::array();
            for (int k = r.Below(4); k-- > 0;) { doors.push_back({r.Below(sx), r.Below(sy)}); closed.push_back(r.Chance(50)); }
            for (int k = r.Below(4); k-- > 0;) buttons.push_back({r.Below(sx), r.Below(sy)});
            for (int k = r.Below(3); k-- > 0;) {
                bars.push_back({r.Below(sx), r.Below(sy)});
                bars.push_back({r.Below(sx), r.Below(sy)});
                horiz.push_back(r.Chance(50));
            }
            (*m)["listOpenDoorPos"] = doors;
            (*m)["listOpenDoorStateClose"] = closed;
            (*m)["listButtonOpenDoorPos"] = buttons;
            (*m)["listSlideBarPos"] = bars;
            (*m)["listSlideBarDirectionHorzontal"] = horiz;
            if (r.Chance(30)) (*m)["listButtonOpenDoorPosData"] = buttons;
            break;
        }
        case 10:
            (*m)["IsGravityReversed"] = !((*m)["IsGravityReversed"].is_boolean() && (*m)["IsGravityReversed"].get<bool>());
            break;
        case 11: {  // offsets and scales far from any screen
            static const std::vector<json> v = {json{1e30, -1e30, 0}, json{0, 0, 0}, json{-1, -1, -1},
                                                json{1, 2}, json{"1", 1, 1}};
            (*m)[r.Chance(50) ? "mapOffset" : "mapScale"] = r.Pick(v);
            break;
        }
        case 12: {  // recorded solutions off the grid or with odd directions
            json step = {{"PositionMapX", r.Chance(50) ? 1000000 : -1}, {"PositionMapY", r.Below(sy)},
                         {"Direction", r.Below(7) - 1}};
            if (r.Chance(30)) step.erase("Direction");
            root["hintData"]["allStep"].push_back(step);
            break;
        }
        case 13: {  // deep nesting where a value is expected
            json deep = json::array();
            for (int k = 0; k < 500; ++k) {
                json outer = json::array();
                outer.push_back(std::move(deep));
                deep = std::move(outer);
            }
            (*m)[r.Pick(kMembers)] = deep;
            break;
        }
        case 14:  // a member nobody knows
            (*m)["SizeZ"] = 3;
            break;
        default:  // a grid full of one code
            if (hasRows)
                for (auto& row : rows)
                    if (row.is_string()) row = std::string(row.get<std::string>().size(), kValidCodes[size_t(r.Below(int(kValidCodes.size())))]);
            break;
    }
}

// Byte-level damage of the file text.
std::string MutateText(std::string s, Rng& r) {
    switch (r.Below(6)) {
        case 0: return s.substr(0, size_t(r.Below(int(s.size()))));  // cut short
        case 1:
            for (int k = 1 + r.Below(8); k-- > 0 && !s.empty();) s[size_t(r.Below(int(s.size())))] = char(r.Below(256));
            return s;
        case 2: {  // not UTF-8, inside a row and anywhere
            const size_t row = s.find("[\"", s.find("\"Data\""));
            if (row != std::string::npos) s.insert(row + 2, r.Chance(50) ? "\xC3(" : "\xFF");
            s.insert(size_t(r.Below(int(s.size()))), "\xFF\xFE\xC3(\x80");
            return s;
        }
        case 3: return std::string(5000, '[');                                       // nesting without end
        case 4: return std::string(3000, '[') + std::string(3000, ']');             // deep but whole
        default: s.insert(0, "\xEF\xBB\xBF"); return s;                               // a byte-order mark
    }
}

struct Outcome {
    int loaded = 0, refused = 0;
};

// Parses text the way the game does; checks the contract on the way.
bool ReadChecked(const std::string& text, const std::string& name, const LevelCapacities& caps, LevelFile& out,
                 std::string& error) {
    LevelFile sentinel;
    sentinel.mapData.SizeX = -7;
    out = sentinel;
    error = "unchanged";
    bool ok = false;
    EXPECT_NO_THROW(ok = ParseLevel(text, name, out, error, caps)) << name;
    if (ok) {
        EXPECT_TRUE(error.empty()) << name << ": loaded but said " << error;
        EXPECT_GE(out.mapData.SizeX, 1) << name;
        EXPECT_EQ(out.mapData.Data.size(), size_t(out.mapData.SizeX) * size_t(out.mapData.SizeY)) << name;
    } else {
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_NE(error, "unchanged") << name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << name << ": more than one line: " << error;
        EXPECT_EQ(error.rfind(name, 0), 0u) << "the message names the file: " << error;
        EXPECT_EQ(out.mapData.SizeX, -7) << name << ": half-loaded after " << error;
    }
    return ok;
}

// A few moves of every kind, undo included.
// A few moves of every kind; if the level is still being played, undoing
// every move brings back the level as it opened, however odd the level is.
void PlaySome(Game& game, HeadlessPlayer& player, const LevelFile& level, Rng& r, int moves,
              const std::string& name) {
    player.Open(level);
    auto now = [&] { return game.controller->CurrentMapData.GetStringData(); };
    const std::string start = now();
    const auto startWorm = game.controller->listSnakePosition;
    int undoable = 0;
    for (int i = 0; i < moves && !player.Ended(); ++i) {
        const char letter = undoable > 0 && r.Chance(15) ? 'Z' : "UDLR"[r.Below(4)];
        const std::string before = now();
        const auto beforeWorm = game.controller->listSnakePosition;
        if (!player.Play(letter)) continue;
        if (letter == 'Z') --undoable;
        else if (now() != before || game.controller->listSnakePosition != beforeWorm) ++undoable;
    }
    if (player.Ended()) return;
    while (undoable-- > 0) EXPECT_TRUE(player.Play('Z')) << name;
    EXPECT_EQ(now(), start) << name << ": undone to the start";
    EXPECT_EQ(game.controller->listSnakePosition, startWorm) << name;
}

}  // namespace

TEST(LevelReaderFuzz, MutatedLevelsLoadOrAreRefusedAndLoadedOnesPlay) {
    const auto levels = robustness::AllLevelTexts();
    ASSERT_GE(levels.size(), 20u) << "shipped levels not found";
    robustness::QuietLog quiet;
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    const LevelCapacities caps = game.Capacities();
    Outcome total;
    int played = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const auto& src = levels[li];
        LevelFile original;
        std::string error;
        ASSERT_TRUE(ReadChecked(src.text, src.name, caps, original, error)) << error;
        const json base = json::parse(src.text);
        for (int k = 0; k < 18; ++k) {
            Rng r(li * 1000 + uint64_t(k));
            std::string text;
            if (k % 6 == 5) text = MutateText(src.text, r);
            else {
                json j = base;
                for (int n = 1 + r.Below(3); n-- > 0;) MutateJson(j, r);
                text = j.dump(-1, ' ', false, json::error_handler_t::replace);
            }
            const std::string name = src.name + "#" + std::to_string(k);
            LevelFile level;
            if (!ReadChecked(text, name, caps, level, error)) { ++total.refused; continue; }
            ++total.loaded;
            // What a tool writes back reads back as the same level.
            LevelFile again;
            const std::string rewritten = WriteLevel(level);
            if (ReadChecked(rewritten, name + " rewritten", caps, again, error))
                EXPECT_EQ(again.mapData.Data, level.mapData.Data) << name;
            else
                ADD_FAILURE() << "a level that loads is saved as one that does not: " << error << "\n" << text.substr(0, 300);
            if (played++ % 2 == 0) {
                SCOPED_TRACE(name + ": " + text.substr(0, 400));
                const int before = player.FramesStepped();
                PlaySome(game, player, level, r, 10, name);
                // Every move (and the opening) settles within half a minute of play.
                EXPECT_LT(player.FramesStepped() - before, 11 * 1800) << name;
            }
        }
    }
    // The mutations must exercise both ways out, or they test nothing.
    EXPECT_GT(total.loaded, 40);
    EXPECT_GT(total.refused, 120);
}

TEST(LevelReaderFuzz, FilesThatAreNotLevelsAreRefused) {
    struct Case { const char* what; std::string text; };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"binary", std::string("\x00\x01\x02\xFF", 4)},
        {"a number", "8"},
        {"an array", "[]"},
        {"null map", "{\"mapData\": null}"},
        {"huge grid", "{\"mapData\": {\"SizeX\": 100000, \"SizeY\": 100000, \"Data\": []}}"},
        {"negative grid", "{\"mapData\": {\"SizeX\": -3, \"SizeY\": 2, \"Data\": [\"\", \"\"]}}"},
        {"size too big for int", "{\"mapData\": {\"SizeX\": 1e40, \"SizeY\": 1, \"Data\": [\"9\"]}}"},
        {"size as text", "{\"mapData\": {\"SizeX\": \"2\", \"SizeY\": 1, \"Data\": [\"93\"]}}"},
        {"row not UTF-8", "{\"mapData\": {\"SizeX\": 2, \"SizeY\": 1, \"Data\": [\"9\xC3\"]}}"},
        {"code outside ASCII", "{\"mapData\": {\"SizeX\": 2, \"SizeY\": 1, \"Data\": [\"9\xC3\xA9\"]}}"},
        {"nested without end", std::string(100000, '[')},
        {"no worm", "{\"mapData\": {\"SizeX\": 2, \"SizeY\": 1, \"Data\": [\"00\"]}}"},
    };
    for (const auto& c : cases) {
        LevelFile level;
        std::string error;
        EXPECT_FALSE(ReadChecked(c.text, c.what, {}, level, error)) << c.what;
    }
}

// A number no float can hold would place the level at infinity, and the level
// would be saved back as one that cannot be read.
TEST(LevelReaderFuzz, OffsetsAndScalesBeyondFloatAreRefused) {
    for (const char* member : {"mapOffset", "mapScale"})
        for (const char* v : {"[1e300, 0, 0]", "[0, -1e39, 0]", "[0, 0, 1e300]"}) {
            const std::string text = std::string("{\"mapData\": {\"SizeX\": 2, \"SizeY\": 1, \"Data\": [\"93\"], \"") +
                                     member + "\": " + v + "}}";
            LevelFile level;
            std::string error;
            EXPECT_FALSE(ReadChecked(text, "far.json", {}, level, error)) << member << " " << v;
        }
}
