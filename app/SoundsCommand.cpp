// wriggle sounds --list [--assets DIR]       every sound name with its clips and their lengths, as JSON
// wriggle sounds --play NAME [--assets DIR]  plays a sound (each of its clips in turn) or a clip file
// For designers: what the catalogue holds, and how it sounds on this machine.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "audio/SoundCatalog.h"
#include "engine/Audio.h"
#include "engine/World.h"
#include "engine/sdl/SdlBackend.h"

namespace fs = std::filesystem;

namespace {
// Returns 2 so that a caller can report and leave in one statement. A null why prints the two
// usage lines alone. The text passed in may come from a temporary string, since it is used only
// before the call returns.
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "wriggle sounds: %s\n", why);
    std::fprintf(stderr, "usage: wriggle sounds --list [--assets DIR]\n"
                         "       wriggle sounds --play NAME|CLIP [--assets DIR]\n");
    return 2;
}
}  // namespace

int RunSounds(int argc, char** argv) {
    bool list = false;
    std::string play;
    fs::path assetsDir;
    // argv[0] is the subcommand's own name, so the options start at 1. An option that needs a
    // value but comes last, such as a bare --play, fails its i + 1 < argc test and ends as an
    // unknown argument.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--list") list = true;
        else if (a == "--play" && i + 1 < argc) play = argv[++i];
        else if (a == "--assets" && i + 1 < argc) assetsDir = argv[++i];
        else return Usage(("unknown argument " + a).c_str());
    }
    // The two sides are equal when both options were given or neither was, so this one test
    // demands exactly one of them. An empty NAME counts as not given.
    if (list == !play.empty()) return Usage("give --list or --play NAME");
    engine::Assets assets(assetsDir.empty() ? engine::Assets::FindRoot(argv[0]) : assetsDir);
    SoundCatalog catalog = SoundCatalog::Load(assets);
    // Reads the whole clip to measure it. Gives nullopt both when the file can't be loaded and
    // when its length can't be told.
    auto seconds = [&](const std::string& clip) -> std::optional<double> {
        auto bytes = assets.LoadText(clip);
        return bytes ? engine::ClipSeconds(*bytes) : std::nullopt;
    };

    if (list) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (int i = 0; i < kSfxCount; ++i) {
            nlohmann::ordered_json entry;
            entry["id"] = i;
            entry["name"] = SFXName(SFX(i));
            entry["clips"] = nlohmann::ordered_json::array();
            for (auto& clip : catalog.ClipsOf(SFX(i))) {
                auto s = seconds(clip);
                // Rounded to whole milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235. A
                // clip of unknown length gets null, so it still appears in the list.
                entry["clips"].push_back({{"file", clip}, {"seconds", s ? nlohmann::ordered_json(std::round(*s * 1000) / 1000)
                                                                         : nlohmann::ordered_json()}});
            }
            out.push_back(entry);
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    }

    std::vector<std::string> clips;
    // A sound name wins over a clip file of the same name. Only the sound branch can leave clips
    // empty, which the next check turns into exit code 1 instead of the usage code 2.
    if (auto sfx = SFXFromName(play)) clips = catalog.ClipsOf(*sfx);
    else if (assets.Exists(play)) clips = {play};
    else return Usage(("no sound or clip named '" + play + "' (wriggle sounds --list names them)").c_str());
    if (clips.empty()) {
        std::fprintf(stderr, "wriggle sounds: %s has no clip in the catalogue\n", play.c_str());
        return 1;
    }
    // The last argument 0 keeps a driver already set in the environment. It has to come before the
    // backend is made.
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // sound only: no window needed
    engine::World world;
    // The world gets the same root as the catalogue, so a clip name means the same file to both.
    world.GetAssets().SetRoot(assets.Root());
    engine::sdl::Options options;
    options.hidden = true;
    engine::sdl::Backend backend(world, options);
    if (!backend.Ok() || !world.GetAudio().Audible()) {
        std::fprintf(stderr, "wriggle sounds: no audio device\n");
        return 1;
    }
    auto source = world.GetAudio().CreateSource();
    for (auto& clip : clips) {
        double s = seconds(clip).value_or(1);
        std::printf("%s  %.3f s\n", clip.c_str(), s);
        // Shows the line as the clip begins, even when the output goes to a pipe.
        std::fflush(stdout);
        source->PlayOneShot(clip, 1);
        // Playing doesn't wait for the clip to end, so the thread sleeps for its length plus a
        // short gap: a clip of 0.8 s holds the loop for 1.05 s. Without this the clips would
        // overlap and the last would be cut off. An unknown length counts as 1 s.
        std::this_thread::sleep_for(std::chrono::duration<double>(s + 0.25));
    }
    source.reset();  // before the device closes
    return 0;
}
