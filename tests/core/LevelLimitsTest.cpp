// Files no real level comes near are refused with one line, before anything
// of them is built; the limits themselves leave room for every real level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/LevelFile.h"

namespace {
using nlohmann::json;

// A valid level of the given size: a walled box with the worm at the bottom left.
json BoxLevel(int sx, int sy) {
    // Rows run from top to bottom: the last is all '1', the one above it starts with the worm
    // "39", and the rest is '0'. The worm needs sx of at least 3 and sy of at least 2; a smaller
    // box has none and would be refused for that instead.
    json rows = json::array();
    for (int y = 0; y < sy; ++y) {
        std::string row(size_t(sx), '0');
        if (y == sy - 1) row.assign(size_t(sx), '1');
        if (y == sy - 2 && sx >= 3) { row[0] = '3'; row[1] = '9'; }
        rows.push_back(row);
    }
    return {{"mapData", {{"SizeX", sx}, {"SizeY", sy}, {"Data", rows}}}};
}

// Puts count copies of a code into the grid, 120 to a row from column 2 on, which leaves the worm
// in columns 0 and 1 alone. Copy 0 lands at column 2 of row 0, copy 119 at column 121, and copy
// 120 at column 2 of row 1. The level must therefore be at least 122 wide and have a row for every
// 120 copies.
json WithCode(json level, int count, char code) {
    auto& rows = level["mapData"]["Data"];
    for (int i = 0; i < count; ++i) {
        // A character inside a JSON string cannot be indexed through the json value, so the row is
        // taken out, changed and stored back.
        std::string row = rows[size_t(i / 120)].get<std::string>();
        row[size_t(i % 120 + 2)] = code;
        rows[size_t(i / 120)] = row;
    }
    return level;
}

// One case of the table. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct Limit {
    const char* name;
    json level;
    const char* message;  // part of the refusal; empty when the level is fine
};

class LevelLimit : public ::testing::TestWithParam<Limit> {};

TEST_P(LevelLimit, IsKeptWithOneMessage) {
    LevelFile level;
    std::string error;
    const bool ok = ParseLevel(GetParam().level.dump(), "big.json", level, error);
    // The empty message marks the cases that sit exactly on a limit. They guard against a bound
    // that is one too strict, as their partners guard against one too loose.
    if (std::string(GetParam().message).empty()) {
        EXPECT_TRUE(ok) << error;
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The same step n times, on the cell of the worm's head at column 1, row 2. Repeats are accepted,
// so the number of steps is what decides the result.
json Steps(int n) {
    json level = BoxLevel(8, 4);
    json steps = json::array();
    for (int i = 0; i < n; ++i) steps.push_back({{"PositionMapX", 1}, {"PositionMapY", 2}, {"Direction", 4}});
    level["hintData"] = {{"allStep", steps}};
    return level;
}

// Each bar adds two cells, in rows 0 and 1 of one column, and one direction, which keeps the two
// lists in step. For 65 bars that makes 130 cells, still below the limit of 256 list entries, so
// the bar count is what gets refused.
json SlideBars(int n) {
    json level = BoxLevel(120, 100);
    json cells = json::array(), dirs = json::array();
    for (int i = 0; i < n; ++i) {
        cells.push_back({i % 100, 0});
        cells.push_back({i % 100, 1});
        dirs.push_back(false);
    }
    level["mapData"]["listSlideBarPos"] = cells;
    level["mapData"]["listSlideBarDirectionHorzontal"] = dirs;
    return level;
}

// This list may differ in length from listButtonOpenDoorPos, so making it long does not set off a
// mismatch between paired lists first.
json LongList(int n) {
    json level = BoxLevel(8, 4);
    json cells = json::array();
    for (int i = 0; i < n; ++i) cells.push_back({0, 0});
    level["mapData"]["listButtonOpenDoorPosData"] = cells;
    return level;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelLimit,
    ::testing::Values(Limit{"Largest", BoxLevel(kMaxLevelSide, kMaxLevelSide), ""},
                      Limit{"TooWide", BoxLevel(kMaxLevelSide + 1, 4), "between 1 and 128"},
                      Limit{"TooTall", BoxLevel(4, kMaxLevelSide + 1), "between 1 and 128"},
                      Limit{"LasersAtTheLimit", WithCode(BoxLevel(128, 60), kMaxLevelLasers, 'r'), ""},
                      Limit{"TooManyLasers", WithCode(BoxLevel(128, 60), kMaxLevelLasers + 1, 'r'), "65 lasers"},
                      Limit{"TooManySlideBarButtons", WithCode(BoxLevel(128, 60), kMaxLevelSlideBarButtons + 1, 'Q'),
                            "65 slide-bar buttons"},
                      Limit{"TooManySlideBars", SlideBars(kMaxLevelSlideBars + 1), "65 slide bars"},
                      Limit{"HintAtTheLimit", Steps(kMaxLevelHintSteps), ""},
                      Limit{"HintTooLong", Steps(kMaxLevelHintSteps + 1), "at most 10000"},
                      Limit{"ListTooLong", LongList(kMaxLevelListEntries + 1), "at most 256"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelLimit, APaddedFileIsRefusedByItsSizeAlone) {
    // Valid JSON, a valid level, and 5 MB of blanks after it.
    std::string text = BoxLevel(8, 4).dump();
    // 5 MB is 5242880 bytes, above the limit of 4194304. As blanks after a JSON value are allowed,
    // nothing but the size can be the reason for a refusal.
    text.append(5u * 1024 * 1024, ' ');
    LevelFile level;
    std::string error;
    EXPECT_FALSE(ParseLevel(text, "padded.json", level, error));
    EXPECT_NE(error.find("at most 4194304 bytes"), std::string::npos) << error;

    const auto path = std::filesystem::path(::testing::TempDir()) / "padded.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read below.
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_FALSE(ReadLevelFile(path, level, error));
    EXPECT_EQ(error, path.string() + ": the file is " + std::to_string(text.size()) +
                         " bytes; a level file may hold at most 4194304 bytes");
    // A file just under the limit is read.
    std::filesystem::resize_file(path, kMaxLevelFileBytes);
    // The cut removes only blanks, as the level itself is far shorter than the limit. Exactly
    // kMaxLevelFileBytes is accepted, so the bound is inclusive.
    EXPECT_TRUE(ReadLevelFile(path, level, error)) << error;
    std::filesystem::remove(path);
}

}  // namespace
