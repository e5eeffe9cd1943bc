// wriggle [--level FILE] [--screenshot OUT.png] [--frames N] [--assets DIR] [--data-dir DIR] [--font FILE]
// The game in a window. Until the game's screens are in, it shows the level
// file given with --level as coloured cells under its name.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "core/MapData.h"
#include "engine/Components.h"
#include "engine/Desktop.h"
#include "engine/Log.h"
#include "engine/SqlitePreferenceStore.h"
#include "engine/World.h"
#include "engine/sdl/SdlBackend.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
struct GameArgs {
    fs::path level, screenshot, assets, dataDir, font;
    int frames = -1;
};

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "wriggle: %s\n", why);
    std::fprintf(stderr,
                 "usage: wriggle [--level FILE] [--screenshot OUT.png] [--frames N] [--assets DIR] [--data-dir DIR] "
                 "[--font FILE]\n"
                 "       wriggle play ...    wriggle prefs ...\n");
    return 2;
}

// Reads a level file's grid: {"name": ..., "mapData": {"SizeX", "SizeY", "Data": rows or one string}}.
// Stands in until the level reader of core/ is in.
bool ReadLevelGrid(const fs::path& file, MapData& map, std::string& name, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) { error = "cannot read " + file.string(); return false; }
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) { error = file.string() + ": not a JSON object"; return false; }
    name = doc.contains("name") && doc["name"].is_string() ? doc["name"].get<std::string>() : file.stem().string();
    const auto& md = doc.contains("mapData") && doc["mapData"].is_object() ? doc["mapData"] : doc;
    if (!md.contains("Data")) { error = file.string() + ": no mapData.Data"; return false; }
    std::vector<std::u16string> rows;
    auto toU16 = [](const std::string& s) {
        std::u16string out;
        for (unsigned char c : s) out.push_back(char16_t(c));  // cell codes are ASCII
        return out;
    };
    const auto& data = md["Data"];
    int sizeX = md.contains("SizeX") && md["SizeX"].is_number_integer() ? md["SizeX"].get<int>() : 0;
    int sizeY = md.contains("SizeY") && md["SizeY"].is_number_integer() ? md["SizeY"].get<int>() : 0;
    if (data.is_array()) {
        for (auto& r : data) {
            if (!r.is_string()) { error = file.string() + ": a row of Data is not text"; return false; }
            rows.push_back(toU16(r.get<std::string>()));
        }
        if (sizeY <= 0) sizeY = int(rows.size());
        if (sizeX <= 0 && !rows.empty()) sizeX = int(rows[0].size());
    } else if (data.is_string()) {
        std::u16string all = toU16(data.get<std::string>());
        if (sizeX <= 0 || sizeY <= 0 || size_t(sizeX * sizeY) != all.size()) {
            error = file.string() + ": Data does not hold SizeX * SizeY cells";
            return false;
        }
        for (int y = 0; y < sizeY; ++y) rows.push_back(all.substr(size_t(y * sizeX), size_t(sizeX)));
    } else {
        error = file.string() + ": Data is neither rows nor text";
        return false;
    }
    if (sizeX <= 0 || sizeY <= 0 || sizeX > 500 || sizeY > 500 || int(rows.size()) != sizeY) {
        error = file.string() + ": the grid's size does not match its rows";
        return false;
    }
    map.SizeX = sizeX;
    map.SizeY = sizeY;
    map.Data.assign(size_t(sizeX * sizeY), ZindleData::VAL_FREE);
    for (int y = 0; y < sizeY; ++y) {
        if (int(rows[size_t(y)].size()) != sizeX) { error = file.string() + ": row " + std::to_string(y) + " is not SizeX long"; return false; }
        for (int x = 0; x < sizeX; ++x) map.Set(x, y, rows[size_t(y)][size_t(x)]);
    }
    return true;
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

void BuildPlaceholder(World& world) {
    world.Root().AddChild("Main Camera").AddComponent<Camera>().background = {24, 28, 38, 255};
    Node& canvasNode = world.Root().AddChild("Canvas");
    canvasNode.AddComponent<Canvas>();
    Node& t = canvasNode.AddChild("Title");
    t.AddComponent<RectTransform>().size = {1000, 400};
    t.AddComponent<Label>().text = "<size=120><b>Wriggle</b></size><br><br>wriggle --level FILE";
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
        else if (arg == "--font") { if (!value(a.font)) return Usage("--font needs a file"); }
        else if (arg == "--frames") {
            if (i + 1 >= argc) return Usage("--frames needs a number");
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n <= 0 || n > 1000000) return Usage("--frames needs a positive number");
            a.frames = int(n);
        } else return Usage(("unknown option " + arg).c_str());
    }

    MapData map;
    std::string levelName, error;
    if (!a.level.empty() && !ReadLevelGrid(a.level, map, levelName, error)) {
        std::fprintf(stderr, "wriggle: %s\n", error.c_str());
        return 2;
    }

    const bool headless = !a.screenshot.empty();
    if (headless) {
        // No display needed, and the same pixels on every machine.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }

    World world;
    world.GetAssets().SetRoot(a.assets.empty() ? Assets::FindRoot(argv[0]) : a.assets);
    fs::path data = a.dataDir.empty() ? DefaultDataFolder() : a.dataDir;
    world.App().dataFolder = data;
    if (!data.empty()) world.SetPrefs(std::make_unique<SqlitePreferenceStore>(SqlitePreferenceStore::FileIn(data)));
    if (!headless)
        world.Rand().Seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));

    sdl::Options options;
    options.font = a.font;
    options.hidden = headless;
    options.sound = !headless;
    sdl::Backend backend(world, options);
    if (!backend.Ok()) {
        std::fprintf(stderr, "wriggle: %s\n", backend.Error().c_str());
        return 1;
    }

    if (!a.level.empty()) BuildLevelView(world, map, levelName);
    else BuildPlaceholder(world);

    bool saved = true;
    if (headless) {
        int frames = a.frames > 0 ? a.frames : 1;
        backend.Run(frames, true, [&](int frame) {
            if (frame == frames - 1) saved = backend.SaveScreenshot(a.screenshot);
        });
    } else {
        backend.Run(a.frames > 0 ? a.frames : 0, false);
    }
    return saved ? 0 : 1;
}
