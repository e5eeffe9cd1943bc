/*
 * Turns rows of cell characters into levels, searches event lists for a run, and builds a
 * throwaway assets directory. PlayFixture passes its rows through LevelFromRows and opens the
 * result on its own game. PlayLevelAssets makes its directory when constructed and deletes it when
 * destroyed, so it must outlive a game that still reads from its Options().
 */
#include "Levels.h"

#include <unistd.h>

#include <algorithm>

namespace testing_support {

LevelFile LevelFromRows(const std::vector<std::string>& rows, bool gravityReversed) {
    LevelFile level;
    MapData& d = level.mapData;
    d.SizeY = int(rows.size());
    d.SizeX = rows.empty() ? 0 : int(rows[0].size());
    // The first row sets the width. Shorter rows keep VAL_FREE in their missing cells and longer
    // ones are cut: {"111", "1"} gives 3 x 2 with two free cells.
    d.Data.assign(size_t(d.SizeX) * size_t(d.SizeY), ZindleData::VAL_FREE);
    for (int y = 0; y < d.SizeY; ++y)
        for (int x = 0; x < d.SizeX && x < int(rows[size_t(y)].size()); ++x)
            d.Set(x, y, char16_t(static_cast<unsigned char>(rows[size_t(y)][size_t(x)])));
    d.IsGravityReversed = gravityReversed;
    return level;
}

GameOptions TestGameOptions() {
    GameOptions o;
#ifdef WRIGGLE_ASSETS
    o.assets = WRIGGLE_ASSETS;
#endif
    return o;
}

bool HasEventRun(const std::vector<std::string>& events, const std::vector<std::string>& expected) {
    if (expected.size() > events.size()) return false;
    // An empty `expected` matches at i = 0, even when there are no events.
    for (size_t i = 0; i + expected.size() <= events.size(); ++i)
        if (std::equal(expected.begin(), expected.end(), events.begin() + long(i))) return true;
    return false;
}

PlayLevelAssets::PlayLevelAssets() {
    namespace fs = std::filesystem;
    static int counter = 0;
    dir = fs::temp_directory_path() / ("wriggle-play-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Process ids are reused, so a directory left by an earlier run may have this name.
    fs::remove_all(dir);
    fs::create_directories(dir / "RoridAdove" / "Easy");
#ifdef WRIGGLE_ASSETS
    for (const auto& e : fs::directory_iterator(WRIGGLE_ASSETS))
        if (e.path().filename() != "RoridAdove") fs::create_symlink(e.path(), dir / e.path().filename());
#endif
#ifdef WRIGGLE_TEST_DATA
    for (const auto& e : fs::directory_iterator(fs::path(WRIGGLE_TEST_DATA) / "data" / "play_levels"))
        fs::copy_file(e.path(), dir / "RoridAdove" / "Easy" / e.path().filename());
#endif
}

PlayLevelAssets::~PlayLevelAssets() {
    std::error_code ec;
    // Removes the symlinks themselves, not the assets they point to; with `ec`, a file system
    // error does not throw from the destructor.
    std::filesystem::remove_all(dir, ec);
}

GameOptions PlayLevelAssets::Options() const {
    GameOptions o;
    o.assets = dir;
    return o;
}

PlayFixture::PlayFixture(const std::vector<std::string>& rows, bool gravityReversed, int number, GameMode mode) {
    player.Open(LevelFromRows(rows, gravityReversed), number, mode);
}

std::string Rows(const PlayResult& r) {
    std::string s;
    for (size_t i = 0; i < r.rows.size(); ++i) s += (i ? "/" : "") + r.rows[i];
    return s;
}

}  // namespace testing_support
