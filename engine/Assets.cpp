#include "engine/Assets.h"

#include <fstream>
#include <sstream>

#include "engine/Log.h"

#ifndef WRIGGLE_SOURCE_ASSETS
#define WRIGGLE_SOURCE_ASSETS ""
#endif

namespace engine {
namespace fs = std::filesystem;

fs::path Assets::PathOf(const std::string& name) const { return root_ / name; }

bool Assets::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::is_regular_file(PathOf(name), ec);
}

std::optional<std::string> Assets::LoadText(const std::string& name) const {
    // Asset names are ours, but never let one climb out of the assets folder.
    fs::path rel(name);
    for (auto& part : rel)
        if (part == "..") { LogError("ASSET REFUSED " + name); return std::nullopt; }
    std::ifstream in(PathOf(name), std::ios::binary);
    if (!in) { LogError("ASSET MISSING " + name); return std::nullopt; }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path Assets::FindRoot(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "assets", ec)) return dir / "assets";
        if (dir == dir.parent_path()) break;
    }
    if (fs::is_directory(WRIGGLE_SOURCE_ASSETS, ec)) return WRIGGLE_SOURCE_ASSETS;
    return "assets";
}

}  // namespace engine
