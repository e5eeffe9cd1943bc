// Tile maps from the real Tiled editor as levels, and levels as Tiled maps.
// The exports in tests/data/tiled/exports were written by Tiled 1.8 itself
// (tests/data/tiled/make-maps) from the TMX maps beside them, drawn by the
// level format's numbering (tile number t is code t of LevelCreator::Values).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/LevelCreator.h"
#include "core/LevelFile.h"
#include "core/TiledMap.h"
#include "engine/World.h"
#include "game/Solver.h"
#include "tests/support/Levels.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kData = fs::path(WRIGGLE_TEST_DATA) / "data" / "tiled";

// What every test map holds: a level with two doors, their buttons, a hint.
LevelFile Expected() {
    LevelFile l = testing_support::LevelFromRows(
        {"1111111111", "10000m0001", "1339M00L01", "1111000X01", "1111l11111", "1111111111"});
    l.mapData.mapOffset = {0, -3, 0};
    l.mapData.listOpenDoorPos = {{5, 1}, {4, 4}};
    l.mapData.listOpenDoorStateClose = {true, false};
    l.mapData.listButtonOpenDoorPos = {{4, 2}, {7, 2}};
    l.hintData.allStep = {{4, 2, 4}};
    return l;
}

std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TiledExport : public testing::TestWithParam<std::string> {};

TEST_P(TiledExport, ReadsAsTheLevelItShows) {
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ImportTiledFile(kData / "exports" / (GetParam() + ".json"), level, error)) << error;
    EXPECT_EQ(WriteLevel(level), WriteLevel(Expected()));
}

INSTANTIATE_TEST_SUITE_P(Encodings, TiledExport,
                         testing::Values("csv", "base64", "zlib", "gzip", "zstd", "csv-plain", "base64-plain",
                                         "zlib-plain", "gzip-plain", "zstd-plain", "external", "external-embedded",
                                         "infinite"),
                         [](const auto& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// Row by row as drawn, and the level plays: its shortest solution wins on
// the game itself.
TEST(TiledExport, NumberedMapsImportToTheirRowsAndPlay) {
    for (const char* name : {"csv-plain", "zstd-plain", "base64-plain"}) {
        LevelFile level;
        std::string error;
        ASSERT_TRUE(ImportTiledFile(kData / "exports" / (std::string(name) + ".json"), level, error)) << error;
        const std::vector<std::string> rows = {"1111111111", "10000m0001", "1339M00L01",
                                               "1111000X01", "1111l11111", "1111111111"};
        for (int y = 0; y < level.mapData.SizeY; ++y) EXPECT_EQ(level.mapData.RowString(y), rows[size_t(y)]) << name;
        SolveLimits limits;
        limits.maxStates = 100000;
        const SolveResult solved = SolveLevel(level, limits);
        ASSERT_EQ(solved.solvable, std::optional<bool>(true)) << name << " " << solved.error;
        testing_support::PlayFixture fixture(rows);
        fixture.player.Open(level);
        EXPECT_EQ(fixture.Play(solved.moves).outcome, "won") << name << " " << solved.moves;
    }
}

// A map our older exporter wrote (tile id k showing code k, every tile with a
// "code" property) still reads right: the property wins over the number.
TEST(TiledExport, CodePropertiesWinOverTheNumbers) {
    LevelFile original, back;
    std::string error;
    ASSERT_TRUE(ReadLevelFile(kData / "exports" / "Challenge_Level_1.level.json", original, error)) << error;
    ASSERT_TRUE(ImportTiledFile(kData / "exports" / "older-wriggle-export.json", back, error)) << error;
    EXPECT_EQ(WriteLevel(back), WriteLevel(original));
}

TEST(TiledExport, TheExportsAreRealTiledOnes) {
    // Guards against a hand-edited fixture: Tiled's own marks, the encodings kept.
    const json z = json::parse(Text(kData / "exports" / "zstd.json"));
    EXPECT_EQ(z["tiledversion"], "1.8.2");
    EXPECT_EQ(z["version"], "1.8");
    bool found = false;
    for (const auto& l : z["layers"])
        if (l["type"] == "tilelayer") {
            EXPECT_EQ(l["compression"], "zstd");
            found = true;
        }
    EXPECT_TRUE(found);
    const json ext = json::parse(Text(kData / "exports" / "external.json"));
    EXPECT_TRUE(ext["tilesets"][0].contains("source"));
}

// Levels written by `wriggle export` as TMX, opened and saved as JSON by
// Tiled, come back unchanged. The levels are kept beside their exports (they
// were shipped levels when Tiled saved them; the campaign has moved on).
TEST(TiledExport, OurTmxThroughTiledComesBackUnchanged) {
    for (const char* file : {"RoridAdove_Easy_Level_15", "RoridAdove_Easy_Level_16", "Challenge_Level_1"}) {
        LevelFile original, back;
        std::string error;
        ASSERT_TRUE(ReadLevelFile(kData / "exports" / (std::string(file) + ".level.json"), original, error)) << error;
        ASSERT_TRUE(ImportTiledFile(kData / "exports" / (std::string(file) + ".json"), back, error)) << error;
        EXPECT_EQ(WriteLevel(back), WriteLevel(original)) << file;
    }
}

TEST(TiledRoundTrip, EveryShippedLevelComesBackUnchanged) {
    int levels = 0;
    const fs::path out = fs::temp_directory_path() / "wriggle-roundtrip" / "map.json";
    for (const auto& e : fs::recursive_directory_iterator(WRIGGLE_ASSETS)) {
        const fs::path p = e.path();
        if (p.extension() != ".json" || p.stem().string().rfind("Level ", 0) != 0) continue;
        LevelFile original, back;
        std::string error, text;
        ASSERT_TRUE(ReadLevelFile(p, original, error)) << error;
        std::vector<std::pair<fs::path, std::string>> extra;
        ASSERT_TRUE(ExportTiledMap(original, out, WRIGGLE_ASSETS, text, extra, error)) << p << error;
        LevelModel map;
        ASSERT_TRUE(ParseTiledMap(text, p.string(), map, error)) << error;
        ASSERT_TRUE(TiledMapToLevel(map, p.string(), back, error)) << error;
        EXPECT_EQ(WriteLevel(back), WriteLevel(original)) << p;
        ++levels;
    }
    EXPECT_GE(levels, 20);
}

TEST(TiledRoundTrip, EveryListAndPropertySurvives) {
    LevelFile l = testing_support::LevelFromRows(
        {"1111111111", "1339Q00001", "1000000001", "1005000R01", "1e0000f0X1", "1111111111"}, true);
    l.mapData.mapOffset = {0.25f, -3.5f, 1.0f / 3};
    l.mapData.mapScale = {1.5f, 1.5f, 1};
    l.mapData.listSlideBarPos = {{3, 3}, {6, 3}, {8, 1}, {8, 2}};
    l.mapData.listSlideBarDirectionHorzontal = {false, true};
    l.mapData.listTeleportPos = {{1, 4}, {6, 4}, {2, 2}, {7, 2}};
    l.mapData.TeleportDirection = u"efCD";
    std::string error, text;
    std::vector<std::pair<fs::path, std::string>> extra;
    ASSERT_TRUE(ExportTiledMap(l, "/tmp/x.json", WRIGGLE_ASSETS, text, extra, error)) << error;
    LevelModel map;
    LevelFile back;
    ASSERT_TRUE(ParseTiledMap(text, "x.json", map, error)) << error;
    ASSERT_TRUE(TiledMapToLevel(map, "x.json", back, error)) << error;
    EXPECT_EQ(WriteLevel(back), WriteLevel(l));
    // Codes without a picture of their own get one beside the map.
    bool head = false;
    for (auto& [path, svg] : extra) head = head || svg.find(">9<") != std::string::npos;
    EXPECT_TRUE(head);
}

// ---------------------------------------------------------------- the authoring component

TEST(LevelCreatorTest, ConvertsTileNumbersByTheTable) {
    LevelModel m;
    m.width = m.height = 2;
    m.layers.resize(1);
    m.layers[0].data = {2, 5, 4, 0};
    EXPECT_EQ(LevelCreator::ConvertData(m), (std::vector<char16_t>{u'1', u'9', u'3', u'0'}));
    m.layers[0].data = {42, 41, 39 | 0x80000000u, 28};  // flip flags masked off
    EXPECT_EQ(LevelCreator::ConvertData(m), (std::vector<char16_t>{u'k', u'K', u'A', u'8'}));
    int bad = 0;
    m.layers[0].data = {1, 43, 0, 0, 7};  // a number with no code, and one entry too many
    EXPECT_EQ(LevelCreator::ConvertData(m, &bad), (std::vector<char16_t>{u'2', u'0', u'0', u'0'}));
    EXPECT_EQ(bad, 1);
}

TEST(LevelCreatorTest, RenamesItsLevelsCountingUp) {
    engine::World world;
    engine::Node& root = world.Root().AddChild("Creator");
    auto& creator = root.AddComponent<LevelCreator>();
    EXPECT_EQ(creator.levelCount, 1);
    EXPECT_EQ(creator.path, "Assets/Zindle/LevelData");
    for (int i = 0; i < 3; ++i) root.AddChild("x");
    creator.startLevelName = 10;
    creator.Rename();
    EXPECT_EQ(root.Child(0)->name, "Level 10");
    EXPECT_EQ(root.Child(1)->name, "Level 11");
    EXPECT_EQ(root.Child(2)->name, "Level 12");
    EXPECT_EQ(creator.startLevelName, 13);
}

// ---------------------------------------------------------------- refusals

json Map(json data, int w = 3, int h = 2) {
    return {{"width", w},
            {"height", h},
            {"tilewidth", 32},
            {"tileheight", 32},
            {"orientation", "orthogonal"},
            {"version", "1.8"},
            {"infinite", false},
            {"tilesets", {{{"firstgid", 1}, {"source", "wriggle.tsx"}}}},
            {"layers", {{{"type", "tilelayer"}, {"name", "level"}, {"width", w}, {"height", h}, {"data", data}}}}};
}

struct Refusal {
    std::string name;
    json map;
    std::string says;  // part of the one line
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::vector<Refusal> Refusals() {
    json noChunks = Map(json::array());
    noChunks["infinite"] = true;
    noChunks["layers"][0].erase("data");
    json badZlib = Map("eJwLSS0u0UvOzytJzSvRyy9KycxLBQBBBgcv");
    badZlib["layers"][0]["encoding"] = "base64";
    badZlib["layers"][0]["compression"] = "zlib";
    json badBase64 = Map("@@@@");
    badBase64["layers"][0]["encoding"] = "base64";
    json lzma = Map("AAAA");
    lzma["layers"][0]["encoding"] = "base64";
    lzma["layers"][0]["compression"] = "lzma";
    json iso = Map({3, 5, 6, 3, 3, 3});
    iso["orientation"] = "isometric";
    json noTiles = Map({});
    noTiles["layers"] = {{{"type", "objectgroup"}, {"name", "objects"}, {"objects", json::array()}}};
    json far = Map({3, 5, 6, 3, 3, 3});
    far["layers"].push_back({{"type", "objectgroup"}, {"name", "objects"},
                             {"objects", {{{"id", 7}, {"type", "door"}, {"x", 1e70}, {"y", 0}, {"width", 32}, {"height", 32}}}}});
    return {
        {"ObjectFarOffTheMap", far, "object 7 lies far outside the map"},
        {"TileWithNoCode", Map({3, 5, 6, 3, 45, 3}), "cell (1, 1): tile number 45 has no cell code"},
        {"LayerTooLong", Map({3, 5, 6, 3, 3, 3, 3}), "7 tiles for a map of 3 x 2; cell (0, 2) onwards lies outside it"},
        {"LayerTooShort", Map({3, 5, 6, 3}), "4 tiles for a map of 3 x 2; cell (1, 1) onwards is missing"},
        {"InfiniteWithoutChunks", noChunks, "an infinite map without chunks"},
        {"TileOfNoCodeAfterTheTable", Map({2, 5, 4, 2, 43, 2}), "cell (1, 1): tile number 43 has no cell code"},
        {"DamagedZlib", badZlib, "zlib data"},
        {"DamagedBase64", badBase64, "the base64 data is damaged"},
        {"UnknownCompression", lzma, "unknown compression \"lzma\""},
        {"NotOrthogonal", iso, "an isometric map"},
        {"NoTileLayer", noTiles, "no tile layer"},
        {"NoWormHead", Map({3, 3, 3, 3, 3, 3}), "x.json"},
    };
}

class TiledRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(TiledRefusal, SaysWhatAndWhereInOneLine) {
    LevelModel map;
    LevelFile level;
    std::string error;
    const std::string text = GetParam().map.dump();
    const bool ok = ParseTiledMap(text, "x.json", map, error) && TiledMapToLevel(map, "x.json", level, error);
    ASSERT_FALSE(ok);
    EXPECT_EQ(error.rfind("x.json", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Maps, TiledRefusal, testing::ValuesIn(Refusals()),
                         [](const auto& i) { return i.param.name; });

TEST(TiledImport, ReadsOlderAndNewerMaps) {
    // Version as a number (before Tiled 1.6), objects with "class" (1.9 on):
    // a door "l" at (0, 0), the head and its body, a door button "M" at (3, 0).
    json m = Map({26, 5, 4, 20, 2, 2, 2, 2}, 4, 2);
    m["version"] = 1.2;
    json door = {{"id", 1}, {"class", "door"}, {"x", 0}, {"y", 0}, {"width", 32}, {"height", 32}};
    json button = {{"id", 2}, {"class", "doorButton"}, {"x", 101}, {"y", 5}, {"point", true}};
    json objects = json::object();
    objects["type"] = "objectgroup";
    objects["objects"] = json::array({door, button});
    m["layers"].push_back(objects);
    m["properties"] = {{{"name", "IsGravityReversed"}, {"type", "bool"}, {"value", true}}};
    LevelModel map;
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ParseTiledMap(m.dump(), "x.json", map, error)) << error;
    EXPECT_EQ(map.version, "1.2");
    ASSERT_TRUE(TiledMapToLevel(map, "x.json", level, error)) << error;
    EXPECT_TRUE(level.mapData.IsGravityReversed);
    EXPECT_EQ(level.mapData.RowString(0), "l93M");
    EXPECT_EQ(level.mapData.listOpenDoorPos, (std::vector<Vec2Int>{{0, 0}}));
    EXPECT_EQ(level.mapData.listOpenDoorStateClose, (std::vector<bool>{false}));
    EXPECT_EQ(level.mapData.listButtonOpenDoorPos, (std::vector<Vec2Int>{{3, 0}}));
}

// The numbers name the codes whatever a tile set's first number is; a tile
// set's "code" property is looked up by the tile's place in its set.
TEST(TiledImport, NumbersNameCodesWhateverTheFirstNumber) {
    json m = Map({2, 2, 2, 4, 5, 2}, 3, 2);
    m["tilesets"][0]["firstgid"] = 4;  // numbers 2 lie below every set: still codes
    LevelModel map;
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ParseTiledMap(m.dump(), "x.json", map, error)) << error;
    ASSERT_TRUE(TiledMapToLevel(map, "x.json", level, error)) << error;
    EXPECT_EQ(level.mapData.RowString(0), "111");
    EXPECT_EQ(level.mapData.RowString(1), "391");
    // Number 5 is tile 1 of a set starting at 4: its property makes it the head,
    // and the number 6 beside it (tile 2) a body segment.
    json p = Map({2, 2, 2, 6, 5, 2}, 3, 2);
    p["tilesets"] = {{{"firstgid", 4}, {"name", "mine"},
                      {"tiles", {{{"id", 1}, {"properties", {{{"name", "code"}, {"type", "string"}, {"value", "9"}}}}},
                                 {{"id", 2}, {"properties", {{{"name", "code"}, {"type", "string"}, {"value", "3"}}}}}}}}};
    ASSERT_TRUE(ParseTiledMap(p.dump(), "x.json", map, error)) << error;
    ASSERT_TRUE(TiledMapToLevel(map, "x.json", level, error)) << error;
    EXPECT_EQ(level.mapData.RowString(1), "391");
}

// ---------------------------------------------------------------- the commands

int Shell(const std::string& cmd) {
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(TiledCommands, ImportWritesTheLevelOrNothing) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-import-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string bin = std::string("'") + WRIGGLE_BINARY + "'";
    const fs::path out = dir / "level.json";
    ASSERT_EQ(Shell(bin + " import --tiled '" + (kData / "exports" / "zstd.json").string() + "' --out '" +
                    out.string() + "'"),
              0);
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ReadLevelFile(out, level, error)) << error;
    EXPECT_EQ(WriteLevel(level), WriteLevel(Expected()));

    // A refused map leaves the earlier file as it was, and no other file behind.
    const std::string before = Text(out);
    const fs::path bad = dir / "bad.json";
    std::ofstream(bad) << Map({3, 5, 6, 3, 45, 3}).dump();
    const fs::path errFile = dir / "err.txt";
    EXPECT_EQ(Shell(bin + " import --tiled '" + bad.string() + "' --out '" + out.string() + "' 2>'" +
                    errFile.string() + "'"),
              2);
    EXPECT_EQ(Text(out), before);
    const std::string err = Text(errFile);
    EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
    EXPECT_NE(err.find("cell (1, 1)"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);  // level.json, bad.json, err.txt: nothing half-written

    // Export to TMX and JSON; the JSON imports back as the level.
    const fs::path shipped = fs::path(WRIGGLE_ASSETS) / "RoridAdove/Easy/Level 15.json";
    ASSERT_EQ(Shell(bin + " export --tiled '" + shipped.string() + "' --out '" + (dir / "m.tmx").string() + "'"), 0);
    EXPECT_NE(Text(dir / "m.tmx").find("<map version=\"1.8\""), std::string::npos);
    ASSERT_EQ(Shell(bin + " export --tiled '" + shipped.string() + "' --out '" + (dir / "m.json").string() + "'"), 0);
    ASSERT_EQ(Shell(bin + " import --tiled '" + (dir / "m.json").string() + "' --out '" + (dir / "b.json").string() +
                    "'"),
              0);
    LevelFile a, b;
    ASSERT_TRUE(ReadLevelFile(shipped, a, error) && ReadLevelFile(dir / "b.json", b, error)) << error;
    EXPECT_EQ(WriteLevel(a), WriteLevel(b));
    fs::remove_all(dir);
}

}  // namespace

// Found by the fuzz target: a tile set's per-tile code was read from a list
// already freed (AddressSanitizer builds stop here when it is).
TEST(TiledImport, PerTileCodesOfAnEmbeddedTileSetAreRead) {
    const char* text = R"({"width": 1, "height": 1, "tilewidth": 32, "tileheight": 32, "orientation": "orthogonal",
        "layers": [{"type": "tilelayer", "name": "level", "width": 1, "height": 1, "data": [1]}],
        "tilesets": [{"firstgid": 1, "name": "mine", "tilecount": 2,
                      "tiles": [{"id": 0, "properties": [{"name": "code", "type": "string", "value": "5"}]},
                                {"id": 1, "properties": [{"name": "code", "type": "string", "value": "A"}]}]}]})";
    LevelModel map;
    std::string error;
    ASSERT_TRUE(ParseTiledMap(text, "codes.json", map, error)) << error;
    ASSERT_EQ(map.tilesets.size(), 1u);
    EXPECT_EQ(map.tilesets[0].tileCodes, (std::vector<std::pair<int, std::string>>{{0, "5"}, {1, "A"}}));
}
