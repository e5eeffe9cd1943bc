/*
 * Converts Tiled maps to levels and levels back to Tiled maps. On import the JSON text becomes a
 * LevelModel with its tile numbers still raw; TiledMapToLevel then turns the first tile layer into
 * cell codes, adds map properties and objects, and sends the result as level text through
 * ParseLevel. Export writes XML or JSON from one set of prepared lists. Both directions share the
 * numbering, a code's index in LevelCreator::Values, and the property names, so a change on one
 * side needs its twin on the other.
 */
#include "core/TiledMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/LevelCreator.h"
#include "engine/DataFile.h"

#ifdef WRIGGLE_HAS_ZLIB
#include <zlib.h>
#endif
#ifdef WRIGGLE_HAS_ZSTD
#include <zstd.h>
#endif

namespace fs = std::filesystem;
using json = nlohmann::json;

// Object positions beyond this many cells from the origin are no real map's.
constexpr double kMaxObjectCell = 1 << 20;

namespace {

// Tiled keeps these flags in the top four bits of a tile number, so they must be masked off before
// a number is compared or looked up: 0x80000005 is tile 5, flipped.
constexpr uint32_t kFlipFlags = 0xf0000000u;  // horizontal, vertical, diagonal, hexagonal rotation
// Cell size in pixels that the export writes. Import does not use it: there the map's own
// tilewidth and tileheight count.
constexpr int kTilePixels = 64;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Collects six bits per character in acc and emits a byte as soon as eight are there. For "TWFu",
// T (19) and W (22) make 1238 in 12 bits; shifted right by 4 that is 77, the letter M, and 4 bits
// wait for the next character. White space is skipped. A foreign character, data after "=" or more
// than two "=" fail, and out may then be partly filled.
bool Base64Decode(std::string_view in, std::string& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    size_t pad = 0;
    for (char c : in) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        if (pad) return false;  // data after padding
        const int v = value(c);
        if (v < 0) return false;
        // Old bits simply fall off the top of the unsigned acc; at most 12 are pending at a time,
        // so nothing still needed is lost.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((acc >> bits) & 0xff));
        }
    }
    return pad <= 2;
}

// Decompresses to exactly `size` bytes; false (with why) otherwise.
bool Inflate(const std::string& compression, const std::string& in, size_t size, std::string& out, std::string& why) {
    if (compression.empty()) {
        // Uncompressed bytes pass through unmeasured; ReadTileData compares their length with the
        // layer afterwards.
        out = in;
        return true;
    }
    out.assign(size, '\0');
    if (compression == "zlib" || compression == "gzip") {
#ifdef WRIGGLE_HAS_ZLIB
        // The zeroed struct matters: null allocator members make zlib use its own, and
        // inflateInit2 reads them.
        z_stream z{};
        // 15 + 32: a zlib or a gzip header, whichever the data has.
        if (inflateInit2(&z, 15 + 32) != Z_OK) {
            why = "cannot start zlib";
            return false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        char extra = 0;
        z.next_out = reinterpret_cast<Bytef*>(size ? out.data() : &extra);
        z.avail_out = uInt(size ? size : 1);
        // Z_FINISH asks for the whole stream in this one call. The room is exactly size bytes, so
        // a longer stream cannot reach Z_STREAM_END, and a shorter one ends with produced below
        // size; both are refused.
        const int rc = inflate(&z, Z_FINISH);
        const size_t produced = size - (size ? z.avail_out : 0);
        // Released before the result is judged, so both ways out free zlib's state.
        inflateEnd(&z);
        if (rc != Z_STREAM_END || produced != size) {
            why = rc == Z_BUF_ERROR || rc == Z_OK ? "the " + compression + " data holds more or fewer tiles than the layer"
                                                  : "the " + compression + " data is damaged";
            return false;
        }
        return true;
#else
        why = "this build reads no " + compression + " data";
        return false;
#endif
    }
    if (compression == "zstd") {
#ifdef WRIGGLE_HAS_ZSTD
        // One byte to spare: data one byte too long still fits and then fails the size test, while
        // anything longer comes back as a zstd error. Either way the layer is refused.
        std::string buf(size + 1, '\0');
        const size_t n = ZSTD_decompress(buf.data(), buf.size(), in.data(), in.size());
        if (ZSTD_isError(n)) {
            why = std::string("the zstd data is damaged (") + ZSTD_getErrorName(n) + ")";
            return false;
        }
        if (n != size) {
            why = "the zstd data holds more or fewer tiles than the layer";
            return false;
        }
        out.assign(buf.data(), size);
        return true;
#else
        why = "this build reads no zstd data";
        return false;
#endif
    }
    why = "unknown compression " + Quoted(compression);
    return false;
}

// Tile numbers of a layer or chunk: a CSV array or a base64 string.
bool ReadTileData(const json& data, const std::string& encoding, const std::string& compression, size_t count,
                  std::vector<uint32_t>& out, std::string& why) {
    out.clear();
    // An array is taken at whatever length it has; count is not compared here. The callers have to
    // do it: ReadLayer for a chunk, TiledMapToLevel for a whole layer.
    if (data.is_array()) {
        if (!encoding.empty() && encoding != "csv") {
            why = "data is an array but the encoding is " + Quoted(encoding);
            return false;
        }
        out.reserve(data.size());
        for (const auto& v : data) {
            // The library stores signed and unsigned integers as different kinds, so a signed
            // value from 0 up is let in too. A fraction, even one written 3.0, is refused.
            if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0)) {
                why = "a tile number that is not a whole number from 0";
                return false;
            }
            const uint64_t n = v.get<uint64_t>();
            // All 32 bits are legal because the flip flags occupy the top ones: 2147483649 is tile
            // 1 with a flag.
            if (n > 0xffffffffull) {
                why = "a tile number beyond 32 bits";
                return false;
            }
            out.push_back(uint32_t(n));
        }
        return true;
    }
    if (!data.is_string()) {
        why = "data is neither an array nor a base64 text";
        return false;
    }
    // A missing encoding means csv, which is an array, so text without "base64" is refused and the
    // message says csv.
    if (encoding != "base64") {
        why = "data is text but the encoding is " + Quoted(encoding.empty() ? "csv" : encoding);
        return false;
    }
    std::string raw, bytes;
    if (!Base64Decode(data.get<std::string>(), raw)) {
        why = "the base64 data is damaged";
        return false;
    }
    // Four bytes per tile, hence count * 4.
    if (!Inflate(compression, raw, count * 4, bytes, why)) return false;
    // Only uncompressed data can still differ here, as both decompressors insist on the exact
    // size. The division rounds down: 30 bytes are reported as 7 tiles.
    if (bytes.size() != count * 4) {
        why = "the data holds " + std::to_string(bytes.size() / 4) + " tiles, the layer " + std::to_string(count);
        return false;
    }
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
        // The numbers are stored low byte first. Joining them by shifts works whatever the
        // machine's byte order, and unsigned char keeps a high byte from being sign-extended: 05
        // 00 00 80 gives 0x80000005.
        out[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return true;
}

// Brings a JSON value to text, so later code compares strings whatever type the map used: true
// becomes "true", 12 becomes "12". Integers must be tested before numbers in general, since
// is_number holds for both and large integers would lose digits as a double. Lists, objects and
// null come out as their JSON text.
std::string ValueText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v.get<double>());
        return buf;
    }
    return v.dump();
}

// An entry without a text name is skipped, not refused. A missing type counts as "string" and a
// missing value as empty text. Duplicates are kept in file order, and Find later takes the first.
std::vector<TiledProperty> ReadProperties(const json& j) {
    std::vector<TiledProperty> out;
    if (!j.contains("properties") || !j["properties"].is_array()) return out;
    for (const auto& p : j["properties"]) {
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) continue;
        TiledProperty t;
        t.name = p["name"].get<std::string>();
        t.type = p.value("type", std::string("string"));
        t.value = p.contains("value") ? ValueText(p["value"]) : std::string();
        out.push_back(t);
    }
    return out;
}

// Reads one numeric member. A missing key succeeds and leaves out at its default unless the key is
// required; on failure why is set and out is unchanged. For integer types 3.0 is accepted as 3,
// while 3.5 is refused.
template <class T>
bool Number(const json& j, const char* key, T& out, bool required, std::string& why) {
    if (!j.contains(key)) {
        if (required) why = std::string("no ") + Quoted(key);
        return !required;
    }
    const json& v = j[key];
    if (!v.is_number()) {
        why = Quoted(key) + " is not a number";
        return false;
    }
    const double d = v.get<double>();
    // The range is tested before the cast below, because casting a double beyond the target's
    // range is undefined.
    if (std::is_integral_v<T> && (d != std::floor(d) || d < double(std::numeric_limits<int>::min()) ||
                                  d > double(std::numeric_limits<int>::max()))) {
        why = Quoted(key) + " is not a whole number";
        return false;
    }
    out = T(d);
    return true;
}

// Reads one layer and, by calling itself, the layers inside a group. The type decides what gets
// filled: sublayers, objects, or tile data either whole or in chunks. Other types keep just the
// common members. On failure error holds the complete message and layer may be half filled, so the
// caller must drop it.
bool ReadLayer(const json& j, Layers& layer, const std::string& where, std::string& error) {
    std::string why;
    if (!j.is_object()) {
        error = where + ": a layer that is not an object";
        return false;
    }
    // value() covers a missing member but throws on one of the wrong type, which ParseTiledMap
    // turns into a refusal. The name is tested by hand instead, so a name that is not text reads
    // as empty.
    layer.type = j.value("type", std::string("tilelayer"));
    layer.name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : std::string();
    const std::string here = where + ": layer " + Quoted(layer.name);
    if (!Number(j, "id", layer.id, false, why) || !Number(j, "x", layer.x, false, why) ||
        !Number(j, "y", layer.y, false, why) || !Number(j, "opacity", layer.opacity, false, why)) {
        error = here + ": " + why;
        return false;
    }
    layer.visible = j.value("visible", true);
    if (layer.type == "group") {
        if (j.contains("layers") && j["layers"].is_array())
            for (const auto& sub : j["layers"]) {
                Layers child;
                // The child gets where, not here: it puts its own layer name into the message, and
                // error is passed up unchanged.
                if (!ReadLayer(sub, child, where, error)) return false;
                layer.layers.push_back(std::move(child));
            }
        return true;
    }
    if (layer.type == "objectgroup") {
        if (j.contains("objects") && j["objects"].is_array())
            for (const auto& o : j["objects"]) {
                if (!o.is_object()) continue;
                TiledObject t;
                if (!Number(o, "id", t.id, false, why) || !Number(o, "x", t.x, false, why) ||
                    !Number(o, "y", t.y, false, why) || !Number(o, "width", t.width, false, why) ||
                    !Number(o, "height", t.height, false, why)) {
                    error = here + ": object: " + why;
                    return false;
                }
                t.type = o.contains("type") && o["type"].is_string() ? o["type"].get<std::string>() : std::string();
                // An object's kind may stand under "class" instead of "type"; a filled "type"
                // wins.
                if (t.type.empty() && o.contains("class") && o["class"].is_string()) t.type = o["class"].get<std::string>();
                // A gid marks a tile object. Besides naming the picture, it tells TiledMapToLevel
                // that the object's y is its bottom edge.
                if (o.contains("gid") && o["gid"].is_number_unsigned()) t.gid = uint32_t(o["gid"].get<uint64_t>()) & ~kFlipFlags;
                t.point = o.value("point", false);
                t.properties = ReadProperties(o);
                layer.objects.push_back(std::move(t));
            }
        return true;
    }
    if (layer.type != "tilelayer") return true;  // image layers carry nothing for us
    if (!Number(j, "width", layer.width, false, why) || !Number(j, "height", layer.height, false, why)) {
        error = here + ": " + why;
        return false;
    }
    const std::string encoding = j.value("encoding", std::string());
    const std::string compression = j.value("compression", std::string());
    // Infinite maps store a layer as chunks. Each one is measured on its own and kept at its map
    // position, which may be negative; TiledMapToLevel joins them.
    if (j.contains("chunks")) {
        if (!j["chunks"].is_array()) {
            error = here + ": \"chunks\" is not a list";
            return false;
        }
        for (const auto& c : j["chunks"]) {
            TiledChunk chunk;
            if (!c.is_object() || !Number(c, "x", chunk.x, true, why) || !Number(c, "y", chunk.y, true, why) ||
                !Number(c, "width", chunk.width, true, why) || !Number(c, "height", chunk.height, true, why)) {
                // Number sets why whenever it fails, so an empty why means that c was not an
                // object at all.
                error = here + ": a chunk " + (why.empty() ? "that is not an object" : why);
                return false;
            }
            const std::string at = here + ": chunk at (" + std::to_string(chunk.x) + ", " + std::to_string(chunk.y) + ")";
            // Tested before the sizes are multiplied: a negative side would wrap to a huge size_t,
            // and the cap bounds a chunk to 4096 * 4096 tiles, or 64 MB once decompressed.
            if (chunk.width < 0 || chunk.height < 0 || chunk.width > 4096 || chunk.height > 4096 || !c.contains("data")) {
                error = at + ": a size or data the converter does not understand";
                return false;
            }
            const size_t count = size_t(chunk.width) * size_t(chunk.height);
            if (!ReadTileData(c["data"], encoding, compression, count, chunk.data, why)) {
                error = at + ": " + why;
                return false;
            }
            // This catches arrays of the wrong length; base64 data was already measured.
            // TiledMapToLevel indexes chunk data by width and height and relies on it.
            if (chunk.data.size() != count) {
                error = at + ": " + std::to_string(chunk.data.size()) + " tiles for a chunk of " +
                        std::to_string(chunk.width) + " x " + std::to_string(chunk.height);
                return false;
            }
            layer.chunks.push_back(std::move(chunk));
        }
        return true;
    }
    // A tile layer without data is accepted and stays empty. If TiledMapToLevel picks it for a
    // fixed-size map, the tile count refuses it there.
    if (!j.contains("data")) return true;
    // Negative sides count as 0, so the product cannot wrap. The cap is 128 * 128 * 16 = 262144
    // tiles, which a 512 x 512 layer just meets. It is looser than a level's own limit because
    // this layer need not be the one that becomes the grid.
    const size_t count = size_t(std::max(0, layer.width)) * size_t(std::max(0, layer.height));
    if (count > size_t(kMaxLevelSide) * size_t(kMaxLevelSide) * 16) {
        error = here + ": " + std::to_string(layer.width) + " x " + std::to_string(layer.height) + " is too large";
        return false;
    }
    if (!ReadTileData(j["data"], encoding, compression, count, layer.data, why)) {
        error = here + ": " + why;
        return false;
    }
    return true;
}

// Walks the layers in file order and steps into a group where it stands, so a tile layer inside an
// earlier group comes before a later top-level one. Visibility plays no part. The result points
// into the given layers and lasts only as long as they do; it is null when there is no tile layer.
const Layers* FirstTileLayer(const std::vector<Layers>& layers) {
    for (const Layers& l : layers) {
        if (l.type == "tilelayer") return &l;
        if (l.type == "group")
            if (const Layers* inner = FirstTileLayer(l.layers)) return inner;
    }
    return nullptr;
}

// Collects objects from object layers at any depth, in file order, which becomes the order of the
// level's lists. The pointers refer to the layers' own vectors, so the map must stay unchanged
// while they are used.
void ObjectLayers(const std::vector<Layers>& layers, std::vector<const TiledObject*>& out) {
    for (const Layers& l : layers) {
        if (l.type == "objectgroup")
            for (const TiledObject& o : l.objects) out.push_back(&o);
        if (l.type == "group") ObjectLayers(l.layers, out);
    }
}

// Takes the first match. The result points into props, so props must outlive it; null means the
// property is absent.
const TiledProperty* Find(const std::vector<TiledProperty>& props, const std::string& name) {
    for (const auto& p : props)
        if (p.name == name) return &p;
    return nullptr;
}

// The trailing %c catches leftovers: "1,2,3" yields 3 conversions, "1,2,3x" yields 4 and "1,2"
// yields 2, so only the first passes. Blanks around the numbers are fine. out is written on
// success only.
bool ParseVec3(const std::string& text, Vec3& out) {
    float v[3];
    char tail = 0;
    if (std::sscanf(text.c_str(), " %f , %f , %f %c", &v[0], &v[1], &v[2], &tail) != 3) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// Nine significant digits are enough to bring a float back exactly; 0.1f is written as
// 0.100000001. ParseVec3 reads this form.
std::string Vec3Text(Vec3 v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.9g,%.9g,%.9g", double(v.x), double(v.y), double(v.z));
    return buf;
}

// Packs the steps into one text property, in the shape TiledMapToLevel parses again: {"allStep":
// [...]}.
std::string HintText(const HintData& h) {
    json steps = json::array();
    for (const HintStep& s : h.allStep)
        steps.push_back({{"PositionMapX", s.PositionMapX}, {"PositionMapY", s.PositionMapY}, {"Direction", s.Direction}});
    json j = json::object();
    j["allStep"] = steps;
    return j.dump();
}

}  // namespace

namespace {
// Declared ahead because the guarded wrapper stands before the body.
bool ParseTiledMapUnguarded(std::string_view text, const std::string& sourceName, LevelModel& out, std::string& error);
}  // namespace

// A member of the wrong JSON type deep in a map is a refusal like any other,
// never an escaping exception.
bool ParseTiledMap(std::string_view text, const std::string& sourceName, LevelModel& out, std::string& error) {
    try {
        return ParseTiledMapUnguarded(text, sourceName, out, error);
    } catch (const json::exception& e) {
        error = sourceName + ": a member has the wrong type (" + e.what() + ")";
        return false;
    }
}

namespace {
// Checks the size, then the JSON, the map's head members, the layers and the tile sets, and stops
// at the first problem. Tile numbers are not interpreted here, so it does not matter that layers
// are read before the sets they refer to.
bool ParseTiledMapUnguarded(std::string_view text, const std::string& sourceName, LevelModel& out, std::string& error) {
    // Checked before parsing, so oversized text costs nothing. The shift by 20 turns bytes into
    // whole megabytes for the message.
    if (text.size() > kMaxTiledMapBytes) {
        error = sourceName + ": too large for a map (at most " + std::to_string(kMaxTiledMapBytes >> 20) + " MB)";
        return false;
    }
    std::string why;
    const json j = engine::ParseDataJson(text, why);
    if (j.is_discarded() || !j.is_object()) {
        error = sourceName + ": not a JSON map" + (why.empty() ? "" : " (" + why + ")") +
                " (Tiled: File > Export As > JSON map files)";
        return false;
    }
    LevelModel m;
    why.clear();
    if (!Number(j, "width", m.width, true, why) || !Number(j, "height", m.height, true, why) ||
        !Number(j, "tilewidth", m.tilewidth, false, why) || !Number(j, "tileheight", m.tileheight, false, why) ||
        !Number(j, "compressionlevel", m.compressionlevel, false, why) ||
        !Number(j, "nextlayerid", m.nextlayerid, false, why) || !Number(j, "nextobjectid", m.nextobjectid, false, why)) {
        error = sourceName + ": " + why;
        return false;
    }
    // This flag decides whether TiledMapToLevel reads a layer's chunks or its data.
    m.infinite = j.contains("infinite") && j["infinite"].is_boolean() ? j["infinite"].get<bool>() : false;
    m.orientation = j.value("orientation", std::string("orthogonal"));
    m.tiledversion = j.contains("tiledversion") ? ValueText(j["tiledversion"]) : std::string();
    m.type = j.value("type", std::string("map"));
    // Text since Tiled 1.6, a number before.
    m.version = j.contains("version") ? ValueText(j["version"]) : std::string();
    m.properties = ReadProperties(j);
    // Other orientations lay their cells out differently, so their rows and columns would not
    // match a level's grid.
    if (m.orientation != "orthogonal") {
        error = sourceName + ": an " + m.orientation + " map; levels are orthogonal grids";
        return false;
    }
    if (!j.contains("layers") || !j["layers"].is_array()) {
        error = sourceName + ": no \"layers\" list";
        return false;
    }
    for (const auto& l : j["layers"]) {
        Layers layer;
        if (!ReadLayer(l, layer, sourceName, error)) return false;
        m.layers.push_back(std::move(layer));
    }
    // Tile sets are optional: without one, a tile number by itself selects the code.
    if (j.contains("tilesets") && j["tilesets"].is_array())
        for (const auto& t : j["tilesets"]) {
            if (!t.is_object()) continue;
            TiledSet s;
            // Number 0 means an empty cell, so a set starts at 1 or later. TiledMapToLevel also
            // casts firstgid to unsigned, where a negative value would become huge.
            if (!Number(t, "firstgid", s.firstgid, true, why) || s.firstgid < 1) {
                error = sourceName + ": a tile set " + (why.empty() ? "with a first number below 1" : why);
                return false;
            }
            // A set kept in its own file has a source here, and that file is not opened. Its tiles
            // bring no "code" properties, so their numbers decide.
            s.source = t.contains("source") && t["source"].is_string() ? t["source"].get<std::string>() : std::string();
            s.name = t.contains("name") && t["name"].is_string() ? t["name"].get<std::string>() : std::string();
            Number(t, "tilecount", s.tilecount, false, why);
            if (t.contains("tiles") && t["tiles"].is_array())
                for (const auto& tile : t["tiles"]) {
                    if (!tile.is_object() || !tile.contains("id") || !tile["id"].is_number_integer()) continue;
                    // The properties outlive the look-up: Find points into them.
                    const auto properties = ReadProperties(tile);
                    // Tile ids count from 0 within their set, unlike the map-wide numbers in the
                    // layers.
                    if (const TiledProperty* code = Find(properties, "code"))
                        s.tileCodes.emplace_back(tile["id"].get<int>(), code->value);
                }
            m.tilesets.push_back(std::move(s));
        }
    // TiledMapToLevel takes the last set whose first number is not above the tile's, which is
    // right only in ascending order.
    std::sort(m.tilesets.begin(), m.tilesets.end(), [](auto& a, auto& b) { return a.firstgid < b.firstgid; });
    // The model is built in a local and moved over at the very end, so a refused map, or an
    // exception on the way, leaves out unchanged.
    out = std::move(m);
    return true;
}
}  // namespace

// Builds a level in stages: cut out the grid, translate tile numbers to codes, read the map
// properties, then sort the objects into the level's lists. It all goes into a local LevelFile,
// and out is handed to nothing but the closing ParseLevel.
bool TiledMapToLevel(const LevelModel& map, const std::string& sourceName, LevelFile& out, std::string& error,
                     const LevelCapacities& capacities) {
    // One tile layer makes the grid; further tile layers are ignored, while objects are gathered
    // from all object layers.
    const Layers* layer = FirstTileLayer(map.layers);
    if (!layer) {
        error = sourceName + ": no tile layer";
        return false;
    }
    const std::string lname = "layer " + Quoted(layer->name);
    // The grid: width x height tile numbers, and where its cell (0, 0) lies in the map.
    int width = map.width, height = map.height, originX = 0, originY = 0;
    std::vector<uint32_t> tiles;
    if (map.infinite) {
        if (layer->chunks.empty()) {
            error = sourceName + ": " + lname + ": an infinite map without chunks (save it as a fixed-size map)";
            return false;
        }
        // The box starts inside out, so the first tile found sets all four edges. If it is still
        // inside out afterwards, no tile was found.
        int minX = std::numeric_limits<int>::max(), minY = minX, maxX = std::numeric_limits<int>::min(), maxY = maxX;
        // First pass: find the box around the non-empty cells, in map coordinates. The flags are
        // masked, so a cell with flags but no number counts as empty.
        for (const TiledChunk& c : layer->chunks)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (c.data[size_t(y * c.width + x)] & ~kFlipFlags) {
                        minX = std::min(minX, c.x + x);
                        maxX = std::max(maxX, c.x + x);
                        minY = std::min(minY, c.y + y);
                        maxY = std::max(maxY, c.y + y);
                    }
        if (minX > maxX) {
            error = sourceName + ": " + lname + ": the infinite map holds no tile";
            return false;
        }
        // The difference is taken in 64 bits, as chunks far apart could overflow an int. A
        // difference of 127 means 128 cells and passes; 128 is refused.
        if (int64_t(maxX) - minX >= kMaxLevelSide || int64_t(maxY) - minY >= kMaxLevelSide) {
            error = sourceName + ": " + lname + ": the tiles span more than " + std::to_string(kMaxLevelSide) +
                    " cells a side";
            return false;
        }
        // With a 16 x 16 chunk at (-16, 0) and tiles in its columns 3 to 10, minX is -13 and maxX
        // is -6: the grid is 8 wide and originX is -13.
        width = maxX - minX + 1;
        height = maxY - minY + 1;
        originX = minX;
        originY = minY;
        tiles.assign(size_t(width) * size_t(height), 0);
        // Second pass: copy the tiles, shifted so that the box starts at (0, 0). Cells no chunk
        // fills stay 0. Where chunks overlap, the later one wins.
        for (const TiledChunk& c : layer->chunks)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const int gx = c.x + x - minX, gy = c.y + y - minY;
                    const uint32_t t = c.data[size_t(y * c.width + x)];
                    if ((t & ~kFlipFlags) && gx >= 0 && gy >= 0 && gx < width && gy < height)
                        tiles[size_t(gy * width + gx)] = t;
                }
    } else {
        if (width < 1 || height < 1 || width > kMaxLevelSide || height > kMaxLevelSide) {
            error = sourceName + ": a map of " + std::to_string(width) + " x " + std::to_string(height) +
                    " cells; levels have 1 to " + std::to_string(kMaxLevelSide) + " a side";
            return false;
        }
        const size_t cells = size_t(width) * size_t(height);
        // A layer width or height of 0 is not compared; any other value must agree with the map,
        // as an equal tile count alone would let a 2 x 3 layer pass for a 3 x 2 map.
        if (layer->data.size() != cells || (layer->width && layer->width != width) ||
            (layer->height && layer->height != height)) {
            const size_t n = layer->data.size();
            // Names the first cell that is too many or missing. On a 3 x 2 map, 7 tiles give cell
            // (0, 2) onwards outside, and 4 tiles give cell (1, 1) onwards missing. With the right
            // count, the layer's own sides are to blame and are shown.
            error = sourceName + ": " + lname + ": " + std::to_string(n) + " tiles for a map of " +
                    std::to_string(width) + " x " + std::to_string(height) +
                    (n > cells ? "; cell (" + std::to_string(cells % size_t(width)) + ", " +
                                     std::to_string(cells / size_t(width)) + ") onwards lies outside it"
                               : n < cells ? "; cell (" + std::to_string(n % size_t(width)) + ", " +
                                                 std::to_string(n / size_t(width)) + ") onwards is missing"
                                           : "; the layer is " + std::to_string(layer->width) + " x " +
                                                 std::to_string(layer->height));
            return false;
        }
        tiles = layer->data;
    }

    LevelFile level;
    MapData& d = level.mapData;
    d.SizeX = width;
    d.SizeY = height;
    // Cells start out free, so the loop can skip number 0.
    d.Data.assign(size_t(width) * size_t(height), ZindleData::VAL_FREE);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Flips are dropped: a mirrored tile gives the same code. Direction has to come from the
        // code itself.
        const uint32_t gid = tiles[i] & ~kFlipFlags;
        if (gid == 0) continue;
        const std::string cell = "cell (" + std::to_string(int(i) % width) + ", " + std::to_string(int(i) / width) + ")";
        // The number itself names the code; a tile set only overrides it by a
        // tile's "code" property.
        const TiledSet* set = nullptr;
        // The last match wins. With sets starting at 1 and 57, tile 60 belongs to the second and
        // is its tile 3. The set's tilecount is not consulted.
        for (const TiledSet& s : map.tilesets)
            if (uint32_t(s.firstgid) <= gid) set = &s;
        char16_t code = 0;
        bool found = false;
        if (set) {
            const uint32_t local = gid - uint32_t(set->firstgid);
            // A "code" property goes before the number. It must be a single character that a level
            // file allows; a bad one refuses the map and does not fall back to the number, which
            // could quietly place a different cell.
            for (const auto& [id, text] : set->tileCodes)
                if (uint32_t(id) == local) {
                    if (text.size() == 1 && IsLevelFileCode(char16_t(static_cast<unsigned char>(text[0])))) {
                        code = char16_t(static_cast<unsigned char>(text[0]));
                        found = true;
                    } else {
                        error = sourceName + ": " + lname + " " + cell + ": tile " + std::to_string(local) +
                                " of tile set " + Quoted(set->name) + " has the code " + Quoted(text) +
                                ", which is no cell code";
                        return false;
                    }
                }
        }
        // The fallback uses the map-wide number, not the one within the set, because it mirrors
        // ExportTiledMap: number n stands for Values[n].
        if (!found && gid < LevelCreator::Values.size()) {
            code = LevelCreator::Values[gid];
            found = true;
        }
        if (!found) {
            error = sourceName + ": " + lname + " " + cell + ": tile number " + std::to_string(gid) +
                    " has no cell code (numbers go up to " + std::to_string(LevelCreator::Values.size() - 1) +
                    (set ? ", and tile " + std::to_string(gid - uint32_t(set->firstgid)) + " of tile set " +
                               Quoted(set->name.empty() ? set->source : set->name) + " has no \"code\" property)"
                         : ")");
            return false;
        }
        d.Data[i] = code;
    }

    // Map properties.
    if (const TiledProperty* p = Find(map.properties, "IsGravityReversed")) {
        // ValueText has already turned a JSON boolean into text, so true and "true" are both
        // accepted, while 1 is refused. Without the property the flag keeps its default, false.
        if (p->value != "true" && p->value != "false") {
            error = sourceName + ": map property \"IsGravityReversed\" must be true or false";
            return false;
        }
        d.IsGravityReversed = p->value == "true";
    }
    // Both vectors share one format. An absent property leaves the default: (0, 0, 0) for the
    // offset, (1, 1, 1) for the scale.
    for (auto [name, target] : {std::pair{"mapOffset", &d.mapOffset}, std::pair{"mapScale", &d.mapScale}})
        if (const TiledProperty* p = Find(map.properties, name))
            if (!ParseVec3(p->value, *target)) {
                error = sourceName + ": map property " + Quoted(name) + " must read \"x,y,z\"";
                return false;
            }
    // The value is JSON inside a text property, so it is parsed a second time here. HintText
    // writes it.
    if (const TiledProperty* p = Find(map.properties, "hintData")) {
        std::string why;
        const json h = engine::ParseDataJson(p->value, why);
        if (h.is_discarded() || !h.is_object() || !h.contains("allStep") || !h["allStep"].is_array()) {
            error = sourceName + ": map property \"hintData\" must be {\"allStep\": [...]}";
            return false;
        }
        for (const auto& s : h["allStep"]) {
            // The integer tests come before get<int>, which would cut a fraction off without
            // complaint.
            if (!s.is_object() || !s.contains("PositionMapX") || !s.contains("PositionMapY") || !s.contains("Direction") ||
                !s["PositionMapX"].is_number_integer() || !s["PositionMapY"].is_number_integer() ||
                !s["Direction"].is_number_integer()) {
                error = sourceName + ": map property \"hintData\": a step without whole PositionMapX, PositionMapY, Direction";
                return false;
            }
            level.hintData.allStep.emplace_back(s["PositionMapX"].get<int>(), s["PositionMapY"].get<int>(),
                                                s["Direction"].get<int>());
        }
    }

    // Objects.
    std::vector<const TiledObject*> objects;
    ObjectLayers(map.layers, objects);
    // Object positions are in pixels and are divided by the tile size. A map without objects does
    // not need one.
    if (!objects.empty() && (map.tilewidth <= 0 || map.tileheight <= 0)) {
        error = sourceName + ": objects on a map without a tile size";
        return false;
    }
    bool buttonCodes = false, buttonPlain = false;
    for (const TiledObject* o : objects) {
        // The centre decides the cell, so an object placed slightly off the grid still lands where
        // it mostly lies. A plain object's y is its top edge, a tile object's its bottom edge.
        // With 64-pixel tiles, a 64 x 64 rectangle at (128, 64) and a tile object at (128, 128)
        // both have their centre at (160, 96), cell (2, 1).
        double cx = o->x, cy = o->y;
        if (!o->point) {
            cx += o->width / 2;
            cy += o->gid ? -o->height / 2 : o->height / 2;
        }
        // Positions are the file's own numbers: one far off the map is refused, not cast.
        const double fx = std::floor(cx / map.tilewidth), fy = std::floor(cy / map.tileheight);
        if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > kMaxObjectCell || std::fabs(fy) > kMaxObjectCell) {
            error = sourceName + ": object " + std::to_string(o->id) + " lies far outside the map";
            return false;
        }
        // Moves the cell into the grid cut from an infinite map: with originX -13, map column -10
        // is level column 3. Done in 64 bits, then bounded again, so the conversion to int below
        // cannot overflow.
        const long long lx = (long long)fx - originX, ly = (long long)fy - originY;
        if (std::llabs(lx) > kMaxObjectCell || std::llabs(ly) > kMaxObjectCell) {
            error = sourceName + ": object " + std::to_string(o->id) + " lies far outside the map";
            return false;
        }
        const Vec2Int cell{int(lx), int(ly)};
        const std::string what = "object " + std::to_string(o->id) + " (" + Quoted(o->type) + ") at cell (" +
                                 std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
        // Succeeds when the whole text is a number: "12" does, while "12a", an empty value and a
        // missing property do not. strtol stops at the first character it cannot use, so end must
        // stand on the terminator.
        auto intProp = [&](const char* name, int& v) {
            const TiledProperty* p = Find(o->properties, name);
            if (!p) return false;
            char* end = nullptr;
            const long n = std::strtol(p->value.c_str(), &end, 10);
            if (p->value.empty() || *end) return false;
            v = int(n);
            return true;
        };
        // A missing property and any text other than "true" count as false.
        auto boolProp = [&](const char* name) {
            const TiledProperty* p = Find(o->properties, name);
            return p && p->value == "true";
        };
        // Lists that belong together grow in step: entry i of the positions goes with entry i of
        // the states. An object whose type is not among the four here is passed over.
        if (o->type == "door") {
            d.listOpenDoorPos.push_back(cell);
            d.listOpenDoorStateClose.push_back(boolProp("closed"));
        } else if (o->type == "doorButton") {
            d.listButtonOpenDoorPos.push_back(cell);
            Vec2Int from;
            // Both numbers are needed; a button with just one of them counts as plain.
            if (intProp("codeX", from.x) && intProp("codeY", from.y)) {
                buttonCodes = true;
                d.listButtonOpenDoorPosData.push_back(from);
            } else {
                buttonPlain = true;
            }
        } else if (o->type == "slideBar") {
            Vec2Int to;
            if (!intProp("toX", to.x) || !intProp("toY", to.y)) {
                error = sourceName + ": " + what + ": a slide bar needs whole-number properties toX and toY";
                return false;
            }
            // Each bar takes two positions and one direction, so bar k owns entries 2k and 2k + 1
            // of the positions and entry k of the directions.
            d.listSlideBarPos.push_back(cell);
            d.listSlideBarPos.push_back(to);
            d.listSlideBarDirectionHorzontal.push_back(boolProp("horizontal"));
        } else if (o->type == "teleport") {
            const TiledProperty* p = Find(o->properties, "direction");
            // The length is tested first, so that value[0] is the entire direction.
            if (!p || p->value.size() != 1 ||
                !(ZindleData::Matches(ZindleData::VALS_TELEPORT, char16_t(p->value[0])) ||
                  ZindleData::Matches(ZindleData::VALS_TELEPORT1, char16_t(p->value[0])))) {
                error = sourceName + ": " + what + ": a teleport needs the property direction, one of cdefCDEF";
                return false;
            }
            d.listTeleportPos.push_back(cell);
            d.TeleportDirection.push_back(char16_t(p->value[0]));
        }
    }
    // Code positions are matched to buttons by index. If a plain button came before one with a
    // code, the code's entry 0 would fall to the plain button, so a mix is refused.
    if (buttonCodes && buttonPlain) {
        error = sourceName + ": either every door button has codeX and codeY or none has";
        return false;
    }
    // The strict level reader has the last word.
    return ParseLevel(WriteLevel(level), sourceName, out, error, capacities);
}

// Reads, parses and converts, stopping at the first step that fails with that step's message. The
// path serves as the source name in messages.
bool ImportTiledFile(const fs::path& path, LevelFile& out, std::string& error, const LevelCapacities& capacities) {
    std::string text;
    if (!engine::ReadDataFile(path, kMaxTiledMapBytes, text, error, "a map")) return false;
    LevelModel map;
    if (!ParseTiledMap(text, path.string(), map, error)) return false;
    return TiledMapToLevel(map, path.string(), out, error, capacities);
}

// ---------------------------------------------------------------- export

namespace {

}  // namespace

// The game's picture of each code, under assets/Sprites.
const char* CodePicture(char16_t c) {
    // Null makes ExportTiledMap draw a labelled square instead, as it also does when the named
    // picture does not exist.
    switch (c) {
        case '1': return "blocks/stone/body_16_0.svg";
        case '2': return "objects/apple.svg";
        case '8': return "objects/apple_vip.svg";
        case '5': return "objects/rock.svg";
        case '6': return "objects/toxic_0.svg";
        case 'X': return "objects/portal.svg";
        case 'g': return "objects/spike_up.svg";
        case 'h': return "objects/spike_down.svg";
        case 'i': return "objects/spike_left.svg";
        case 'j': return "objects/spike_right.svg";
        case 'c': return "teleport/teleport_a_up.svg";
        case 'd': return "teleport/teleport_a_down.svg";
        case 'e': return "teleport/teleport_a_left.svg";
        case 'f': return "teleport/teleport_a_right.svg";
        case 'C': return "teleport/teleport_b_up.svg";
        case 'D': return "teleport/teleport_b_down.svg";
        case 'E': return "teleport/teleport_b_left.svg";
        case 'F': return "teleport/teleport_b_right.svg";
        case 'L': return "door/door_button_0.svg";
        case 'M': return "door/door_button_1.svg";
        case 'N': return "door/door_button_2.svg";
        case 'O': return "door/door_button_3.svg";
        case 'l': return "door/door_lock_0.svg";
        case 'm': return "door/door_lock_1.svg";
        case 'n': return "door/door_lock_2.svg";
        case 'o': return "door/door_lock_3.svg";
        // Codes that share a picture look alike in the editor; the tile number and the "code"
        // property still tell them apart.
        case 'q': case 'r': case 's': case 't': return "objects/laser_gun.svg";
        case 'Q': case 'R': return "slidebar_button_updown.svg";
        case 'S': case 'T': return "slidebar_button_leftright.svg";
        case 'A': return "objects/spider_net.svg";
        case 'K': return "objects/bomb.svg";
        case 'k': return "objects/bomb_remote.svg";
        default: return nullptr;
    }
}

namespace {

// A plain labelled square for a code with no picture of its own (the worm,
// the unused codes, and any picture missing from the assets).
std::string LabelTile(char16_t c) {
    const char* fill = c == '9' ? "#2f8f2f" : c == '3' ? "#5cbf4a" : "#9a9aa8";
    // The 64 repeats kTilePixels, which the export states as the size of each image; change them
    // together.
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">";
    s += "<rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"10\" fill=\"";
    s += fill;
    s += "\"/><text x=\"32\" y=\"42\" font-family=\"sans-serif\" font-size=\"28\" text-anchor=\"middle\" fill=\"#ffffff\">";
    s += char(c);
    s += "</text></svg>\n";
    return s;
}

// For text placed in double-quoted attributes, so a single quote may stay. Each input character is
// replaced once, which keeps an inserted & from being escaped again. Hint data needs this most, as
// its JSON is full of quotes.
std::string XmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    }
    return o;
}

// An object as both output formats need it: the position still in cells, and the property values
// as text with the type beside them. Its id in the file is its index plus 1.
struct ObjOut {
    std::string type;
    Vec2Int cell;
    std::vector<TiledProperty> props;
};

}  // namespace

// Fills text with the map and adds to extraFiles the pictures it refers to that must be created;
// it writes nothing to disk itself, so the caller has to save both. On failure text is unchanged,
// but extraFiles may already have entries.
bool ExportTiledMap(const LevelFile& level, const fs::path& outFile, const fs::path& assets, std::string& text,
                    std::vector<std::pair<fs::path, std::string>>& extraFiles, std::string& error) {
    const MapData& d = level.mapData;
    if (d.SizeX < 1 || d.SizeY < 1 || d.Data.size() != size_t(d.SizeX) * size_t(d.SizeY)) {
        error = "the level has no grid";
        return false;
    }
    // Exactly ".tmx" selects XML; any other extension gives JSON, the form ImportTiledFile reads.
    const bool tmx = outFile.extension() == ".tmx";
    // Made absolute because lexically_relative needs both paths to start from the same root.
    const fs::path outDir = fs::absolute(outFile).parent_path();
    const std::string tilesFolder = outFile.stem().string() + "-tiles";
    std::error_code ec;

    // Tile number t is code Values[t] (0: an empty cell). With the set's first
    // number 1, tile id k is number k + 1, so it shows and names Values[k + 1];
    // the map reads the same by its numbers and by the tiles' "code" properties.
    std::vector<std::string> images;
    // Runs parallel to images: entry k of both describes tile id k.
    std::vector<char16_t> tileCode;
    for (size_t k = 1; k < LevelCreator::Values.size(); ++k) {
        const char16_t c = LevelCreator::Values[k];
        tileCode.push_back(c);
        const char* pic = CodePicture(c);
        fs::path file;
        // Pictures are named relative to the map file: from /w/maps to /w/assets the path begins
        // ../assets/Sprites. Passing ec keeps a failed look-up from throwing; the picture then
        // counts as missing.
        if (pic && fs::exists(assets / "Sprites" / pic, ec))
            file = fs::absolute(assets / "Sprites" / pic).lexically_normal().lexically_relative(outDir);
        // Also empty when no relative path exists, for instance across two drives on Windows; the
        // labelled square then takes over.
        if (file.empty()) {
            const std::string name = "tile_" + std::to_string(k) + ".svg";
            extraFiles.emplace_back(outDir / tilesFolder / name, LabelTile(c));
            file = fs::path(tilesFolder) / name;
        }
        // Forward slashes on every platform, so the map can be opened on another system.
        images.push_back(file.generic_string());
    }
    std::vector<uint32_t> gids(d.Data.size(), 0);
    for (size_t i = 0; i < d.Data.size(); ++i) {
        const char16_t c = d.Data[i];
        if (c == ZindleData::VAL_FREE) continue;
        const size_t k = LevelCreator::Values.find(c);
        // A code without a number is refused, since writing it as 0 would turn the cell into an
        // empty one.
        if (k == std::u16string_view::npos) {
            error = "cell (" + std::to_string(int(i) % d.SizeX) + ", " + std::to_string(int(i) / d.SizeX) +
                    ") holds a code with no tile";
            return false;
        }
        gids[i] = uint32_t(k);
    }

    // Values equal to the import's defaults are left out, apart from mapOffset, which is written
    // in any case. The names must match those TiledMapToLevel looks for.
    std::vector<TiledProperty> mapProps;
    if (d.IsGravityReversed) mapProps.push_back({"IsGravityReversed", "bool", "true"});
    mapProps.push_back({"mapOffset", "string", Vec3Text(d.mapOffset)});
    if (!(d.mapScale == Vec3{1, 1, 1})) mapProps.push_back({"mapScale", "string", Vec3Text(d.mapScale)});
    if (!level.hintData.allStep.empty()) mapProps.push_back({"hintData", "string", HintText(level.hintData)});

    std::vector<ObjOut> objects;
    // A door beyond the end of the state list is written as not closed.
    for (size_t i = 0; i < d.listOpenDoorPos.size(); ++i)
        objects.push_back({"door", d.listOpenDoorPos[i],
                           {{"closed", "bool",
                             i < d.listOpenDoorStateClose.size() && d.listOpenDoorStateClose[i] ? "true" : "false"}}});
    for (size_t i = 0; i < d.listButtonOpenDoorPos.size(); ++i) {
        ObjOut o{"doorButton", d.listButtonOpenDoorPos[i], {}};
        if (i < d.listButtonOpenDoorPosData.size()) {
            o.props.push_back({"codeX", "int", std::to_string(d.listButtonOpenDoorPosData[i].x)});
            o.props.push_back({"codeY", "int", std::to_string(d.listButtonOpenDoorPosData[i].y)});
        }
        objects.push_back(o);
    }
    // Two positions make a bar, so five entries give two bars and the odd one is left out.
    for (size_t k = 0; 2 * k + 1 < d.listSlideBarPos.size(); ++k)
        objects.push_back({"slideBar", d.listSlideBarPos[2 * k],
                           {{"toX", "int", std::to_string(d.listSlideBarPos[2 * k + 1].x)},
                            {"toY", "int", std::to_string(d.listSlideBarPos[2 * k + 1].y)},
                            {"horizontal", "bool",
                             k < d.listSlideBarDirectionHorzontal.size() && d.listSlideBarDirectionHorzontal[k]
                                 ? "true"
                                 : "false"}}});
    for (size_t i = 0; i < d.listTeleportPos.size(); ++i) {
        const char16_t dir = i < d.TeleportDirection.size() ? d.TeleportDirection[i] : u'c';
        objects.push_back({"teleport", d.listTeleportPos[i], {{"direction", "string", std::string(1, char(dir))}}});
    }

    const int tw = kTilePixels;
    if (tmx) {
        std::ostringstream x;
        x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        x << "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\""
          << d.SizeX << "\" height=\"" << d.SizeY << "\" tilewidth=\"" << tw << "\" tileheight=\"" << tw
          << "\" infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"" << objects.size() + 1 << "\">\n";
        // Writes nothing for an empty list. The type is omitted for strings, which is what Tiled
        // assumes without one.
        auto props = [&](const std::vector<TiledProperty>& ps, const char* indent) {
            if (ps.empty()) return;
            x << indent << "<properties>\n";
            for (const auto& p : ps) {
                x << indent << " <property name=\"" << XmlEscape(p.name) << "\"";
                if (p.type != "string") x << " type=\"" << p.type << "\"";
                x << " value=\"" << XmlEscape(p.value) << "\"/>\n";
            }
            x << indent << "</properties>\n";
        };
        props(mapProps, " ");
        x << " <tileset firstgid=\"1\" name=\"wriggle\" tilewidth=\"" << tw << "\" tileheight=\"" << tw
          << "\" tilecount=\"" << images.size() << "\" columns=\"0\">\n";
        x << "  <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n";
        for (size_t k = 0; k < images.size(); ++k) {
            x << "  <tile id=\"" << k << "\">\n";
            props({{"code", "string", std::string(1, char(tileCode[k]))}}, "   ");
            x << "   <image width=\"" << tw << "\" height=\"" << tw << "\" source=\"" << XmlEscape(images[k]) << "\"/>\n";
            x << "  </tile>\n";
        }
        x << " </tileset>\n";
        x << " <layer id=\"1\" name=\"level\" width=\"" << d.SizeX << "\" height=\"" << d.SizeY << "\">\n";
        x << "  <data encoding=\"csv\">\n";
        for (int y = 0; y < d.SizeY; ++y) {
            for (int c = 0; c < d.SizeX; ++c) {
                x << gids[size_t(y * d.SizeX + c)];
                // A comma follows each number but the very last, also at the end of a row, because
                // the reader sees one continuous list.
                if (y + 1 < d.SizeY || c + 1 < d.SizeX) x << ",";
            }
            x << "\n";
        }
        x << "</data>\n </layer>\n";
        x << " <objectgroup id=\"2\" name=\"objects\">\n";
        for (size_t i = 0; i < objects.size(); ++i) {
            const ObjOut& o = objects[i];
            // Cells become pixels, and the object covers a full cell, so its centre leads back to
            // the same one: cell (2, 1) is written at (128, 64) with its centre at (160, 96).
            x << "  <object id=\"" << i + 1 << "\" type=\"" << o.type << "\" x=\"" << o.cell.x * tw << "\" y=\""
              << o.cell.y * tw << "\" width=\"" << tw << "\" height=\"" << tw << "\"";
            if (o.props.empty()) {
                x << "/>\n";
                continue;
            }
            x << ">\n";
            props(o.props, "   ");
            x << "  </object>\n";
        }
        x << " </objectgroup>\n</map>\n";
        text = x.str();
        return true;
    }

    // JSON properties carry real booleans and numbers, so the texts are converted back by type.
    // stol can rely on a number, as the int values here come from std::to_string. On import
    // ValueText makes them text again.
    auto propsJson = [](const std::vector<TiledProperty>& ps) {
        json a = json::array();
        for (const auto& p : ps) {
            json v;
            if (p.type == "bool") v = p.value == "true";
            else if (p.type == "int") v = std::stol(p.value);
            else v = p.value;
            a.push_back({{"name", p.name}, {"type", p.type}, {"value", v}});
        }
        return a;
    };
    // The ordered kind keeps members in the order set here, which gives a stable file.
    nlohmann::ordered_json j;
    j["compressionlevel"] = -1;
    j["height"] = d.SizeY;
    j["infinite"] = false;
    nlohmann::ordered_json tileLayer;
    // Becomes a plain array, and no encoding is given, so ReadTileData takes its array branch.
    tileLayer["data"] = gids;
    tileLayer["height"] = d.SizeY;
    tileLayer["id"] = 1;
    tileLayer["name"] = "level";
    tileLayer["opacity"] = 1;
    tileLayer["type"] = "tilelayer";
    tileLayer["visible"] = true;
    tileLayer["width"] = d.SizeX;
    tileLayer["x"] = 0;
    tileLayer["y"] = 0;
    nlohmann::ordered_json objectLayer;
    objectLayer["draworder"] = "topdown";
    objectLayer["id"] = 2;
    objectLayer["name"] = "objects";
    nlohmann::ordered_json objs = nlohmann::ordered_json::array();
    for (size_t i = 0; i < objects.size(); ++i) {
        nlohmann::ordered_json o;
        o["height"] = tw;
        o["id"] = i + 1;
        o["name"] = "";
        if (!objects[i].props.empty()) o["properties"] = propsJson(objects[i].props);
        o["rotation"] = 0;
        o["type"] = objects[i].type;
        o["visible"] = true;
        o["width"] = tw;
        o["x"] = objects[i].cell.x * tw;
        o["y"] = objects[i].cell.y * tw;
        objs.push_back(o);
    }
    objectLayer["objects"] = objs;
    objectLayer["opacity"] = 1;
    objectLayer["type"] = "objectgroup";
    objectLayer["visible"] = true;
    objectLayer["x"] = 0;
    objectLayer["y"] = 0;
    // Both elements are objects, so the library reads the braces as a list. The tile layer comes
    // first and lies beneath the objects.
    j["layers"] = {tileLayer, objectLayer};
    // Ids 1 and 2 are taken by the two layers above; a third layer has to raise this.
    j["nextlayerid"] = 3;
    j["nextobjectid"] = objects.size() + 1;
    j["orientation"] = "orthogonal";
    j["properties"] = propsJson(mapProps);
    j["renderorder"] = "right-down";
    j["tiledversion"] = "1.8.2";
    j["tileheight"] = tw;
    nlohmann::ordered_json set;
    // Zero columns marks a set made of separate pictures, not one sheet cut into tiles.
    set["columns"] = 0;
    set["firstgid"] = 1;
    set["grid"] = {{"height", 1}, {"orientation", "orthogonal"}, {"width", 1}};
    set["margin"] = 0;
    set["name"] = "wriggle";
    set["spacing"] = 0;
    set["tilecount"] = images.size();
    set["tileheight"] = tw;
    nlohmann::ordered_json tilesJson = nlohmann::ordered_json::array();
    // The position in images is the tile id, and with firstgid 1 the map-wide number is one
    // higher, in line with gids.
    for (size_t k = 0; k < images.size(); ++k)
        tilesJson.push_back({{"id", k},
                             {"image", images[k]},
                             {"imageheight", tw},
                             {"imagewidth", tw},
                             {"properties", propsJson({{"code", "string", std::string(1, char(tileCode[k]))}})}});
    set["tiles"] = tilesJson;
    set["tilewidth"] = tw;
    j["tilesets"] = {set};
    j["tilewidth"] = tw;
    j["type"] = "map";
    j["version"] = "1.8";
    j["width"] = d.SizeX;
    text = j.dump(1) + "\n";
    return true;
}
