#pragma once
// What the fuzz targets share: the game's own assets and a silent log (a
// fuzzer runs millions of inputs; their log lines would only slow it down).
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Log.h"

namespace fuzz {

inline const std::filesystem::path& AssetsRoot() {
    static const std::filesystem::path root = WRIGGLE_ASSETS;
    return root;
}

inline void Quiet() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::SetLogSink([](engine::LogLevel, std::string_view) {});
}

// A folder of this process's own under the system's temporary folder.
inline std::filesystem::path ScratchFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("wriggle-fuzz-") + name + "-" +
                                                         std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace fuzz
