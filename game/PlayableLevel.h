#pragma once
// The one way a level file from outside is read for play: every player of a
// file (`wriggle play --level`, `wriggle --level [--play | --screenshot]`, the
// fuzz targets) refuses the same files with the same message, using the pool
// limits of the scene configuration in the assets folder.
#include <filesystem>
#include <string>

#include "core/LevelFile.h"

// What the scene built from `assetsRoot` can show.
LevelCapacities SceneCapacities(const std::filesystem::path& assetsRoot);

bool ReadPlayableLevel(const std::filesystem::path& file, const std::filesystem::path& assetsRoot, LevelFile& out,
                       std::string& error);
