/*
 * Turns rasterised pictures into one checksummed file and back. The layout is magic (8 bytes),
 * version (8), entry count (4), the entries, then a hash (8) of all bytes before it, with numbers
 * in the machine's own byte order. Write builds the whole file in memory and swaps it in by a
 * rename; Read loads it in one go, checks it and returns entries that point into the loaded bytes.
 * The two must change together, since the order of fields exists only in their code.
 */
#include "engine/sdl/RasterCache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine::sdl::raster_cache {
namespace fs = std::filesystem;

namespace {
constexpr char kMagic[8] = {'W', 'R', 'G', 'R', 'A', 'S', 'T', '1'};
constexpr uint32_t kMaxSide = 8192, kMaxEntries = 4096, kMaxKey = 4096;

// A quick 64-bit hash, eight bytes a step: it names an SVG text and
// notices a damaged file; it guards against no one.
uint64_t Hash(const uint8_t* p, size_t n, uint64_t h = 0x9E3779B97F4A7C15ull) {
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        mix(v);
    }
    // Zero to seven bytes are left here, so the top byte of tail stays zero and has room for the
    // low eight bits of the length. For n = 13, one full step is followed by 5 tail bytes and a 13
    // on top; without it, trailing zero bytes would not change the hash.
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    mix(tail ^ (uint64_t(n) << 56));
    return h;
}

void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void Put64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }

struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    bool Take(void* out, size_t k) {
        // Since at never passes n, the subtraction cannot wrap; a failed Take copies nothing and
        // leaves at where it was.
        if (n - at < k) return false;
        std::memcpy(out, p + at, k);
        at += k;
        return true;
    }
};
}  // namespace

std::string Key(std::string_view svg, int w, int h) {
    // Sixteen hex digits, two separators and two ints of at most 11 characters make 40, so 64 is
    // ample.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%016llx@%dx%d",
                  static_cast<unsigned long long>(Hash(reinterpret_cast<const uint8_t*>(svg.data()), svg.size())), w, h);
    return buf;
}

Entries Read(const fs::path& file, uint64_t version, std::string* problem) {
    auto fail = [&](const char* why) {
        if (problem) *problem = why;
        return Entries{};
    };
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return Entries{};  // none yet
    if (size < sizeof kMagic + 16 || size > (uint64_t(1) << 31)) return fail("not a picture cache");
    // Not zeroed first: every byte is read over.
    const size_t n = size_t(size);
    // Shared, because each entry holds a reference: the whole file stays in memory until the last
    // entry read from it is gone.
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[n]);
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return fail("unreadable");
        const size_t got = std::fread(bytes.get(), 1, n, f);
        std::fclose(f);
        if (got != n) return fail("unreadable");
    }
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.get() + n - 8, 8);
    if (std::memcmp(bytes.get(), kMagic, sizeof kMagic) != 0) return fail("not a picture cache");
    if (Hash(bytes.get(), n - 8) != sum) return fail("damaged");
    // The reader's end leaves out the checksum, so no field can be taken from it.
    Reader r{bytes.get(), n - 8, sizeof kMagic};
    uint64_t fileVersion = 0;
    uint32_t count = 0;
    if (!r.Take(&fileVersion, 8) || !r.Take(&count, 4)) return fail("damaged");
    // Tested after the checksum, so "stale" means an intact file of another version.
    if (fileVersion != version) return fail("stale");
    if (count > kMaxEntries) return fail("damaged");
    Entries out;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t keyLen = 0, w = 0, h = 0, format = 0;
        uint8_t opaque = 0;
        if (!r.Take(&keyLen, 4) || keyLen == 0 || keyLen > kMaxKey) return fail("damaged");
        std::string key(keyLen, '\0');
        if (!r.Take(key.data(), keyLen) || !r.Take(&w, 4) || !r.Take(&h, 4) || !r.Take(&format, 4) || !r.Take(&opaque, 1))
            return fail("damaged");
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return fail("damaged");
        CachedRaster c;
        c.w = int(w);
        c.h = int(h);
        c.format = format;
        c.opaque = opaque != 0;
        // With both sides at most 8192, Bytes() is at most 8192 * 8192 * 4 = 268435456, so the
        // product cannot overflow; the pixels must lie wholly within the file before at may point
        // to them.
        if (r.n - r.at < c.Bytes()) return fail("damaged");
        c.file = bytes;
        c.at = bytes.get() + r.at;
        r.at += c.Bytes();
        out[std::move(key)] = std::move(c);
    }
    // Bytes left over mean that the count and the entries disagree.
    if (r.at != r.n) return fail("damaged");
    return out;
}

bool Write(const fs::path& file, uint64_t version, const std::vector<std::pair<std::string, CachedRaster>>& entries) {
    std::string out(kMagic, sizeof kMagic);
    // 20 = version 8 + count 4 + checksum 8; below, the 13 for each entry is w, h and format at 4
    // bytes each plus the opaque byte.
    size_t total = out.size() + 20;
    auto whole = [](const std::string& key, const CachedRaster& c) {
        return c.w > 0 && c.h > 0 && !key.empty() && (c.at || c.pixels.size() == c.Bytes());
    };
    for (const auto& [key, c] : entries) total += 4 + key.size() + 13 + c.Bytes();
    out.reserve(total);
    Put64(out, version);
    uint32_t count = 0;
    // The count precedes the entries, so it is found first with the same test that the writing
    // loop uses; if the two differed, Read would reject the file.
    for (const auto& [key, c] : entries)
        if (whole(key, c)) ++count;
    Put32(out, count);
    for (const auto& [key, c] : entries) {
        if (!whole(key, c)) continue;
        Put32(out, uint32_t(key.size()));
        out += key;
        Put32(out, uint32_t(c.w));
        Put32(out, uint32_t(c.h));
        Put32(out, c.format);
        out.push_back(char(c.opaque ? 1 : 0));
        out.append(reinterpret_cast<const char*>(c.Pixels()), c.Bytes());
    }
    Put64(out, Hash(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    std::error_code ec;
    // A failure here is not checked: opening the temporary file then fails and gives false.
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f || !f.write(out.data(), std::streamsize(out.size())) || !f.flush()) {
            fs::remove(tmp, ec);
            return false;
        }
    }
    // The inner block has closed the stream by now, so the complete file is what gets the final
    // name.
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace engine::sdl::raster_cache
