#pragma once
// Tile maps of the Tiled editor (its JSON map format) as level files, and
// level files as Tiled maps (TMX or JSON) for editing.
//
// A map holds the grid in its first tile layer: tile number t, as the layer
// data writes it (flip flags masked off), is code t of LevelCreator::Values
// (0: an empty cell), whatever the tile set's first number; a tile whose tile
// set gives it a "code" property has that code instead. The lists the grid cannot hold come from objects of any
// object layer, by type (or class): "door" (its cell; bool property
// "closed"), "doorButton" (its cell; int properties "codeX", "codeY" when its
// look comes from another cell), "slideBar" (its first cell; int properties
// "toX", "toY" for the second; bool "horizontal"), "teleport" (its cell;
// string property "direction", one of cdefCDEF; listed in pairs by order).
// Objects of one type keep their order. Map properties: "IsGravityReversed"
// (bool), "mapOffset" and "mapScale" (text "x,y,z"), "hintData" (the hint's
// JSON text).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelFile.h"

struct TiledProperty {
    std::string name;
    std::string type;   // "string", "bool", "int", "float", ...
    std::string value;  // as text; bools "true"/"false"
};

struct TiledObject {
    int id = 0;
    std::string type;  // "type", or "class" in newer maps
    double x = 0, y = 0, width = 0, height = 0;
    uint32_t gid = 0;  // a tile object's tile; its y is its bottom edge
    bool point = false;
    std::vector<TiledProperty> properties;
};

struct TiledChunk {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> data;
};

// One layer (fields of the map format; the extra ones after `y`).
struct Layers {
    std::vector<uint32_t> data;  // one tile number per cell, rows from the top
    int height = 0;
    int id = 0;
    std::string name;
    double opacity = 1;
    bool visible = true;
    int width = 0;
    int x = 0, y = 0;
    std::string type = "tilelayer";  // "tilelayer", "objectgroup", "group", "imagelayer"
    std::vector<TiledChunk> chunks;  // infinite maps
    std::vector<TiledObject> objects;
    std::vector<Layers> layers;  // a group's layers
};

// One tile set: by reference (`source`) or embedded (then `tiles` may carry a
// "code" property each, which overrides the code the tile's number names).
struct TiledSet {
    int firstgid = 1;
    std::string source;
    std::string name;
    int tilecount = 0;
    std::vector<std::pair<int, std::string>> tileCodes;  // tile id, cell code
};

struct LevelModel {
    int compressionlevel = -1;
    int height = 0;
    bool infinite = false;
    std::vector<Layers> layers;
    int nextlayerid = 0, nextobjectid = 0;
    std::string orientation = "orthogonal";
    std::string tiledversion;
    int tileheight = 0;
    std::vector<TiledSet> tilesets;
    int tilewidth = 0;
    std::string type = "map";
    std::string version;  // text, also when the file gives a number
    int width = 0;
    std::vector<TiledProperty> properties;
};

// A map of the largest grid a level may hold, base64 and all, is far smaller.
inline constexpr std::size_t kMaxTiledMapBytes = 4u << 20;

// Reads a Tiled JSON map: layer data as a CSV array or base64 (uncompressed,
// zlib, gzip or zstd), flip flags masked off, chunks of infinite maps joined
// into the smallest grid holding every tile. On failure one line naming the
// file (and the cell or layer) is in `error`.
bool ParseTiledMap(std::string_view text, const std::string& sourceName, LevelModel& out, std::string& error);

// The map as a level: grid, object lists and map properties, checked by the
// level reader.
bool TiledMapToLevel(const LevelModel& map, const std::string& sourceName, LevelFile& out, std::string& error,
                     const LevelCapacities& capacities = {});
bool ImportTiledFile(const std::filesystem::path& path, LevelFile& out, std::string& error,
                     const LevelCapacities& capacities = {});

// The game's picture of a cell code (a path under assets/Sprites), or null for
// codes drawn otherwise (the worm, the inert codes).
const char* CodePicture(char16_t code);

// The level as a Tiled map: ".tmx" gives TMX (XML), anything else JSON. The
// tile set shows the game's pictures from `assets` (paths relative to
// `outFile`'s folder); codes without one get a picture written beside the
// map in "<name>-tiles/".
bool ExportTiledMap(const LevelFile& level, const std::filesystem::path& outFile, const std::filesystem::path& assets,
                    std::string& text, std::vector<std::pair<std::filesystem::path, std::string>>& extraFiles,
                    std::string& error);
