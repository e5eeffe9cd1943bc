#pragma once
// The back end's pictures and texts as textures, under a memory budget: what
// was drawn least recently goes first once the budget is passed, never what
// the current frame draws. Pictures of screens that are closed are simply
// the ones not drawn any more, so they are the first to go.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct SDL_Texture;

namespace engine::sdl {

struct Picture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool opaque = false;  // every pixel fully covered: drawn without blending
    uint64_t id = 0;      // set by the cache, never reused: names this raster
};

class TextureCache {
public:
    // The busiest screen draws about 5 MB at 540x960 (tinted copies
    // included); a tour of every screen then stays under 40 MB in all,
    // re-rasterising a screen's pictures when it comes back after others.
    static constexpr size_t kDefaultBudget = size_t(6) << 20;
    using Destroy = std::function<void(SDL_Texture*)>;
    explicit TextureCache(Destroy destroy, size_t budget = kDefaultBudget)
        : destroy_(std::move(destroy)), budget_(budget) {}
    ~TextureCache() { Clear(); }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The picture under key, marked as drawn this frame; null when absent.
    const Picture* Find(const std::string& key);
    // Stores a picture (an empty one too: a picture that failed is not tried
    // again every frame) and marks it drawn this frame.
    const Picture& Put(const std::string& key, Picture p);

    // Ends a frame: past the budget, the least recently drawn go (down to
    // nine tenths of it, so that a full cache does not evict every frame);
    // and now and then big pictures not drawn for kIdleFrames (a screen
    // closed a while ago) go too. Returns how many went.
    static constexpr uint64_t kIdleFrames = 300;
    static constexpr size_t kBigBytes = size_t(512) << 10;
    int EndFrame();
    void Clear();

    size_t Bytes() const { return bytes_; }
    size_t Budget() const { return budget_; }
    void SetBudget(size_t bytes) { budget_ = bytes; }
    size_t Count() const { return entries_.size(); }
    uint64_t Frame() const { return frame_; }
    size_t Evicted() const { return evicted_; }

private:
    struct Entry {
        Picture pic;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    Destroy destroy_;
    size_t budget_;
    size_t bytes_ = 0;
    size_t evicted_ = 0;
    uint64_t frame_ = 1;
    uint64_t nextId_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

// Which size to rasterise a vector picture at. A picture at rest gets its
// exact size in device pixels, so it is copied 1:1; one whose size changes
// (a pop-in, a shrinking apple) gets a size rounded up to a step of about 1/8
// until it has kept one size for a few frames, so an animation does not
// rasterise every frame. A picture new on screen is at rest at once.
class RasterSizer {
public:
    static constexpr uint64_t kRestFrames = 8;
    struct Size {
        int w = 0, h = 0;
        bool exact = true;
    };
    Size Choose(const std::string& name, int exactW, int exactH, uint64_t frame);
    static int Quantise(int px);
    // Forgets names not drawn for a while (call now and then).
    void Prune(uint64_t frame);

private:
    struct Seen {
        int w, h;
        uint64_t since, last;  // drawn at this size in every frame from since to last
        bool fresh;            // since the frame the picture came on screen
    };
    std::unordered_map<std::string, std::vector<Seen>> seen_;
};

// The SVG text with its outer size set to w x h and its view box stretched
// to fill it, so the rasteriser (which keeps a picture's shape) makes exactly
// w x h pixels. A text without a root element comes back as it was.
std::string SvgStretchedTo(const std::string& svg, int w, int h);
// The part (x, y, w, h) of the picture drawn fullW x fullH pixels, as an SVG
// of w x h pixels: what shows of a backdrop larger than the screen.
std::string SvgRegion(const std::string& svg, int fullW, int fullH, int x, int y, int w, int h);

}  // namespace engine::sdl
