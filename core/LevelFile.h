#pragma once
// Level files: one JSON object per level,
//   {"mapData": {"SizeX", "SizeY", "Data": [rows, top first], optional lists...},
//    "hintData": {"allStep": [{"PositionMapX", "PositionMapY", "Direction"}]}}
// Reading is strict: a level is either read whole or refused with one message
// naming the file and the problem (row and column where it applies).
#include <filesystem>
#include <string>
#include <string_view>

#include "core/HintData.h"
#include "core/LevelLimits.h"
#include "core/MapData.h"

struct LevelFile {
    MapData mapData;
    HintData hintData;
};

// True when `code` may stand in a level file's grid.
bool IsLevelFileCode(char16_t code);

// Parses level text; `sourceName` names the file in the message. Text longer
// than kMaxLevelFileBytes is refused unread. On failure
// `out` is left untouched and `error` holds the one message.
bool ParseLevel(std::string_view text, const std::string& sourceName, LevelFile& out, std::string& error,
                const LevelCapacities& capacities = {});
// Reads at most kMaxLevelFileBytes: a larger file is refused by its size.
bool ReadLevelFile(const std::filesystem::path& path, LevelFile& out, std::string& error,
                   const LevelCapacities& capacities = {});

// The level as file text (the reader reads it back unchanged).
std::string WriteLevel(const LevelFile& level);
