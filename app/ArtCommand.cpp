// wriggle art --sheet OUT.png [--only PREFIX] [--vision deutan|protan|grey] [--assets DIR]
// A contact sheet for reviewing the art: every picture the art index lists,
// drawn at play size with its name under it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ColourVision.h"
#include "app/Commands.h"
#include "engine/Components.h"
#include "engine/World.h"
#include "engine/sdl/SdlBackend.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
// A null why prints the usage alone. The result is the exit code for bad arguments, so callers can
// return it directly.
int ArtUsage(const char* why) {
    if (why) std::fprintf(stderr, "wriggle art: %s\n", why);
    std::fprintf(stderr, "usage: wriggle art --sheet OUT.png [--only PREFIX] [--vision deutan|protan|grey] [--assets DIR]\n");
    return 2;
}
}  // namespace

// Picks the names from the index, lays them out as nodes in a bare world, draws a single frame and
// saves it. Returns 2 for bad arguments or a missing index, and 1 when the back end cannot open or
// the picture cannot be saved.
int RunArt(int argc, char** argv) {
    fs::path sheet, assets;
    std::string only, vision;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--sheet") { const char* v = next(); if (!v) return ArtUsage("--sheet needs a file"); sheet = v; }
        else if (a == "--only") { const char* v = next(); if (!v) return ArtUsage("--only needs a prefix"); only = v; }
        else if (a == "--vision") { const char* v = next(); if (!v) return ArtUsage("--vision needs deutan or protan"); vision = v; }
        else if (a == "--assets") { const char* v = next(); if (!v) return ArtUsage("--assets needs a folder"); assets = v; }
        else return ArtUsage(("unknown argument " + a).c_str());
    }
    if (sheet.empty()) return ArtUsage("--sheet OUT.png is required");
    // The filter is empty both for no --vision and for an unknown kind, so only a non-empty
    // argument without a filter is an error. Without --vision the empty filter goes on to the
    // screenshot.
    auto filter = colour_vision::Filter(vision);
    if (!vision.empty() && !filter) return ArtUsage("--vision takes deutan, protan or grey");
    if (assets.empty()) assets = Assets::FindRoot(argv[0]);

    std::ifstream index(assets / "art_index.txt");
    if (!index) {
        std::fprintf(stderr, "wriggle art: no art index in %s (run scripts/make_art.py)\n", assets.string().c_str());
        return 2;
    }
    std::vector<std::string> names;
    // rfind with position 0 tries only the start of the line, which makes it a prefix test: --only
    // Ab keeps "Sprites/Ab..." lines. Every kept name therefore begins with "Sprites/", which the
    // caption code relies on.
    for (std::string line; std::getline(index, line);)
        if (!line.empty() && line.rfind("Sprites/" + only, 0) == 0) names.push_back(line);
    if (names.empty()) return ArtUsage("no picture matches --only");

    // These must be set before the back end opens SDL. The last argument 0 keeps a value already
    // in the environment, so a caller can still choose another driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // Cells of 96 px pictures with a caption; a checkerboard behind shows transparency.
    constexpr int kCell = 128, kPic = 96, kCols = 12;
    // At least one name is left here, so cols is never zero in the division below. With 25
    // pictures, cols is 12, rows is (25 + 11) / 12 = 3, and the sheet is 1536 by 3 * 156 + 8 = 476
    // px.
    const int cols = std::min<int>(kCols, int(names.size()));
    const int rows = (int(names.size()) + cols - 1) / cols;
    const int width = cols * kCell, height = rows * (kCell + 28) + 8;

    World world;
    world.GetAssets().SetRoot(assets);
    sdl::Options options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.sound = false;
    sdl::Backend backend(world, options);
    if (!backend.Ok()) {
        std::fprintf(stderr, "wriggle art: %s\n", backend.Error().c_str());
        return 1;
    }
    Node& camNode = world.Root().AddChild("Camera");
    auto& cam = camNode.AddComponent<Camera>();
    cam.background = {236, 238, 244, 255};
    // One world unit is one picture (96 px); the origin is the top-left cell.
    const float unit = float(kPic);
    // The orthographic size is half the visible height in units. For a 476 px sheet that is 476 /
    // 2 / 96 = 2.48, which makes one unit cover exactly 96 px.
    cam.orthographicSize = float(height) / 2 / unit;
    // The camera looks at the middle of the sheet. Its y is negative because rows go down from the
    // origin while world y goes up.
    camNode.SetLocalPosition({float(width) / 2 / unit, -float(height) / 2 / unit, -10});
    Node& canvasNode = world.Root().AddChild("Canvas");
    auto& canvas = canvasNode.AddComponent<Canvas>();
    // The reference resolution equals the window, so caption positions and sizes can be given in
    // sheet pixels.
    canvas.referenceResolution = {float(width), float(height)};
    for (size_t i = 0; i < names.size(); ++i) {
        int c = int(i) % cols, r = int(i) / cols;
        // Each row is 156 px high: the 128 px cell and 28 px for the caption. The first picture is
        // centred at 64 px across and 8 + 48 = 56 px down, which is (0.67, -0.58) in units.
        float cx = (float(c) * kCell + kCell / 2.f) / unit, cy = -(float(r) * (kCell + 28) + 8 + kPic / 2.f) / unit;
        Node& back = world.Root().AddChild("Back");
        back.SetLocalPosition({cx, cy, 0});
        auto& bs = back.AddComponent<SpriteRenderer>();
        bs.size = {1.1f, 1.1f};
        bs.color = (c + r) % 2 ? Color{214, 218, 228, 255} : Color{200, 205, 218, 255};
        bs.sortingOrder = -1;
        Node& pic = world.Root().AddChild(names[i]);
        pic.SetLocalPosition({cx, cy, 0});
        auto& sr = pic.AddComponent<SpriteRenderer>();
        sr.sprite = names[i];
        // Keep each picture's own shape inside the square.
        if (auto size = world.GetAssets().PictureSize(names[i]); size && size->first > 0 && size->second > 0) {
            // The longer side becomes one unit: a 200 x 100 picture is drawn at 1 x 0.5. Pictures
            // of unknown or zero size skip this and keep the renderer's own size, which also
            // avoids a division by zero.
            float k = std::max(size->first, size->second);
            sr.size = {size->first / k, size->second / k};
        }
        Node& cap = canvasNode.AddChild("Caption");
        // Drops the 8 characters of "Sprites/", which the index filter has made sure of.
        std::string label = names[i].substr(8);
        if (label.size() > 4 && label.compare(label.size() - 4, 4, ".svg") == 0) label.resize(label.size() - 4);
        // Canvas positions count from the centre with y up, unlike the world positions above. On a
        // 1536 x 476 sheet the first caption is at 64 - 768 = -704 and 238 - 126 = 112.
        float px = float(c) * kCell + kCell / 2.f - float(width) / 2;
        float py = float(height) / 2 - (float(r) * (kCell + 28) + 8 + kPic + 22);
        cap.SetLocalPosition({px, py, 0});
        cap.AddComponent<RectTransform>().size = {float(kCell - 6), 36};
        auto& l = cap.AddComponent<Label>();
        l.text = label;
        l.fontSize = 14;
        l.color = {43, 43, 58, 255};
    }
    world.Step();
    backend.Draw();
    if (!backend.SaveScreenshot(sheet, filter)) return 1;
    std::printf("%zu pictures on %s\n", names.size(), sheet.string().c_str());
    return 0;
}
