#pragma once
// "My levels": the levels a player made in the editor, one level file each
// in the "MyLevels" folder of the player's data folder. A level holding a
// recorded solution counts as checked.
#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelFile.h"

struct MyLevelEntry {
    std::string name;  // "My level 3"
    std::filesystem::path file;
    bool checked = false;
    int width = 0, height = 0;
};

namespace MyLevels {

std::filesystem::path Folder(const std::filesystem::path& dataFolder);
// Every readable level, by number; files that no longer read are left out.
std::vector<MyLevelEntry> List(const std::filesystem::path& dataFolder);
// Saves the level under `name`, or under a new name when `name` is empty (and
// then sets it). Refused, with the reader's reason, when the level would not
// read back; the file is written whole or not at all.
bool Save(const std::filesystem::path& dataFolder, std::string& name, const LevelFile& level, std::string& error);
bool Load(const std::filesystem::path& dataFolder, const std::string& name, LevelFile& out, std::string& error);
bool Delete(const std::filesystem::path& dataFolder, const std::string& name);

}  // namespace MyLevels
