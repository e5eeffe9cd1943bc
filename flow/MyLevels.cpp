/*
 * Keeps the player's levels as numbered files and finds them again from their names, with no index
 * beside them. NumberOf is the one reading of a file name: List picks and orders files by it, Save
 * chooses a new number with it, and Load and Delete test names through it. A level goes through
 * the level reader before it is listed or written, so one that does not parse is neither shown nor
 * saved.
 */
#include "flow/MyLevels.h"

#include <algorithm>

#include "undo_hint/HintManager.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kPrefix = "My level ";

// The number of a file we wrote; 0 for any other file.
int NumberOf(const fs::path& file) {
    // "My level 12.json" gives 12. The limit of six digits keeps stoi within int, so "My level
    // 1234567.json" gives 0.
    const std::string stem = file.stem().string();
    if (file.extension() != ".json" || stem.rfind(kPrefix, 0) != 0) return 0;
    const std::string digits = stem.substr(std::char_traits<char>::length(kPrefix));
    if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
    return std::stoi(digits);
}

// Only names this module makes reach the file system.
bool ValidName(const std::string& name) { return NumberOf(fs::path(name + ".json")) > 0; }
}  // namespace

fs::path MyLevels::Folder(const fs::path& dataFolder) { return dataFolder / "MyLevels"; }

std::vector<MyLevelEntry> MyLevels::List(const fs::path& dataFolder) {
    std::vector<std::pair<int, MyLevelEntry>> found;
    std::error_code ec;
    if (dataFolder.empty() || !fs::is_directory(Folder(dataFolder), ec)) return {};
    // If the folder cannot be opened, ec takes the error and the loop has nothing to walk.
    for (const auto& e : fs::directory_iterator(Folder(dataFolder), ec)) {
        const int n = NumberOf(e.path());
        if (n <= 0 || !e.is_regular_file(ec)) continue;
        LevelFile level;
        std::string error;
        if (!ReadLevelFile(e.path(), level, error)) continue;
        MyLevelEntry entry;
        entry.name = e.path().stem().string();
        entry.file = e.path();
        entry.checked = !level.hintData.allStep.empty();
        entry.width = level.mapData.SizeX;
        entry.height = level.mapData.SizeY;
        found.push_back({n, entry});
    }
    // Directory order is unspecified, and sorting by name would put 10 before 2.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<MyLevelEntry> out;
    for (auto& [n, e] : found) out.push_back(std::move(e));
    return out;
}

bool MyLevels::Save(const fs::path& dataFolder, std::string& name, const LevelFile& level, std::string& error) {
    if (dataFolder.empty()) {
        error = "this game has no data folder to save into";
        return false;
    }
    const std::string text = WriteLevel(level);
    LevelFile check;
    if (!ParseLevel(text, "the level", check, error)) return false;
    std::error_code ec;
    // The error code is not examined; the result of the write below decides.
    fs::create_directories(Folder(dataFolder), ec);
    std::string target = name;
    if (target.empty()) {
        int n = 1;
        // One above the highest listed number: 1, 2 and 5 give 6, so gaps are not refilled. List
        // omits files that do not read, so the loop below steps past names still taken, here to 7
        // if a damaged file holds 6.
        for (const auto& e : List(dataFolder)) n = std::max(n, NumberOf(e.file) + 1);
        while (fs::exists(Folder(dataFolder) / (kPrefix + std::to_string(n) + ".json"), ec)) ++n;
        target = kPrefix + std::to_string(n);
    } else if (!ValidName(target)) {
        error = "\"" + target + "\" is not a name of my levels";
        return false;
    }
    if (!WriteFileAtomically(Folder(dataFolder) / (target + ".json"), text, error)) return false;
    // Set only after the write, so a failed first save leaves the name empty and a retry picks a
    // number afresh.
    name = target;
    return true;
}

bool MyLevels::Load(const fs::path& dataFolder, const std::string& name, LevelFile& out, std::string& error) {
    if (!ValidName(name)) {
        error = "\"" + name + "\" is not a name of my levels";
        return false;
    }
    return ReadLevelFile(Folder(dataFolder) / (name + ".json"), out, error);
}

bool MyLevels::Delete(const fs::path& dataFolder, const std::string& name) {
    if (!ValidName(name)) return false;
    std::error_code ec;
    // Also false when there was no such file.
    return fs::remove(Folder(dataFolder) / (name + ".json"), ec);
}
