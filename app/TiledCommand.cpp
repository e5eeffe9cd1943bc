// wriggle import --tiled MAP.json --out LEVEL.json
// wriggle export --tiled LEVEL.json --out MAP.tmx|MAP.json
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Commands.h"
#include "core/LevelFile.h"
#include "core/TiledMap.h"
#include "engine/Assets.h"
#include "undo_hint/HintManager.h"

namespace fs = std::filesystem;

namespace {

// The one place that prints a failure for both commands. Its 2 is the exit code for wrong
// arguments and for failed reads or writes alike.
int Bad(const char* command, const std::string& message) {
    std::fprintf(stderr, "wriggle %s: %s\n", command, message.c_str());
    return 2;
}

// Accepts the two options in either order, and the last one wins if repeated. False with bad
// filled means an argument it doesn't know or one without its value; false with bad empty means
// that a path is missing. Both callers choose their message by that difference.
bool Args(int argc, char** argv, std::string& in, std::string& out, std::string& bad) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--tiled" || a == "--out") && i + 1 < argc) {
            (a == "--tiled" ? in : out) = argv[++i];
        } else {
            bad = a;
            return false;
        }
    }
    return !in.empty() && !out.empty();
}

}  // namespace

int RunImport(int argc, char** argv) {
    const char* usage = "usage: wriggle import --tiled MAP.json --out LEVEL.json (a map saved by the Tiled editor as a JSON map)";
    std::string in, out, bad;
    if (!Args(argc, argv, in, out, bad))
        return Bad("import", (bad.empty() ? std::string("--tiled and --out are required; ")
                                          : "unknown argument '" + bad + "'; ") + usage);
    LevelFile level;
    std::string error;
    // Nothing is written until the map has been read in full, so a map that fails to import leaves
    // the output path alone.
    if (!ImportTiledFile(in, level, error)) return Bad("import", error);
    if (!WriteFileAtomically(out, WriteLevel(level), error)) return Bad("import", error);
    return 0;
}

int RunExport(int argc, char** argv) {
    const char* usage = "usage: wriggle export --tiled LEVEL.json --out MAP.tmx|MAP.json";
    std::string in, out, bad;
    if (!Args(argc, argv, in, out, bad))
        return Bad("export", (bad.empty() ? std::string("--tiled and --out are required; ")
                                          : "unknown argument '" + bad + "'; ") + usage);
    LevelFile level;
    std::string error, text;
    if (!ReadLevelFile(in, level, error)) return Bad("export", error);
    std::vector<std::pair<fs::path, std::string>> extra;
    if (!ExportTiledMap(level, out, engine::Assets::FindRoot(argv[0]), text, extra, error))
        return Bad("export", in + ": " + error);
    // The files that go with the map are written before the map itself. If one fails, the command
    // stops and no new map appears that would refer to it.
    for (auto& [path, content] : extra) {
        // Passing an error code keeps create_directories from throwing. Its result isn't looked
        // at: if the folder is not there, the write below is what fails and reports it.
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (!WriteFileAtomically(path, content, error)) return Bad("export", error);
    }
    if (!WriteFileAtomically(out, text, error)) return Bad("export", error);
    return 0;
}
