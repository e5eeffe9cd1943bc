#pragma once
// The pictures of the first frame, rasterised, kept in one file in the
// player's data folder: the next start copies them instead of rasterising
// them again (the home screen's backdrop alone takes about 11 ms to raster).
// An entry is keyed by the very SVG text rasterised and its size, so an
// edited picture or a new size simply misses; the file carries the
// rasteriser's version and a checksum, and a file that is stale, cut short
// or damaged reads as empty, so the pictures are rasterised as if it were
// not there.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::sdl {

struct CachedRaster {
    int w = 0, h = 0;
    uint32_t format = 0;  // the surface's pixel format: 4 bytes a pixel
    bool opaque = false;
    std::vector<uint8_t> pixels;  // h rows of w * 4 bytes, made this run
    // Or read from a file: its pixels where they lie in the file's bytes,
    // which they keep (a start's pictures are copied once, not twice).
    std::shared_ptr<const uint8_t[]> file;
    const uint8_t* at = nullptr;
    const uint8_t* Pixels() const { return at ? at : pixels.data(); }
    size_t Bytes() const { return size_t(w) * size_t(h) * 4; }
};

namespace raster_cache {

// The key of an SVG text rasterised at w x h.
std::string Key(std::string_view svg, int w, int h);

using Entries = std::unordered_map<std::string, CachedRaster>;

// The entries of a file written for this version; none (and the reason in
// *problem, unless the file is simply absent) for anything else.
Entries Read(const std::filesystem::path& file, uint64_t version, std::string* problem = nullptr);

// Writes the entries beside the file and renames it into place, so a reader
// never sees half a file. False when the folder cannot be written.
bool Write(const std::filesystem::path& file, uint64_t version,
           const std::vector<std::pair<std::string, CachedRaster>>& entries);

}  // namespace raster_cache
}  // namespace engine::sdl
