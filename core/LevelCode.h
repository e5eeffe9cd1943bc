#pragma once
// Level codes: a whole level (grid, object lists, gravity, the recorded
// solution when there is one) as a short text to pass on, in a versioned
// binary form with a check sum, written in the URL-safe base64 alphabet
// (A-Z a-z 0-9 - _), so it fits a chat message or a page address.
//
// Binary form, version 1: one byte 0xA0 | version, then a bit stream (sizes,
// a palette of the level's codes with canonical Huffman code lengths, the
// cells, the lists, the hint as directions with the cells they reach), padded
// to a byte, then a CRC-24 of everything before it.
#include <string>
#include <string_view>

#include "core/LevelFile.h"

inline constexpr int kLevelCodeVersion = 1;
// A code longer than this is no level anyone typed or pasted.
inline constexpr size_t kMaxLevelCodeChars = 64 * 1024;

// The level as its code. Fails (with why) only for a level the reader would
// refuse or one with a code that no level file holds.
bool EncodeLevelCode(const LevelFile& level, std::string& code, std::string& error);

// The level a code holds, checked by the level reader with `capacities`.
// Accepts surrounding blanks and a pasted page address ("...#level=CODE").
// On failure `out` is untouched and `error` reads
// "This level code is damaged: " and why.
bool DecodeLevelCode(std::string_view text, LevelFile& out, std::string& error,
                     const LevelCapacities& capacities = {});

// The code part of pasted text or a page address: blanks dropped, and what
// follows "level=" when the text holds it.
std::string LevelCodeFromText(std::string_view text);
