#pragma once
// Preview pictures of levels, drawn by the game from the level files: each
// cell becomes a small shape in the object's colour, walls joined into one
// mass. Made once per level as an SVG kept in the assets' memory (the back
// end rasterises it once per size and caches it), so every new level file
// gets its picture for free.
#include <string>

#include "core/GameMode.h"
#include "core/MapData.h"

namespace ui {
// The asset name of the preview of `level` (1-based) of `mode`; empty when
// the level cannot be read (one error line).
std::string LevelPreviewPicture(int level, GameMode mode);
// The picture itself, for one level description.
std::string LevelPreviewSvg(const MapData& map);
}  // namespace ui
