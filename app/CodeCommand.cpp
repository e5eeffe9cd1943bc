// wriggle code LEVEL.json                   prints the level's code
// wriggle code --decode CODE --out LEVEL.json  writes the level a code holds
#include <cstdio>
#include <string>

#include "app/Commands.h"
#include "core/LevelCode.h"
#include "core/LevelFile.h"
#include "engine/Assets.h"
#include "game/PlayableLevel.h"
#include "undo_hint/HintManager.h"

namespace {

int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle code: %s\n", message.c_str());
    return 2;
}

}  // namespace

int RunCode(int argc, char** argv) {
    const char* usage = "usage: wriggle code LEVEL.json | wriggle code --decode CODE --out LEVEL.json";
    std::string level, code, out;
    bool decode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that comes last without its value fails this test and falls through to the
        // unknown-argument message; --out does the same.
        if (a == "--decode" && i + 1 < argc) {
            decode = true;
            code = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::printf("%s\n", usage);
            return 0;
        } else if (!a.empty() && a[0] != '-' && level.empty()) {
            level = a;
        } else {
            return Bad("unknown argument '" + a + "'; " + usage);
        }
    }
    std::string error;
    if (decode) {
        // Decoding needs --out and takes no level file; encoding below needs a level file and
        // takes no --out. Mixed forms get the usage text.
        if (out.empty() || !level.empty()) return Bad(usage);
        LevelFile l;
        // The decoder is given the scene's capacities, read from the assets folder, so it can hold
        // the level to them.
        const auto capacities = SceneCapacities(engine::Assets::FindRoot(argv[0]));
        if (!DecodeLevelCode(code, l, error, capacities)) return Bad(error);
        if (!WriteFileAtomically(out, WriteLevel(l), error)) return Bad(error);
        return 0;
    }
    if (level.empty() || !out.empty()) return Bad(usage);
    LevelFile l;
    if (!ReadLevelFile(level, l, error)) return Bad(error);
    std::string text;
    // The reason from the encoder does not have to name the file, so the path is put in front.
    // Only the code itself goes to standard output, ready to be piped.
    if (!EncodeLevelCode(l, text, error)) return Bad(level + ": " + error);
    std::printf("%s\n", text.c_str());
    return 0;
}
