/*
 * Turns a level into a short text code and back. Encoding packs a header byte, the size, flags,
 * Huffman coded cells and the optional parts into bits, appends a check sum and spells the bytes
 * in a 64-letter alphabet; decoding undoes these steps in reverse. Both directions also put the
 * level through the level file's writer and parser, so that parser decides which levels are
 * accepted. BitWriter and BitReader mirror each other, and so do the writing part of
 * EncodeLevelCode and ReadBody: a field added, moved or resized in one must change at the same
 * place in the other.
 */
#include "core/LevelCode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <queue>
#include <vector>

namespace {

// Upper four bits of the first byte; the lower four carry the version, so a version has to stay
// within 1 to 15.
constexpr uint8_t kMagic = 0xA0;
// Lengths are stored in four bits each, so 15 is also the most the format can hold.
constexpr int kMaxCodeLength = 15;  // longest Huffman code of a cell
// A character's index here is its six-bit value, so the order is part of the format. Neither & nor
// # may join it, as LevelCodeFromText ends a code at those.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const std::string kDamaged = "This level code is damaged: ";

// CRC-24 (the OpenPGP one).
uint32_t Crc24(const uint8_t* p, size_t n) {
    uint32_t crc = 0xB704CEu;
    for (size_t i = 0; i < n; ++i) {
        // Each byte enters at the top of the 24-bit register. A one shifted out into bit 24 brings
        // in the polynomial, whose own bit 24 clears it again.
        crc ^= uint32_t(p[i]) << 16;
        for (int b = 0; b < 8; ++b) {
            crc <<= 1;
            if (crc & 0x1000000u) crc ^= 0x1864CFBu;
        }
    }
    return crc & 0xFFFFFFu;
}

// Fills each byte from its highest bit down. Bits not reached in the last byte stay zero, which is
// the padding OnlyPaddingLeft accepts.
class BitWriter {
public:
    // Highest bit first: 5 in four bits goes out as 0101. Bits of v above n are dropped without a
    // sign, so n must be wide enough.
    void Bits(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1);
    }
    void Bit(bool b) {
        // used_ counts the bits taken in the last byte; at zero no byte is open, at the start as
        // well as after a full one.
        if (used_ == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80 >> used_);
        used_ = (used_ + 1) & 7;
    }
    // Exp-Golomb: small numbers take few bits.
    void U(uint64_t v) {
        // x has n + 1 bits, and the n zeros ahead of it tell the reader how long it is: v = 4
        // gives x = 5, n = 2 and the bits 00101. Adding one lets zero be written, as the single
        // bit 1.
        const uint64_t x = v + 1;
        int n = 0;
        while ((x >> n) > 1) ++n;
        Bits(0, n);
        Bits(x, n + 1);
    }
    // Folds the sign into the lowest bit so that small negatives stay short too: 0, -1, 1, -2, 2
    // become 0, 1, 2, 3, 4.
    void S(int64_t v) { U(v >= 0 ? uint64_t(v) * 2 : uint64_t(-v) * 2 - 1); }
    void Float(float f) {
        uint32_t u;
        // Copies the bit pattern, so the value comes back exactly, with no rounding through text.
        std::memcpy(&u, &f, 4);
        Bits(u, 32);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// Takes fields back in the order BitWriter put them. It borrows the bytes, which must outlive it.
// Each read returns false once the bits run out, and what it was filling is then not to be used.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Bit(bool& b) {
        if (pos_ >= n_ * 8) return false;
        b = (p_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
        ++pos_;
        return true;
    }
    bool Bits(int n, uint64_t& v) {
        v = 0;
        for (int i = 0; i < n; ++i) {
            bool b;
            if (!Bit(b)) return false;
            v = (v << 1) | uint64_t(b);
        }
        return true;
    }
    bool U(uint64_t& v) {
        int zeros = 0;
        bool b = false;
        while (true) {
            if (!Bit(b)) return false;
            if (b) break;
            // The limit also keeps the shift by zeros below within 64 bits, and stops early on a
            // long run of zero bits.
            if (++zeros > 40) return false;  // no count in a level is that large
        }
        uint64_t rest;
        if (!Bits(zeros, rest)) return false;
        // The one that ended the zeros is the number's top bit: 00101 gives zeros = 2 and rest =
        // 1, so (4 | 1) - 1 = 4.
        v = ((uint64_t(1) << zeros) | rest) - 1;
        return true;
    }
    bool S(int64_t& v) {
        uint64_t u;
        if (!U(u)) return false;
        // Undoes the folding in BitWriter::S: odd numbers are the negatives, so 3 gives -2 and 4
        // gives 2.
        v = (u & 1) ? -int64_t((u + 1) / 2) : int64_t(u / 2);
        return true;
    }
    bool Float(float& f) {
        uint64_t u;
        if (!Bits(32, u)) return false;
        const uint32_t w = uint32_t(u);
        std::memcpy(&f, &w, 4);
        return true;
    }
    // Only zero bits of padding may follow the last field.
    bool OnlyPaddingLeft() const {
        for (size_t i = pos_; i < n_ * 8; ++i)
            if ((p_[i / 8] >> (7 - i % 8)) & 1) return false;
        // Padding only fills up the last byte, so a whole byte left over is refused even if it is
        // zero.
        return n_ * 8 - pos_ < 8;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

// Huffman code lengths of symbols by count; all counts above zero.
std::vector<int> CodeLengths(const std::vector<size_t>& counts) {
    const size_t k = counts.size();
    std::vector<int> lengths(k, 0);
    // A lone symbol gets length 0: the palette already tells what every cell is, so the cells take
    // no bits.
    if (k <= 1) return lengths;
    struct Node {
        size_t weight;
        int left, right;
    };
    // The first k nodes are the symbols in order, so a leaf's index is its symbol; joined nodes
    // come after them.
    std::vector<Node> nodes;
    using Item = std::pair<size_t, int>;
    // Lightest first. Equal weights go by node index, so the same counts always give the same
    // lengths.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (size_t i = 0; i < k; ++i) {
        nodes.push_back({counts[i], -1, -1});
        queue.push({counts[i], int(i)});
    }
    while (queue.size() > 1) {
        auto a = queue.top();
        queue.pop();
        auto b = queue.top();
        queue.pop();
        // Counts 5, 2, 1: the 1 and the 2 join into node 3 of weight 3, which then joins the 5.
        // The lengths come out as 1, 2, 2.
        nodes.push_back({a.first + b.first, a.second, b.second});
        queue.push({a.first + b.first, int(nodes.size() - 1)});
    }
    // Depth of every leaf.
    std::vector<std::pair<int, int>> stack{{queue.top().second, 0}};
    // The one item left in the queue is the root; every step down from it adds a bit to the code.
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (nodes[size_t(n)].left < 0) {
            lengths[size_t(n)] = depth;
        } else {
            stack.push_back({nodes[size_t(n)].left, depth + 1});
            stack.push_back({nodes[size_t(n)].right, depth + 1});
        }
    }
    // A longer code would fit neither the four-bit length field nor the reader's limit. The
    // fallback takes the smallest w with 2^w >= k, so 20 symbols get 5 bits each.
    if (*std::max_element(lengths.begin(), lengths.end()) > kMaxCodeLength) {
        // A lopsided grid: plain fixed widths instead.
        int w = 0;
        while ((size_t(1) << w) < k) ++w;
        std::fill(lengths.begin(), lengths.end(), w);
    }
    return lengths;
}

// Canonical codes from lengths: shorter first, then by symbol order.
struct Canonical {
    std::vector<uint32_t> codes;
    // Derives the codes from the lengths alone, so a level code carries only lengths and both
    // sides reach the same table. Lengths must lie in 0 to 15. A length of 0 takes up the whole
    // code space, so it passes only as the sole symbol.
    bool Build(const std::vector<int>& lengths) {
        codes.assign(lengths.size(), 0);
        // Kraft: the lengths must describe a prefix code.
        uint64_t kraft = 0;
        // Counted in units of 2^-15: lengths 1, 2, 2 give 16384 + 8192 + 8192 = 32768, exactly
        // full. More than that cannot be a prefix code. Less is let through and leaves bit
        // patterns that stand for no symbol, which ReadBody has to catch.
        for (int l : lengths) kraft += uint64_t(1) << (kMaxCodeLength - l);
        if (kraft > (uint64_t(1) << kMaxCodeLength)) return false;
        uint32_t code = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            for (size_t i = 0; i < lengths.size(); ++i)
                if (lengths[i] == len) codes[i] = code++;
            // The next length starts from the next free code with a zero appended: lengths 1, 2, 2
            // give 0, then 10 and 11.
            code <<= 1;
        }
        return true;
    }
};

using Pos = engine::Vec2Int;

// The count goes first, since nothing marks the end of a list. Coordinates are signed, so a
// negative one survives.
void WritePositions(BitWriter& w, const std::vector<Pos>& list) {
    w.U(list.size());
    for (const Pos& p : list) {
        w.S(p.x);
        w.S(p.y);
    }
}

void WriteBools(BitWriter& w, const std::vector<bool>& list) {
    w.U(list.size());
    for (bool b : list) w.Bit(b);
}

// Entry 0 is a filler that lets the direction number index directly. Up is -1 because y grows
// downwards.
constexpr Pos kStep[5] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // by direction number 1 up .. 4 right

// Takes the first head in array order, or {0, 0} if there is none. The hint's prediction starts
// here on both sides, so writer and reader must get the same answer from the same cells.
Pos HeadOf(const MapData& d) {
    for (size_t i = 0; i < d.Data.size(); ++i)
        if (d.Data[i] == ZindleData::VAL_SNAKEHEAD) return d.PosOf(int(i));
    return {0, 0};
}

// ReadBody recomputes this offset when the flag is set, so the two formulas must stay equal. A
// height of 15 gives y = -7.5.
bool DefaultOffset(const MapData& d) {
    return d.mapOffset == Vec3{0, -float(d.SizeY) / 2, 0};
}

}  // namespace

// On failure returns false with error set and leaves code as it was.
bool EncodeLevelCode(const LevelFile& level, std::string& code, std::string& error) {
    const MapData& d = level.mapData;
    {
        // DecodeLevelCode ends with the same write and parse, so a level refused here would give a
        // code that cannot be read. The parsed copy is dropped; the bits below come from the level
        // passed in.
        LevelFile check;
        if (!ParseLevel(WriteLevel(level), "the level", check, error)) return false;
    }
    BitWriter w;
    // Exactly one byte, so that DecodeLevelCode can check it before any bit reading starts.
    w.Bits(kMagic | kLevelCodeVersion, 8);
    // Sizes go out less one, which shortens them and leaves no way to write an empty side;
    // ReadBody adds the one back.
    w.U(uint64_t(d.SizeX - 1));
    w.U(uint64_t(d.SizeY - 1));
    const bool hasHint = !level.hintData.allStep.empty();
    const bool offsetDefault = DefaultOffset(d);
    const bool scaleDefault = d.mapScale == Vec3{1, 1, 1};
    // One flag stands for all eight lists, so a plain level pays a single bit. If any list has
    // entries all eight are written, the empty ones as a count of zero, which takes one bit.
    const bool hasLists = !d.listSlideBarPos.empty() || !d.listButtonOpenDoorPos.empty() ||
                          !d.listButtonOpenDoorPosData.empty() || !d.listOpenDoorPos.empty() ||
                          !d.listTeleportPos.empty() || !d.TeleportDirection.empty() ||
                          !d.listOpenDoorStateClose.empty() || !d.listSlideBarDirectionHorzontal.empty();
    w.Bit(d.IsGravityReversed);
    w.Bit(hasHint);
    w.Bit(offsetDefault);
    w.Bit(scaleDefault);
    w.Bit(hasLists);

    // Palette in order of first appearance, with each code's count.
    std::vector<char16_t> palette;
    std::vector<size_t> counts;
    std::vector<int> symbol(d.Data.size());
    for (size_t i = 0; i < d.Data.size(); ++i) {
        const char16_t c = d.Data[i];
        // Palette entries have eight bits, so a larger code would lose its upper part.
        if (c > 0xff) {
            error = "the level holds a code that no level file holds";
            return false;
        }
        auto it = std::find(palette.begin(), palette.end(), c);
        if (it == palette.end()) {
            palette.push_back(c);
            counts.push_back(0);
            it = palette.end() - 1;
        }
        // Cells 1 1 0 1 give the palette 1, 0, the counts 3, 1 and the symbols 0 0 1 0.
        symbol[i] = int(it - palette.begin());
        ++counts[size_t(symbol[i])];
    }
    const std::vector<int> lengths = CodeLengths(counts);
    Canonical canon;
    // The result needs no check: a Huffman tree fills the code space exactly, and the fixed widths
    // have 2^w >= k.
    canon.Build(lengths);
    w.U(palette.size() - 1);
    for (size_t i = 0; i < palette.size(); ++i) {
        w.Bits(palette[i], 8);
        if (palette.size() > 1) w.Bits(uint64_t(lengths[i]), 4);
    }
    if (palette.size() > 1)
        for (int s : symbol) w.Bits(canon.codes[size_t(s)], lengths[size_t(s)]);

    if (!offsetDefault)
        for (float f : {d.mapOffset.x, d.mapOffset.y, d.mapOffset.z}) w.Float(f);
    if (!scaleDefault)
        for (float f : {d.mapScale.x, d.mapScale.y, d.mapScale.z}) w.Float(f);
    if (hasLists) {
        WritePositions(w, d.listSlideBarPos);
        WriteBools(w, d.listSlideBarDirectionHorzontal);
        WritePositions(w, d.listButtonOpenDoorPos);
        WritePositions(w, d.listButtonOpenDoorPosData);
        WritePositions(w, d.listOpenDoorPos);
        WriteBools(w, d.listOpenDoorStateClose);
        WritePositions(w, d.listTeleportPos);
        w.U(d.TeleportDirection.size());
        for (char16_t c : d.TeleportDirection) w.Bits(c & 0xff, 8);
    }
    if (hasHint) {
        const auto& steps = level.hintData.allStep;
        // The compact form spends two bits on a direction and one on the prediction. A single
        // direction outside 1 to 4 puts the whole hint into the wide form, as two bits cannot hold
        // it.
        const bool compact = std::all_of(steps.begin(), steps.end(),
                                         [](const HintStep& s) { return s.Direction >= 1 && s.Direction <= 4; });
        // hasHint means at least one step, so the count less one cannot wrap around.
        w.U(steps.size() - 1);
        w.Bit(compact);
        // Each step's cell is most often the one its direction reaches from
        // the cell before (the head for the first): one bit says so.
        Pos at = HeadOf(d);
        for (const HintStep& s : steps) {
            if (compact) {
                w.Bits(uint64_t(s.Direction - 1), 2);
                // With the head at (8, 13), a step right into (9, 13) is predicted: the bits 11
                // for direction 4, then a 1, three bits in all.
                const Pos next{at.x + kStep[s.Direction].x, at.y + kStep[s.Direction].y};
                const bool predicted = next.x == s.PositionMapX && next.y == s.PositionMapY;
                w.Bit(predicted);
                if (!predicted) {
                    w.S(s.PositionMapX);
                    w.S(s.PositionMapY);
                }
            } else {
                w.S(s.Direction);
                w.S(s.PositionMapX);
                w.S(s.PositionMapY);
            }
            // Goes on from the recorded cell, not the predicted one, so one missed guess does not
            // spoil those after it.
            at = {s.PositionMapX, s.PositionMapY};
        }
    }
    std::vector<uint8_t> bytes = w.Bytes();
    // The sum covers the header byte as well, and is appended highest byte first, as
    // DecodeLevelCode puts it together.
    const uint32_t crc = Crc24(bytes.data(), bytes.size());
    bytes.push_back(uint8_t(crc >> 16));
    bytes.push_back(uint8_t(crc >> 8));
    bytes.push_back(uint8_t(crc));

    code.clear();
    // Only the lowest `bits` bits of acc still wait to be written; older ones run off the top
    // unharmed. Three bytes make four characters.
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            code.push_back(kAlphabet[(acc >> bits) & 63]);
        }
    }
    // The two or four bits left go to the top of a last character, with zeros below. Four bytes
    // are 32 bits: five characters and two bits over, so six characters.
    if (bits > 0) code.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
    return true;
}

// Accepts a bare code or a link that carries one: "x?level=AB C&y=1" gives "ABC". Characters
// outside the alphabet are kept, for DecodeLevelCode to report.
std::string LevelCodeFromText(std::string_view text) {
    // The last "level=" counts, so an earlier one in the text does no harm.
    const size_t at = text.rfind("level=");
    if (at != std::string_view::npos) {
        text.remove_prefix(at + 6);
        const size_t end = text.find_first_of("&#");
        if (end != std::string_view::npos) text = text.substr(0, end);
    }
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out.push_back(c);
    return out;
}

namespace {

// Returns false with `why` set if the list is refused, and with `why` untouched if the bits ran
// out; ReadBody passes that difference on.
bool ReadPositions(BitReader& r, std::vector<Pos>& list, const char* what, std::string& why) {
    uint64_t n;
    if (!r.U(n)) return false;
    // Checked before the loop, so a huge count in the code cannot make the list grow.
    if (n > uint64_t(kMaxLevelListEntries)) {
        why = std::string("its ") + what + " list holds " + std::to_string(n) + " entries, more than a level may hold";
        return false;
    }
    list.clear();
    for (uint64_t i = 0; i < n; ++i) {
        int64_t x, y;
        if (!r.S(x) || !r.S(y)) return false;
        // Keeps the casts to int exact. It is a coarse limit that does not look at the size of
        // this grid.
        if (std::llabs(x) > 1000000 || std::llabs(y) > 1000000) {
            why = std::string("a position in its ") + what + " list lies far off the grid";
            return false;
        }
        list.push_back({int(x), int(y)});
    }
    return true;
}

bool ReadBools(BitReader& r, std::vector<bool>& list, const char* what, std::string& why) {
    uint64_t n;
    if (!r.U(n)) return false;
    if (n > uint64_t(kMaxLevelListEntries)) {
        why = std::string("its ") + what + " list holds " + std::to_string(n) + " entries, more than a level may hold";
        return false;
    }
    list.clear();
    for (uint64_t i = 0; i < n; ++i) {
        bool b;
        if (!r.Bit(b)) return false;
        list.push_back(b);
    }
    return true;
}

// False with `why` empty: the bits ran out.
bool ReadBody(BitReader& r, LevelFile& level, std::string& why) {
    // The level must come in fresh: teleport directions and hint steps are appended, and some
    // fields are left at their defaults.
    MapData& d = level.mapData;
    uint64_t sx, sy;
    if (!r.U(sx) || !r.U(sy)) return false;
    // sx and sy are still the sizes less one, so >= refuses exactly the sides above kMaxLevelSide,
    // before the casts and before the grid is allocated.
    if (sx >= uint64_t(kMaxLevelSide) || sy >= uint64_t(kMaxLevelSide)) {
        why = "it holds a grid of " + std::to_string(sx + 1) + " x " + std::to_string(sy + 1) +
              " cells; levels have at most " + std::to_string(kMaxLevelSide) + " a side";
        return false;
    }
    d.SizeX = int(sx) + 1;
    d.SizeY = int(sy) + 1;
    bool reversed, hasHint, offsetDefault, scaleDefault, hasLists;
    if (!r.Bit(reversed)) return false;
    d.IsGravityReversed = reversed;
    if (!r.Bit(hasHint) || !r.Bit(offsetDefault) || !r.Bit(scaleDefault) || !r.Bit(hasLists)) return false;

    uint64_t k1;
    if (!r.U(k1)) return false;
    // k1 is the count less one, so 64 codes still pass. The check comes before the two tables are
    // allocated.
    if (k1 >= 64) {
        why = "it names " + std::to_string(k1 + 1) + " different cell codes; there are not that many";
        return false;
    }
    const size_t k = size_t(k1) + 1;
    std::vector<char16_t> palette(k);
    std::vector<int> lengths(k, 0);
    for (size_t i = 0; i < k; ++i) {
        uint64_t c;
        if (!r.Bits(8, c)) return false;
        palette[i] = char16_t(c);
        if (k > 1) {
            uint64_t l;
            if (!r.Bits(4, l)) return false;
            // With two or more codes each needs at least one bit; length 0 belongs to a lone code,
            // for which no length is stored.
            if (l == 0) {
                why = "its table of cell codes is broken";
                return false;
            }
            lengths[i] = int(l);
        }
    }
    Canonical canon;
    if (k > 1 && !canon.Build(lengths)) {
        why = "its table of cell codes is broken";
        return false;
    }
    const size_t cells = size_t(d.SizeX) * size_t(d.SizeY);
    // For a palette of one code this fill is the whole grid, and no cell bits follow.
    d.Data.assign(cells, palette[0]);
    if (k > 1)
        for (size_t i = 0; i < cells; ++i) {
            uint32_t code = 0;
            int len = 0;
            bool found = false;
            while (!found) {
                bool b;
                if (!r.Bit(b)) return false;
                code = (code << 1) | uint32_t(b);
                // Reached when the table leaves codes unused: with only 00, 01 and 10, a cell that
                // begins with 11 matches nothing at any length, and without this limit it would
                // eat up the remaining bits.
                if (++len > kMaxCodeLength) {
                    why = "a cell in row " + std::to_string(i / size_t(d.SizeX)) + " cannot be read";
                    return false;
                }
                // The length must match as well as the value: with the codes 00, 01 and 10, a
                // first bit 0 already has the value of 00 but is only half of it.
                for (size_t s = 0; s < k; ++s)
                    if (lengths[s] == len && canon.codes[s] == code) {
                        d.Data[i] = palette[s];
                        found = true;
                        break;
                    }
            }
        }
    if (offsetDefault) {
        d.mapOffset = {0, -float(d.SizeY) / 2, 0};
    } else if (!r.Float(d.mapOffset.x) || !r.Float(d.mapOffset.y) || !r.Float(d.mapOffset.z)) {
        return false;
    }
    // With the flag set mapScale keeps what a new MapData holds, so that default must stay the {1,
    // 1, 1} that EncodeLevelCode tests for.
    if (!scaleDefault && (!r.Float(d.mapScale.x) || !r.Float(d.mapScale.y) || !r.Float(d.mapScale.z))) return false;
    if (hasLists) {
        if (!ReadPositions(r, d.listSlideBarPos, "slide bar", why) ||
            !ReadBools(r, d.listSlideBarDirectionHorzontal, "slide bar direction", why) ||
            !ReadPositions(r, d.listButtonOpenDoorPos, "door button", why) ||
            !ReadPositions(r, d.listButtonOpenDoorPosData, "door button look", why) ||
            !ReadPositions(r, d.listOpenDoorPos, "door", why) ||
            !ReadBools(r, d.listOpenDoorStateClose, "door state", why) ||
            !ReadPositions(r, d.listTeleportPos, "teleport", why))
            return false;
        uint64_t n;
        if (!r.U(n)) return false;
        if (n > uint64_t(kMaxLevelListEntries)) {
            why = "its teleport directions are more than a level may hold";
            return false;
        }
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t c;
            if (!r.Bits(8, c)) return false;
            d.TeleportDirection.push_back(char16_t(c));
        }
    }
    if (hasHint) {
        uint64_t n1;
        if (!r.U(n1)) return false;
        // n1 is the number of steps less one, hence >= here and <= in the loop below.
        if (n1 >= uint64_t(kMaxLevelHintSteps)) {
            why = "its hint has " + std::to_string(n1 + 1) + " steps, more than a level may hold";
            return false;
        }
        bool compact;
        if (!r.Bit(compact)) return false;
        // The cells are complete by now, so this finds the same head the writer started from. The
        // hint cannot be read before the grid.
        Pos at = HeadOf(d);
        for (uint64_t i = 0; i <= n1; ++i) {
            HintStep s;
            if (compact) {
                uint64_t dir;
                bool predicted;
                if (!r.Bits(2, dir) || !r.Bit(predicted)) return false;
                // Two bits plus one give 1 to 4, so kStep is never indexed outside its directions.
                s.Direction = int(dir) + 1;
                if (predicted) {
                    s.PositionMapX = at.x + kStep[s.Direction].x;
                    s.PositionMapY = at.y + kStep[s.Direction].y;
                } else {
                    int64_t x, y;
                    if (!r.S(x) || !r.S(y)) return false;
                    if (std::llabs(x) > 1000000 || std::llabs(y) > 1000000) {
                        why = "a hint step lies far off the grid";
                        return false;
                    }
                    s.PositionMapX = int(x);
                    s.PositionMapY = int(y);
                }
            } else {
                int64_t dir, x, y;
                if (!r.S(dir) || !r.S(x) || !r.S(y)) return false;
                if (std::llabs(dir) > 1000000 || std::llabs(x) > 1000000 || std::llabs(y) > 1000000) {
                    why = "a hint step is out of range";
                    return false;
                }
                s = HintStep(int(x), int(y), int(dir));
            }
            level.hintData.allStep.push_back(s);
            // Must follow the same cell as the writer does, or every later predicted step would
            // shift.
            at = {s.PositionMapX, s.PositionMapY};
        }
    }
    return true;
}

}  // namespace

// The checks go from the outside in: length, characters, check sum, header, bits, then the level
// itself. `out` is written only on success and `error` only on failure.
bool DecodeLevelCode(std::string_view text, LevelFile& out, std::string& error, const LevelCapacities& capacities) {
    // Measures the text as given, before any copy is made, so the rest of a link and any blanks
    // count too.
    if (text.size() > kMaxLevelCodeChars) {
        error = kDamaged + "it is " + std::to_string(text.size()) + " characters long; level codes are far shorter";
        return false;
    }
    const std::string code = LevelCodeFromText(text);
    if (code.empty()) {
        error = kDamaged + "it is empty";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : code) {
        const char* at = std::strchr(kAlphabet, c);
        // strchr also finds the terminating zero of the alphabet, so a zero character needs its
        // own test.
        if (!at || c == '\0') {
            error = kDamaged + "it holds the character '" + std::string(1, c) + "', which no level code has";
            return false;
        }
        acc = (acc << 6) | uint32_t(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(uint8_t(acc >> bits));
        }
    }
    // Five bytes are the header, at least one byte of body and three of check sum. Whole bytes
    // never leave a remainder of one character, as its six bits cannot complete a byte.
    if (bytes.size() < 5 || code.size() % 4 == 1) {
        error = kDamaged + "it is cut short";
        return false;
    }
    const size_t body = bytes.size() - 3;
    const uint32_t crc = uint32_t(bytes[body]) << 16 | uint32_t(bytes[body + 1]) << 8 | bytes[body + 2];
    // Comes before the header is looked at, so a mistyped character is reported as such and not as
    // a wrong version.
    if (Crc24(bytes.data(), body) != crc) {
        error = kDamaged + "its check sum does not match (a character is wrong, missing or extra)";
        return false;
    }
    if ((bytes[0] & 0xF0) != kMagic) {
        error = kDamaged + "it is not a Wriggle level code";
        return false;
    }
    const int version = bytes[0] & 0x0F;
    if (version > kLevelCodeVersion) {
        error = kDamaged + "it was made by a newer version of the game (code version " + std::to_string(version) +
                "; this one reads up to " + std::to_string(kLevelCodeVersion) + ")";
        return false;
    }
    if (version < 1) {
        error = kDamaged + "it is not a Wriggle level code";
        return false;
    }
    // Skips the header byte and stops before the check sum, so reading past the body fails as
    // running out of bits.
    BitReader r(bytes.data() + 1, body - 1);
    LevelFile level;
    std::string why;
    if (!ReadBody(r, level, why)) {
        error = kDamaged + (why.empty() ? std::string("it is cut short") : why);
        return false;
    }
    if (!r.OnlyPaddingLeft()) {
        error = kDamaged + "it holds more than a level";
        return false;
    }
    LevelFile checked;
    std::string refusal;
    // The bits can be well formed and still describe a level the parser refuses, or one beyond the
    // caller's capacities.
    if (!ParseLevel(WriteLevel(level), "the level", checked, refusal, capacities)) {
        const std::string prefix = "the level: ";
        // The parser was given "the level" as the name; if its message starts with that, it is cut
        // off so the sentence built below does not say it twice.
        if (refusal.rfind(prefix, 0) == 0) refusal.erase(0, prefix.size());
        error = kDamaged + "the level in it is refused (" + refusal + ")";
        return false;
    }
    // Hands out the parser's result, not the level read from the bits, so a code yields what
    // loading the same level from a file would.
    out = std::move(checked);
    return true;
}
