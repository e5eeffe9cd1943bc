#pragma once
// Reading files the game did not write itself (levels, maps, settings,
// catalogues, scripts): only regular files, never more than a bound, and JSON
// nested no deeper than a bound, so a hostile file costs a refusal, not a hang,
// the memory of the machine or the stack.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

inline constexpr int kJsonMaxDepth = 64;
// A settings file, a catalogue, a sound list.
inline constexpr std::uintmax_t kSmallDataBytes = 1u << 20;
// A level, a map, a script.
inline constexpr std::uintmax_t kLargeDataBytes = 16u << 20;

// The whole file into `out`. A FIFO, device or folder is refused at once
// (it is never waited on), as is a file past `maxBytes`. On failure `error`
// is one line naming the file; `what` names the kind of file in it.
bool ReadDataFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& out, std::string& error,
                  const char* what = "a data file");

// True when no array or object in `text` nests deeper than `maxDepth`
// (brackets inside strings do not count). Cheap, and safe on any bytes.
bool JsonNestingWithin(std::string_view text, int maxDepth = kJsonMaxDepth);

// Parses JSON the game did not write: nesting past the bound is refused before
// the parser sees it. A discarded value on failure; `error` then says why when
// it was the nesting (no file name: the caller names its file), and is empty
// when the text is simply not JSON.
nlohmann::json ParseDataJson(std::string_view text, std::string& error, int maxDepth = kJsonMaxDepth);
nlohmann::ordered_json ParseDataJsonOrdered(std::string_view text, std::string& error, int maxDepth = kJsonMaxDepth);

// Opens a file the game writes in its data folder for appending or writing,
// refusing to follow a link placed where the file belongs. -1 with errno set.
int OpenDataFileForWrite(const std::filesystem::path& path, bool append);

}  // namespace engine
