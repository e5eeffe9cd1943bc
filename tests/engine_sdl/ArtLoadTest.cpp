// Every picture of the art loads through the real SVG renderer, and every
// shipped level draws with no missing or unreadable picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/LevelFile.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/sdl/SdlBackend.h"
#include "game/Game.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Two tests put the shipped assets through a real sdl::Backend on SDL's dummy drivers and software
// renderer, and the log is their verdict. A LogCapture opened before the world collects error
// lines, and PictureErrors keeps those about pictures, which must come to none. One test draws
// every name in the art index as a sprite, batch by batch; the other loads level files through
// Game and steps each. Headless must run before the back end is made, since SDL looks at these
// variables when it starts.
void Headless() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Returns the matching lines themselves rather than a count, so a failing EXPECT_EQ prints which
// pictures broke.
std::vector<std::string> PictureErrors(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.error)
        if (line.find("PICTURE") != std::string::npos || line.find("ASSET") != std::string::npos ||
            line.find("SKINS") != std::string::npos)
            out.push_back(line);
    return out;
}

TEST(ArtLoad, EveryPictureOfTheArtIndexRasterises) {
    Headless();
    std::ifstream index(fs::path(WRIGGLE_ASSETS) / "art_index.txt");
    ASSERT_TRUE(index);
    std::vector<std::string> names;
    for (std::string line; std::getline(index, line);)
        if (!line.empty()) names.push_back(line);
    // A floor on the count, so a cut index cannot pass by drawing next to nothing.
    ASSERT_GT(names.size(), 300u);
    LogCapture log;
    World world;
    world.GetAssets().SetRoot(WRIGGLE_ASSETS);
    sdl::Options o;
    o.hidden = true;
    o.sound = false;
    sdl::Backend backend(world, o);
    ASSERT_TRUE(backend.Ok()) << backend.Error();
    world.Root().AddChild("Camera").AddComponent<Camera>().orthographicSize = 5;
    // Drawn a few at a time at play size, all at the middle of the screen.
    for (size_t i = 0; i < names.size(); i += 40) {
        // With 90 names the batches would start at 0, 40 and 80, and std::min ends the last one at
        // 90.
        Node& batch = world.Root().AddChild("Batch");
        for (size_t j = i; j < std::min(names.size(), i + 40); ++j) {
            auto& sr = batch.AddChild(names[j]).AddComponent<SpriteRenderer>();
            sr.sprite = names[j];
        }
        backend.Draw();
        batch.Destroy();
    }
    EXPECT_EQ(PictureErrors(log), std::vector<std::string>{});
}

TEST(ArtLoad, EveryShippedLevelDrawsWithNoMissingPicture) {
    Headless();
    LogCapture log;
    std::unique_ptr<sdl::Backend> backend;
    GameOptions options;
    options.assets = WRIGGLE_ASSETS;
    // The back end needs the world that Game makes, so it is built in this hook and held outside
    // the game.
    options.prepareWorld = [&](World& w) {
        w.GetAssets().SetRoot(WRIGGLE_ASSETS);
        sdl::Options o;
        o.hidden = true;
        o.sound = false;
        backend = std::make_unique<sdl::Backend>(w, o);
    };
    {
        Game game(options);
        ASSERT_TRUE(backend && backend->Ok());
        int levels = 0;
        for (const char* dir : {"RoridAdove/Easy", "Challenge"})
            for (const auto& e : fs::directory_iterator(fs::path(WRIGGLE_ASSETS) / dir)) {
                LevelFile level;
                std::string error;
                if (e.path().extension() != ".json" || !ReadLevelFile(e.path(), level, error)) continue;
                game.LoadLevel(level, 1);
                game.world.StepFrames(12);
                ++levels;
            }
        EXPECT_GT(levels, 10);
        backend.reset();  // the back end goes before the world it drew
    }
    EXPECT_EQ(PictureErrors(log), std::vector<std::string>{});
}

}  // namespace
