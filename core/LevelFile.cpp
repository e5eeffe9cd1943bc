/*
 * Turns level JSON into a checked LevelFile and back. ParseLevel refuses text that is too long or
 * too deeply nested before parsing it, then hands the JSON to ParseInto, which checks the grid,
 * the lists, the worm, the counts and the recorded solution in that order, later checks leaning on
 * earlier ones. A shared Reader keeps the first problem, and its checks return false so that a
 * failure passes straight up. The level is built in a local and moved out only on success.
 * ReadLevelFile adds loading from disk, and WriteLevel produces the members that ParseInto
 * accepts.
 */
#include "core/LevelFile.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/DataFile.h"

using nlohmann::json;

namespace {

// The bound itself is allowed: 100000 passes in Reader::Vec3 and 100000.5 does not.
constexpr double kMaxLevelPlacement = 100000;

// The codes of the cell table plus the importer's inert "a", "b", "B".
constexpr std::u16string_view kKnownCodes = u"012356789XghijqrstcdefCDEFLMNOQRSTlmnoyzpAKkabB";

// Printable ASCII is quoted and the rest is given in hex, so a tab shows as U+9 and the message
// holds no raw control byte.
std::string CodeText(char16_t c) {
    if (c >= 0x20 && c < 0x7f) return std::string("'") + char(c) + "'";
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase << int(c);
    return s.str();
}

std::string TooLarge(std::uintmax_t bytes) {
    return "the file is " + std::to_string(bytes) + " bytes; a level file may hold at most " +
           std::to_string(kMaxLevelFileBytes) + " bytes";
}

// The row comes first although the arguments are x, y, and both count from 0: Cell(3, 6) reads
// "row 6, column 3".
std::string Cell(int x, int y) { return "row " + std::to_string(y) + ", column " + std::to_string(x); }

// Collects the first problem; every check returns false once one is found.
class Reader {
public:
    explicit Reader(std::string name) : name_(std::move(name)) {}
    // A later problem never replaces the first. The constant false lets a check report and leave
    // in a single return statement.
    bool Fail(const std::string& what) {
        if (error_.empty()) error_ = name_ + ": " + what;
        return false;
    }
    const std::string& Error() const { return error_; }

    // When a key may be absent, `out` keeps the value it had.
    bool Int(const json& obj, const char* key, const std::string& where, int& out, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) return required ? Fail(where + "\"" + key + "\" is missing") : true;
        if (!it->is_number_integer()) return Fail(where + "\"" + key + "\" must be a whole number");
        // Must come before the signed conversion: 18446744073709551615 would turn into -1 there
        // and pass as a number within range.
        if (it->is_number_unsigned() && it->get<unsigned long long>() > 1000000ull)
            return Fail(where + "\"" + key + "\" is out of range");
        auto v = it->get<long long>();
        if (v < -1000000 || v > 1000000) return Fail(where + "\"" + key + "\" is out of range");
        out = int(v);
        return true;
    }
    // A missing key is no error and leaves the value the level was built with. Vec3, Positions and
    // Bools treat it the same way.
    bool Bool(const json& obj, const char* key, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_boolean()) return Fail("mapData \"" + std::string(key) + "\" must be true or false");
        out = it->get<bool>();
        return true;
    }
    bool Vec3(const json& obj, const char* key, engine::Vec3& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_array() || it->size() != 3)
            return Fail("mapData \"" + std::string(key) + "\" must be a list of 3 numbers");
        // The three numbers gather here first, so a bad third one does not leave `out` half
        // changed.
        float v[3];
        for (size_t i = 0; i < 3; ++i) {
            if (!(*it)[i].is_number()) return Fail("mapData \"" + std::string(key) + "\" must be a list of 3 numbers");
            const double d = (*it)[i].get<double>();
            // A level lies within a few hundred units of the origin; far beyond
            // that (or beyond what a float holds) is a broken file.
            if (!std::isfinite(d) || d < -kMaxLevelPlacement || d > kMaxLevelPlacement)
                return Fail("mapData \"" + std::string(key) + "\" is out of range (at most " +
                            std::to_string(int(kMaxLevelPlacement)) + " either way)");
            v[i] = float(d);
        }
        out = {v[0], v[1], v[2]};
        return true;
    }
    // The sizes must have been checked already, as positions are held against them. A position
    // that passes can be used as a grid cell without another test.
    bool Positions(const json& obj, const char* key, int sizeX, int sizeY, std::vector<engine::Vec2Int>& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        const std::string where = "mapData \"" + std::string(key) + "\"";
        if (!it->is_array()) return Fail(where + " must be a list of [x, y] positions");
        // Tested before the loop, so an oversized list is refused without being copied.
        if (it->size() > size_t(kMaxLevelListEntries))
            return Fail(where + " has " + std::to_string(it->size()) + " entries; a level may list at most " +
                        std::to_string(kMaxLevelListEntries));
        std::vector<engine::Vec2Int> list;
        for (size_t i = 0; i < it->size(); ++i) {
            const json& p = (*it)[i];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer())
                return Fail(where + " entry " + std::to_string(i) + " must be an [x, y] pair of whole numbers");
            // A huge unsigned number counts as 1000000, which is off the grid because Int admits
            // no larger side. Converted directly it could wrap to a negative number, and the
            // message would show a value that is not in the file.
            auto coordinate = [](const json& c) {
                return c.is_number_unsigned() && c.get<unsigned long long>() > 1000000ull ? 1000000ll
                                                                                           : c.get<long long>();
            };
            long long x = coordinate(p[0]), y = coordinate(p[1]);
            if (x < 0 || y < 0 || x >= sizeX || y >= sizeY)
                return Fail(where + " entry " + std::to_string(i) + " [" + std::to_string(x) + ", " +
                            std::to_string(y) + "] is outside the " + std::to_string(sizeX) + "x" +
                            std::to_string(sizeY) + " grid");
            list.push_back({int(x), int(y)});
        }
        out = std::move(list);
        return true;
    }
    bool Bools(const json& obj, const char* key, std::vector<bool>& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_array()) return Fail("mapData \"" + std::string(key) + "\" must be a list of true/false");
        if (it->size() > size_t(kMaxLevelListEntries))
            return Fail("mapData \"" + std::string(key) + "\" has " + std::to_string(it->size()) +
                        " entries; a level may list at most " + std::to_string(kMaxLevelListEntries));
        std::vector<bool> list;
        for (auto& b : *it) {
            if (!b.is_boolean()) return Fail("mapData \"" + std::string(key) + "\" must be a list of true/false");
            list.push_back(b.get<bool>());
        }
        out = std::move(list);
        return true;
    }
    // Without this a misspelt key would pass for a missing optional member, and the level would
    // load with a default in its place.
    bool Known(const json& obj, const std::set<std::string>& keys, const std::string& what) {
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (!keys.count(it.key())) return Fail("unknown member \"" + it.key() + "\" in " + what);
        return true;
    }

private:
    std::string name_;
    std::string error_;
};

// Parallel lists are joined by index, so a difference in length would leave an entry without its
// counterpart.
bool SameLength(Reader& r, size_t a, const char* nameA, size_t b, const char* nameB) {
    if (a == b) return true;
    return r.Fail(std::string("\"") + nameA + "\" has " + std::to_string(a) + " entries but \"" + nameB + "\" has " +
                  std::to_string(b));
}

// `level` must be freshly made: teleport codes and hint steps are appended to it, and absent
// members keep what it already holds. After a failure it may be half filled, which is why
// ParseLevel passes a local.
bool ParseInto(const json& root, Reader& r, LevelFile& level, const LevelCapacities& caps) {
    if (!root.is_object()) return r.Fail("a level must be a JSON object with \"mapData\"");
    if (!r.Known(root, {"mapData", "hintData"}, "the level")) return false;
    auto mit = root.find("mapData");
    if (mit == root.end()) return r.Fail("\"mapData\" is missing");
    if (!mit->is_object()) return r.Fail("\"mapData\" must be an object");
    const json& m = *mit;
    if (!r.Known(m,
                 {"SizeX", "SizeY", "Data", "mapOffset", "mapScale", "IsGravityReversed", "listTeleportPos",
                  "TeleportDirection", "listOpenDoorPos", "listOpenDoorStateClose", "listButtonOpenDoorPos",
                  "listButtonOpenDoorPosData", "listSlideBarPos", "listSlideBarDirectionHorzontal"},
                 "mapData"))
        return false;

    MapData& d = level.mapData;
    // The sizes are read before all else, because rows, cells and listed positions are measured
    // against them.
    if (!r.Int(m, "SizeX", "mapData ", d.SizeX, true) || !r.Int(m, "SizeY", "mapData ", d.SizeY, true)) return false;
    // Bounded before the grid is allotted, so a few digits in a file cannot ask for an enormous
    // one. With 0 refused as well, there is at least one cell.
    if (d.SizeX < 1 || d.SizeY < 1 || d.SizeX > kMaxLevelSide || d.SizeY > kMaxLevelSide)
        return r.Fail("mapData SizeX and SizeY must be between 1 and " + std::to_string(kMaxLevelSide) + " (got " +
                      std::to_string(d.SizeX) + "x" + std::to_string(d.SizeY) + ")");

    auto dit = m.find("Data");
    if (dit == m.end()) return r.Fail("mapData \"Data\" is missing");
    if (!dit->is_array() || dit->size() != size_t(d.SizeY))
        return r.Fail("mapData \"Data\" must be a list of " + std::to_string(d.SizeY) + " rows (SizeY)");
    d.Data.assign(size_t(d.SizeX) * size_t(d.SizeY), ZindleData::VAL_FREE);
    for (int y = 0; y < d.SizeY; ++y) {
        const json& row = (*dit)[size_t(y)];
        if (!row.is_string()) return r.Fail("mapData \"Data\" row " + std::to_string(y) + " must be a string");
        const std::string& s = row.get_ref<const std::string&>();
        // Cell codes are single ASCII characters; anything else is not a code.
        int x = 0;
        // `i` walks the bytes while `x` counts characters. In the row "1é1" the é takes two bytes
        // but one column, so it is reported at column 1.
        for (size_t i = 0; i < s.size(); ++x) {
            unsigned char b = static_cast<unsigned char>(s[i]);
            // The lead byte of a UTF-8 character tells its length: 0xC3 starts 2 bytes, 0xE2
            // starts 3 and 0xF0 starts 4. The JSON parser refuses malformed UTF-8, so each round
            // begins on a lead byte.
            size_t len = b < 0x80 ? 1 : (b >= 0xF0) ? 4 : (b >= 0xE0) ? 3 : 2;
            i += len;
            if (x >= d.SizeX) continue;  // counted for the length message
            // One code stands in for all characters beyond ASCII. It is not among kKnownCodes, so
            // the next check refuses it.
            char16_t code = len == 1 ? char16_t(b) : char16_t(0xFFFD);
            if (!IsLevelFileCode(code))
                return r.Fail(Cell(x, y) + ": unknown cell code " + (len > 1 ? std::string("(not ASCII)") : CodeText(code)));
            d.Set(x, y, code);
        }
        // Catches short and long rows alike: a row of 12 codes with SizeX 10 is counted to its
        // end, and the message says 12.
        if (x != d.SizeX)
            return r.Fail("mapData \"Data\" row " + std::to_string(y) + " has " + std::to_string(x) +
                          " codes, SizeX is " + std::to_string(d.SizeX));
    }

    if (!r.Vec3(m, "mapOffset", d.mapOffset) || !r.Vec3(m, "mapScale", d.mapScale)) return false;
    if (!r.Bool(m, "IsGravityReversed", d.IsGravityReversed)) return false;
    if (!r.Positions(m, "listTeleportPos", d.SizeX, d.SizeY, d.listTeleportPos) ||
        !r.Positions(m, "listOpenDoorPos", d.SizeX, d.SizeY, d.listOpenDoorPos) ||
        !r.Positions(m, "listButtonOpenDoorPos", d.SizeX, d.SizeY, d.listButtonOpenDoorPos) ||
        !r.Positions(m, "listButtonOpenDoorPosData", d.SizeX, d.SizeY, d.listButtonOpenDoorPosData) ||
        !r.Positions(m, "listSlideBarPos", d.SizeX, d.SizeY, d.listSlideBarPos))
        return false;
    if (!r.Bools(m, "listOpenDoorStateClose", d.listOpenDoorStateClose) ||
        !r.Bools(m, "listSlideBarDirectionHorzontal", d.listSlideBarDirectionHorzontal))
        return false;
    if (auto it = m.find("TeleportDirection"); it != m.end()) {
        if (!it->is_string()) return r.Fail("mapData \"TeleportDirection\" must be a string of teleport codes");
        for (char c : it->get_ref<const std::string&>()) {
            // Going through unsigned char keeps a byte above 0x7F small: 0xC3 stays 0xC3, where a
            // signed char would widen to 0xFFC3 and be reported as that.
            char16_t code = char16_t(static_cast<unsigned char>(c));
            if (!ZindleData::Matches(ZindleData::VALS_TELEPORT, code) && !ZindleData::Matches(ZindleData::VALS_TELEPORT1, code))
                return r.Fail("mapData \"TeleportDirection\" holds " + CodeText(code) +
                              ", which is not a teleport code (cdef or CDEF)");
            d.TeleportDirection.push_back(code);
        }
    }

    // Parallel lists.
    if (!SameLength(r, d.listOpenDoorStateClose.size(), "listOpenDoorStateClose", d.listOpenDoorPos.size(),
                    "listOpenDoorPos"))
        return false;
    // This list may be left out altogether, but once it has entries it needs one for each button.
    if (!d.listButtonOpenDoorPosData.empty() &&
        !SameLength(r, d.listButtonOpenDoorPosData.size(), "listButtonOpenDoorPosData",
                    d.listButtonOpenDoorPos.size(), "listButtonOpenDoorPos"))
        return false;
    if (d.listSlideBarPos.size() % 2 != 0)
        return r.Fail("\"listSlideBarPos\" must hold two cells per slide bar (it has " +
                      std::to_string(d.listSlideBarPos.size()) + ")");
    // One flag goes with two cells, so 3 bars need 3 flags and 6 positions.
    if (d.listSlideBarDirectionHorzontal.size() * 2 != d.listSlideBarPos.size())
        return r.Fail("\"listSlideBarDirectionHorzontal\" has " + std::to_string(d.listSlideBarDirectionHorzontal.size()) +
                      " entries but \"listSlideBarPos\" describes " + std::to_string(d.listSlideBarPos.size() / 2) +
                      " slide bars");
    // LevelEdit draws the same line: more than two entries and the list decides the pairs,
    // otherwise the grid does. The two must change together.
    const bool teleportList = d.listTeleportPos.size() > 2;
    // In grid form the directions may be absent, but if there are some they must still match the
    // list in number.
    if ((teleportList || !d.TeleportDirection.empty()) &&
        !SameLength(r, d.TeleportDirection.size(), "TeleportDirection", d.listTeleportPos.size(), "listTeleportPos"))
        return false;
    // Partners are neighbours in the list (0 and 1, 2 and 3), so an odd count would leave the last
    // one alone.
    if (teleportList && d.listTeleportPos.size() % 2 != 0)
        return r.Fail("\"listTeleportPos\" must hold teleports in linked pairs (it has " +
                      std::to_string(d.listTeleportPos.size()) + ")");

    // The worm: one head with a body segment next to it.
    std::vector<engine::Vec2Int> heads;
    for (int y = 0; y < d.SizeY; ++y)
        for (int x = 0; x < d.SizeX; ++x)
            if (d.Get(x, y) == ZindleData::VAL_SNAKEHEAD) heads.push_back({x, y});
    // The two tests on the head count make heads[0] below the one and only head.
    if (heads.empty()) return r.Fail("the grid has no worm head '9'");
    if (heads.size() > 1)
        return r.Fail("the grid has " + std::to_string(heads.size()) + " worm heads '9' (" + Cell(heads[0].x, heads[0].y) +
                      " and " + Cell(heads[1].x, heads[1].y) + "); a level has exactly one");
    const engine::Vec2Int h = heads[0];
    bool body = false;
    // Only the four direct neighbours count; a segment that touches the head at a corner does not
    // join it.
    for (engine::Vec2Int s : {engine::Vec2Int{0, -1}, engine::Vec2Int{0, 1}, engine::Vec2Int{1, 0}, engine::Vec2Int{-1, 0}})
        if (d.Get(h + s) == ZindleData::VAL_SNAKE) body = true;
    if (!body) return r.Fail("the worm head '9' at " + Cell(h.x, h.y) + " has no body segment '3' next to it");

    // What the scene can show.
    int teleports = 0;
    // The count comes from whichever form decides the pairs, so that it can be held against the
    // scene's capacity below.
    if (teleportList) teleports = int(d.listTeleportPos.size());
    else
        for (char16_t c : d.Data)
            if (ZindleData::Matches(ZindleData::VALS_TELEPORT, c) || ZindleData::Matches(ZindleData::VALS_TELEPORT1, c)) ++teleports;
    // In grid form teleports pair up within their family (lower case, upper
    // case); a teleport left without a partner would lead nowhere.
    if (!teleportList) {
        // Each family is counted by itself: one "c" and one "C" make two teleports but no pair,
        // and both would be left without a partner.
        for (std::u16string_view family : {ZindleData::VALS_TELEPORT, ZindleData::VALS_TELEPORT1}) {
            std::vector<engine::Vec2Int> cells;
            for (int x = 0; x < d.SizeX; ++x)
                for (int y = 0; y < d.SizeY; ++y)
                    if (ZindleData::Matches(family, d.Get(x, y))) cells.push_back({x, y});
            // An odd count means that there is at least one cell, so back() is valid. The scan
            // goes column by column, so the teleport named is the lowest one in the rightmost
            // column that has any of the family.
            if (cells.size() % 2 != 0)
                return r.Fail("the teleport at " + Cell(cells.back().x, cells.back().y) + " has no partner (" +
                              std::to_string(cells.size()) + " teleports of its family \"" +
                              (family == ZindleData::VALS_TELEPORT ? "cdef" : "CDEF") + "\")");
        }
    }
    // Capacities belong to the scene the caller has in mind, and a negative one switches its check
    // off.
    auto over = [&](int n, int cap, const char* what) {
        if (cap >= 0 && n > cap)
            return r.Fail("the level has " + std::to_string(n) + " " + what + " but the scene can show only " +
                          std::to_string(cap));
        return true;
    };
    if (!over(teleports, caps.teleports, "teleports") || !over(int(d.listOpenDoorPos.size()), caps.doors, "doors") ||
        !over(int(d.listButtonOpenDoorPos.size()), caps.doorButtons, "door buttons"))
        return false;
    int lasers = 0, slideBarButtons = 0;
    for (char16_t c : d.Data) {
        if (ZindleData::Matches(ZindleData::VALS_LASER, c)) ++lasers;
        if (ZindleData::Matches(ZindleData::VALS_BUTTON2, c)) ++slideBarButtons;
    }
    // These limits are constants and hold whatever capacities the caller passes.
    auto tooMany = [&](int n, int limit, const char* what) {
        if (n > limit)
            return r.Fail("the level has " + std::to_string(n) + " " + what + "; a level may have at most " +
                          std::to_string(limit));
        return true;
    };
    if (!tooMany(lasers, kMaxLevelLasers, "lasers") ||
        !tooMany(int(d.listSlideBarDirectionHorzontal.size()), kMaxLevelSlideBars, "slide bars") ||
        !tooMany(slideBarButtons, kMaxLevelSlideBarButtons, "slide-bar buttons"))
        return false;

    // The recorded solution.
    if (auto hit = root.find("hintData"); hit != root.end()) {
        // The whole member may be missing, as may "allStep" inside it; the level then simply has
        // no steps.
        if (!hit->is_object()) return r.Fail("\"hintData\" must be an object");
        if (!r.Known(*hit, {"allStep"}, "hintData")) return false;
        if (auto sit = hit->find("allStep"); sit != hit->end()) {
            if (!sit->is_array()) return r.Fail("hintData \"allStep\" must be a list of steps");
            // As with the lists, the length is tested before any step is read.
            if (sit->size() > size_t(kMaxLevelHintSteps))
                return r.Fail("hintData \"allStep\" has " + std::to_string(sit->size()) +
                              " steps; a recorded solution may have at most " + std::to_string(kMaxLevelHintSteps));
            for (size_t i = 0; i < sit->size(); ++i) {
                const json& s = (*sit)[i];
                const std::string where = "hintData step " + std::to_string(i) + " ";
                if (!s.is_object()) return r.Fail(where + "must be an object");
                if (!r.Known(s, {"PositionMapX", "PositionMapY", "Direction"}, "hintData step " + std::to_string(i)))
                    return false;
                // A step needs all three numbers. Each goes through Int, so a coordinate is known
                // to lie within a million either way before it is stored.
                HintStep step;
                if (!r.Int(s, "PositionMapX", where, step.PositionMapX, true) ||
                    !r.Int(s, "PositionMapY", where, step.PositionMapY, true) ||
                    !r.Int(s, "Direction", where, step.Direction, true))
                    return false;
                if (step.Direction < 1 || step.Direction > 4)
                    return r.Fail(where + "\"Direction\" must be 1 (up), 2 (down), 3 (left) or 4 (right)");
                level.hintData.allStep.push_back(step);
            }
        }
    }
    return true;
}

}  // namespace

// Being in kKnownCodes is the whole test, so a new cell code has to be added there before a level
// that uses it can be read.
bool IsLevelFileCode(char16_t code) { return code != 0 && kKnownCodes.find(code) != std::u16string_view::npos; }

// Each way of failing puts the reader's message in `error`, which begins with `sourceName`, and
// returns with `out` untouched. On success `error` is emptied.
bool ParseLevel(std::string_view text, const std::string& sourceName, LevelFile& out, std::string& error,
                const LevelCapacities& capacities) {
    Reader r(sourceName);
    // The cheapest test comes first, so oversized text is never scanned or parsed.
    if (text.size() > kMaxLevelFileBytes) {
        r.Fail(TooLarge(text.size()));
        error = r.Error();
        return false;
    }
    // The parser and the value it builds recurse: deep nesting is refused first.
    if (!engine::JsonNestingWithin(text)) {
        r.Fail("not valid JSON (nested deeper than " + std::to_string(engine::kJsonMaxDepth) + " levels)");
        error = r.Error();
        return false;
    }
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::out_of_range&) {
        // A number such as 1e999 is well-formed JSON but too big for a double. The parser reports
        // that with this exception and not as a parse error, hence a branch of its own.
        r.Fail("not valid JSON (a number too large to read)");
        error = r.Error();
        return false;
    } catch (const json::parse_error& e) {
        // Name the place only: the parser's own text may quote unprintable bytes.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // Text of nothing but blanks also fails to parse, and gets a plainer message than a line
        // and column.
        r.Fail(text.find_first_not_of(" \t\r\n") == std::string_view::npos
                   ? std::string("not valid JSON (the file is empty)")
                   : "not valid JSON (error at line " + std::to_string(line) + ", column " + std::to_string(column) + ")");
        error = r.Error();
        return false;
    } catch (const std::exception&) {
        r.Fail("not valid JSON");
        error = r.Error();
        return false;
    }
    LevelFile level;
    bool ok = false;
    try {
        // The library throws when a value is not of the type asked for. Catching that here turns
        // it into an ordinary refusal, so it does not escape to the caller.
        ok = ParseInto(root, r, level, capacities);
    } catch (const std::exception& e) {  // a value of a surprising type or size
        r.Fail(std::string("unreadable level (") + e.what() + ")");
    }
    if (!ok) {
        error = r.Error();
        return false;
    }
    out = std::move(level);
    error.clear();
    return true;
}

bool ReadLevelFile(const std::filesystem::path& path, LevelFile& out, std::string& error,
                   const LevelCapacities& capacities) {
    std::string text;
    // The size limit is handed on, so it applies while loading and again in ParseLevel. A failed
    // load leaves its own message in `error`.
    if (!engine::ReadDataFile(path, kMaxLevelFileBytes, text, error, "a level file")) return false;
    return ParseLevel(text, path.string(), out, error, capacities);
}

// Writes without checking anything; LevelEdit::Validate relies on this to have the reader judge an
// unfinished level. The member names must stay in step with the lists of known keys in ParseInto,
// which refuses a name it does not know.
std::string WriteLevel(const LevelFile& level) {
    const MapData& d = level.mapData;
    auto positions = [](const std::vector<engine::Vec2Int>& list) {
        json a = json::array();
        // The inner braces become a JSON array, so the cell (3, 5) is written as [3,5], the form
        // Positions reads.
        for (auto p : list) a.push_back({p.x, p.y});
        return a;
    };
    json m;
    m["SizeX"] = d.SizeX;
    m["SizeY"] = d.SizeY;
    // One string per row, starting with row 0, which is the order in which the reader fills the
    // grid.
    json rows = json::array();
    for (int y = 0; y < d.SizeY; ++y) rows.push_back(d.RowString(y));
    m["Data"] = rows;
    m["mapOffset"] = {d.mapOffset.x, d.mapOffset.y, d.mapOffset.z};
    m["mapScale"] = {d.mapScale.x, d.mapScale.y, d.mapScale.z};
    m["IsGravityReversed"] = d.IsGravityReversed;
    m["listTeleportPos"] = positions(d.listTeleportPos);
    std::string dirs;
    // The narrowing loses nothing for teleport codes, as they are ASCII letters.
    for (char16_t c : d.TeleportDirection) dirs.push_back(char(c));
    m["TeleportDirection"] = dirs;
    m["listOpenDoorPos"] = positions(d.listOpenDoorPos);
    m["listOpenDoorStateClose"] = d.listOpenDoorStateClose;
    m["listButtonOpenDoorPos"] = positions(d.listButtonOpenDoorPos);
    m["listButtonOpenDoorPosData"] = positions(d.listButtonOpenDoorPosData);
    m["listSlideBarPos"] = positions(d.listSlideBarPos);
    m["listSlideBarDirectionHorzontal"] = d.listSlideBarDirectionHorzontal;
    json steps = json::array();
    // Pairs that begin with a string make an object in this library, so a step is written with its
    // three named members and not as nested arrays.
    for (auto& s : level.hintData.allStep)
        steps.push_back({{"PositionMapX", s.PositionMapX}, {"PositionMapY", s.PositionMapY}, {"Direction", s.Direction}});
    json root;
    root["mapData"] = m;
    // The outer braces hold a single name and value, which makes an object with one member. It is
    // written even when there are no steps, and the reader takes the empty list.
    root["hintData"] = {{"allStep", steps}};
    // An indent of 1 puts each value on a line of its own, so the line number in a parse error
    // points close to the fault.
    return root.dump(1);
}
