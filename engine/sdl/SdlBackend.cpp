#include "engine/sdl/SdlBackend.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <numbers>
#include <set>
#include <future>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif
#include <unordered_map>
#if defined(__linux__)
#include <unistd.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/Desktop.h"
#include "engine/Log.h"
#include "engine/RichText.h"
#include "engine/View.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/RasterCache.h"
#include "engine/sdl/SdlRumble.h"
#include "engine/sdl/ShapeRaster.h"
#include "engine/sdl/TextureCache.h"

namespace engine::sdl {
namespace fs = std::filesystem;

namespace {
// Whether a surface has no transparent pixel (backdrops, inner wall tiles);
// the software renderer copies those several times faster than it blends.
bool IsOpaque(SDL_Surface* s) {
    if (!s || !s->format || s->format->Amask == 0) return s != nullptr;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = s->format->BytesPerPixel == 4;
    for (int y = 0; opaque && y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & s->format->Amask) != s->format->Amask) { opaque = false; break; }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

std::vector<char32_t> Utf8Codepoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

// Chinese and Japanese write no spaces: a line may break after any of their
// characters, except before closing punctuation and the long-vowel mark.
bool BreaksAround(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}
bool NeverStartsLine(char32_t c) {
    static const std::u32string closing = U"、。，．！？：；）」』】〉》〕ー…・～!?,.:;)]%";
    return closing.find(c) != std::u32string::npos;
}

// Pieces a line may break between: words with their trailing spaces, and
// single Chinese or Japanese characters (with any closing mark after them).
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string cur;
    bool inSpaces = false;
    auto cps = Utf8Codepoints(text);
    size_t bytePos = 0;
    for (size_t k = 0; k < cps.size(); ++k) {
        char32_t c = cps[k];
        unsigned char lead = static_cast<unsigned char>(text[bytePos]);
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        std::string ch = text.substr(bytePos, n);
        bytePos += n;
        if (c == ' ') {
            cur += ch;
            inSpaces = true;
            continue;
        }
        if (inSpaces || (!cur.empty() && BreaksAround(c) && !NeverStartsLine(c))) {
            words.push_back(cur);
            cur.clear();
        }
        inSpaces = false;
        cur += ch;
        // A break may follow this character unless the next may not start a line.
        if (BreaksAround(c) && k + 1 < cps.size() && !NeverStartsLine(cps[k + 1]) && cps[k + 1] != ' ') {
            words.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

// A pad button by the name key bindings use ("Pad A", "Pad Up").
std::string PadButtonName(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "Pad A";
        case SDL_CONTROLLER_BUTTON_B: return "Pad B";
        case SDL_CONTROLLER_BUTTON_X: return "Pad X";
        case SDL_CONTROLLER_BUTTON_Y: return "Pad Y";
        case SDL_CONTROLLER_BUTTON_BACK: return "Pad Back";
        case SDL_CONTROLLER_BUTTON_START: return "Pad Start";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Pad Up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Pad Down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Pad Left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Pad Right";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "Pad LB";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "Pad RB";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "Pad LS";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "Pad RS";
        default: return {};
    }
}

// A set of pixels as horizontal bands, each with its covered spans sorted,
// disjoint and merged: built by one sweep over the rectangles' edges, so a
// sprite is clipped only against the pieces its box meets.
struct MaskBands {
    std::vector<int> ys;         // band k covers rows [ys[k], ys[k + 1])
    std::vector<size_t> first;   // band k's spans are spans[first[k] .. first[k + 1])
    std::vector<std::pair<int, int>> spans;  // columns [x0, x1)

    static MaskBands Union(const std::vector<SDL_Rect>& rects) {
        MaskBands b;
        for (const SDL_Rect& r : rects)
            if (r.w > 0 && r.h > 0) {
                b.ys.push_back(r.y);
                b.ys.push_back(r.y + r.h);
            }
        std::sort(b.ys.begin(), b.ys.end());
        b.ys.erase(std::unique(b.ys.begin(), b.ys.end()), b.ys.end());
        const size_t bands = b.ys.empty() ? 0 : b.ys.size() - 1;
        // Each rectangle's span goes to every band it crosses (counted, then placed).
        std::vector<size_t> start(bands + 1, 0);
        auto bandOf = [&](int y) { return size_t(std::lower_bound(b.ys.begin(), b.ys.end(), y) - b.ys.begin()); };
        for (const SDL_Rect& r : rects)
            if (r.w > 0 && r.h > 0)
                for (size_t k = bandOf(r.y), e = bandOf(r.y + r.h); k < e; ++k) ++start[k + 1];
        for (size_t k = 0; k < bands; ++k) start[k + 1] += start[k];
        std::vector<std::pair<int, int>> raw(start[bands]);
        std::vector<size_t> fill(start.begin(), start.end() - 1);
        for (const SDL_Rect& r : rects)
            if (r.w > 0 && r.h > 0)
                for (size_t k = bandOf(r.y), e = bandOf(r.y + r.h); k < e; ++k) raw[fill[k]++] = {r.x, r.x + r.w};
        b.first.push_back(0);
        for (size_t k = 0; k < bands; ++k) {
            auto lo = raw.begin() + std::ptrdiff_t(start[k]), hi = raw.begin() + std::ptrdiff_t(start[k + 1]);
            std::sort(lo, hi);
            for (auto it = lo; it != hi; ++it) {
                if (b.spans.size() > b.first.back() && it->first <= b.spans.back().second)
                    b.spans.back().second = std::max(b.spans.back().second, it->second);
                else
                    b.spans.push_back(*it);
            }
            b.first.push_back(b.spans.size());
        }
        return b;
    }

    // The rest of the screen [0, w) x [0, h).
    MaskBands Complement(int w, int h) const {
        MaskBands o;
        o.first.push_back(0);
        auto band = [&](int y0, int y1, size_t k) {  // k: this set's band there, or none
            y0 = std::max(y0, 0);
            y1 = std::min(y1, h);
            if (y1 <= y0) return;
            if (o.ys.empty() || o.ys.back() != y0) {
                if (!o.ys.empty()) o.first.push_back(o.spans.size());  // an empty band between
                o.ys.push_back(y0);
            }
            int x = 0;
            if (k != size_t(-1))
                for (size_t i = first[k]; i < first[k + 1]; ++i) {
                    if (spans[i].first > x) o.spans.push_back({x, std::min(spans[i].first, w)});
                    x = std::max(x, spans[i].second);
                    if (x >= w) break;
                }
            if (x < w) o.spans.push_back({x, w});
            o.ys.push_back(y1);
            o.first.push_back(o.spans.size());
        };
        if (ys.empty()) {
            band(0, h, size_t(-1));
        } else {
            band(0, ys.front(), size_t(-1));
            for (size_t k = 0; k + 1 < ys.size(); ++k) band(ys[k], ys[k + 1], k);
            band(ys.back(), h, size_t(-1));
        }
        if (o.ys.empty()) o.first.clear();
        return o;
    }

    template <class F>
    void ForEachMeeting(const SDL_Rect& box, F&& f) const {
        if (ys.size() < 2) return;
        auto k = size_t(std::max<std::ptrdiff_t>(std::upper_bound(ys.begin(), ys.end(), box.y) - ys.begin() - 1, 0));
        for (; k + 1 < ys.size() && ys[k] < box.y + box.h; ++k) {
            if (ys[k + 1] <= box.y) continue;
            auto lo = spans.begin() + std::ptrdiff_t(first[k]), hi = spans.begin() + std::ptrdiff_t(first[k + 1]);
            auto it = std::upper_bound(lo, hi, box.x, [](int x, const std::pair<int, int>& s) { return x < s.second; });
            for (; it != hi && it->first < box.x + box.w; ++it)
                f(SDL_Rect{it->first, ys[k], it->second - it->first, ys[k + 1] - ys[k]});
        }
    }
};
// Whether OpenGL here would run on a graphics card: on Linux, only with a
// device of one that this user may open (Mesa draws in software otherwise),
// and not when it is told to draw in software.
bool GpuLikely() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0)
        return false;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) && access(it->path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
#else
    return true;
#endif
}

#ifdef __EMSCRIPTEN__
// Answers through wriggle_clipboard_text, with no text when the browser has
// no clipboard for pages or the player refuses.
EM_JS(void, BrowserReadClipboard, (int id), {
    var answer = function (text) { Module.ccall("wriggle_clipboard_text", null, ["number", "string"], [id, text]); };
    if (!navigator.clipboard || !navigator.clipboard.readText) { setTimeout(function () { answer(null); }, 0); return; }
    navigator.clipboard.readText().then(function (text) { answer(text || null); }, function () { answer(null); });
});
EM_JS(void, BrowserWriteClipboard, (const char* text), {
    if (navigator.clipboard && navigator.clipboard.writeText)
        navigator.clipboard.writeText(UTF8ToString(text)).catch(function () {});
});
// Clipboard reads waiting for the browser's answer, by number.
std::map<int, std::function<void(const char*)>>& ClipboardReads() {
    static std::map<int, std::function<void(const char*)>> reads;
    return reads;
}
#endif
}  // namespace

class SdlPlatform final : public DesktopPlatform {
public:
    explicit SdlPlatform(Backend::Impl& impl) : impl_(impl) {}
    Vec2 ScreenSize() const override;
    void Vibrate(float strength, float seconds) override {
        Platform::Vibrate(strength, seconds);
        rumble_.Play(strength, seconds);
    }
    std::array<float, 4> SafeArea() const override {
        Vec2 s = ScreenSize();
        return {0, 0, s.x, s.y};
    }
    std::string Locale() const override;
    bool PrefersReducedMotion() const override;
    // Without a system clipboard (the dummy video driver) the text stays in the game.
    std::string ClipboardText() const override {
        if (SDL_HasClipboardText() == SDL_TRUE) {
            char* text = SDL_GetClipboardText();
            std::string out = text ? text : "";
            SDL_free(text);
            if (!out.empty()) return out;
        }
        return Platform::ClipboardText();
    }
    void SetClipboardText(const std::string& text) override {
        Platform::SetClipboardText(text);
        SDL_SetClipboardText(text.c_str());
#ifdef __EMSCRIPTEN__
        BrowserWriteClipboard(text.c_str());
#endif
    }
#ifdef __EMSCRIPTEN__
    // The browser's clipboard where the page may read it (a tap just before
    // counts as the player's gesture); refused or empty, the game's own copy.
    void ReadClipboardText(std::function<void(const std::string&)> done) override {
        static int next = 1;
        const int id = next++;
        ClipboardReads()[id] = [fallback = ClipboardText(), done = std::move(done)](const char* text) {
            done(text && *text ? std::string(text) : fallback);
        };
        BrowserReadClipboard(id);
    }
#endif

private:
    Backend::Impl& impl_;
    sdl::Rumble rumble_;
};

#ifdef __EMSCRIPTEN__
EM_JS(void, BrowserLanguage, (char* out, int size), {
    var l = (navigator.languages && navigator.languages[0]) || navigator.language || "C";
    stringToUTF8(l, out, size);
});
EM_JS(int, BrowserPrefersReducedMotion, (), {
    return (window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches) ? 1 : 0;
});
// The fonts the language needs (asset names, one a line): the page fetches
// those it has not got into the asset folder and then calls
// wriggle_fonts_arrived, and fetches them before the game starts next time.
EM_JS(void, BrowserWantFonts, (const char* names, const char* root), {
    if (Module.wantFonts) Module.wantFonts(UTF8ToString(names).split("\n").filter(Boolean), UTF8ToString(root));
});
int fontsArrived = 0;
#endif

struct Backend::Impl {
    World& world;
    Options opt;
    std::string error;
    bool sdl = false, ttf = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Rect viewport{0, 0, 540, 960};
    int outW = 540, outH = 960;

    std::unordered_map<std::string, std::optional<std::string>> svgSource;
    TextureCache textures{[](SDL_Texture* t) { SDL_DestroyTexture(t); }};
    RasterSizer sizer;
    int maxTextureW = 4096, maxTextureH = 4096;
    std::unordered_map<std::string, std::optional<std::pair<float, float>>> nativeSizes;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    KeyRouter keys;
    std::vector<const Node*> overflowing;  // labels of the last frame whose text leaves their box
    std::set<std::string> reported;
    fs::path fontPath, boldFontPath;

    SDL_FingerID finger = 0;
    bool fingerDown = false;
    bool quit = false;
    int spritesDrawn = 0;
    int rasterised = 0;  // this frame
    bool softwareRenderer = false;
    bool presented = false;
    struct ShapeTexture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
        std::array<float, 9> drawn{};
        size_t polygons = 0;
        std::array<float, 9> seen{};  // on a GPU: what the last frame asked for
    };
    std::unordered_map<const UiShapes*, ShapeTexture> shapeTextures;
    Backend::DrawStats stats, lastStats;
#ifndef __EMSCRIPTEN__
    // The desktop's reduced-motion setting, asked of a helper program
    // (several milliseconds) while the window opens.
    std::future<bool> desktopReducedMotion;
#endif
    std::vector<SpriteRenderer*> sprites;
    std::vector<SpriteMask*> masks;
    std::vector<ParticleSystem*> particles;
    std::vector<UiItem> ui;
    std::vector<SDL_GameController*> pads;

    Impl(World& w, Options o) : world(w), opt(std::move(o)) {}

    void ReportOnce(const std::string& line) {
        if (reported.insert(line).second) LogError(line);
    }

    void UpdateViewport() {
        if (!renderer) return;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        double aspect = double(opt.width) / opt.height;
        if (opt.minAspect > 0 && opt.maxAspect >= opt.minAspect && outH > 0)
            aspect = std::clamp(double(outW) / outH, double(opt.minAspect), double(opt.maxAspect));
        int w = outW, h = int(std::lround(outW / aspect));
        if (h > outH) { h = outH; w = int(std::lround(outH * aspect)); }
        SDL_Rect next{(outW - w) / 2, (outH - h) / 2, std::max(1, w), std::max(1, h)};
        // A new window size: every picture is new at its new size, rasterised for it at once.
        if (next.w != viewport.w || next.h != viewport.h) sizer = {};
        viewport = next;
        // What a screen draws grows with the window's pixels (the backdrop fills
        // it): a budget made for 540x960 would free and rasterise again, every
        // frame, the pictures of a busy screen on a phone at 3x.
        if (!budgetChosen) {
            const double scale = double(outW) * double(outH) / (540.0 * 960.0);
            textures.SetBudget(std::max(TextureCache::kDefaultBudget, size_t(double(TextureCache::kDefaultBudget) * scale)));
        }
    }
    bool budgetChosen = false;  // set by the caller: kept at any window size

    // Window coordinates to game-area pixels.
    Vec2 ToGame(float wx, float wy) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        float sx = float(outW) / float(std::max(1, ww)), sy = float(outH) / float(std::max(1, wh));
        return {wx * sx - float(viewport.x), wy * sy - float(viewport.y)};
    }

    // ---- pictures ----
    // The first frame's rasters, read from the data folder's picture cache
    // at its first picture, and written back after it when they differed.
    struct StartPictures {
        bool recording = true;  // until the first frame is presented
        bool read = false;
        raster_cache::Entries fromFile;
        std::set<std::string> used;  // of fromFile
        std::vector<std::pair<std::string, CachedRaster>> made;
#ifndef __EMSCRIPTEN__
        std::thread writer;
#endif
    } start;

    fs::path StartPicturesFile() const {
#ifdef __EMSCRIPTEN__
        return {};  // the page's storage is for the player's progress
#else
        const fs::path& data = world.App().dataFolder;
        return data.empty() ? fs::path{} : data / "cache" / "start_pictures.bin";
#endif
    }

    static uint64_t RasterVersion() {
        const SDL_version* img = IMG_Linked_Version();
        SDL_version sdl{};
        SDL_GetVersion(&sdl);
        return uint64_t(img->major) << 40 | uint64_t(img->minor) << 32 | uint64_t(img->patch) << 24 |
               uint64_t(sdl.major) << 16 | uint64_t(sdl.minor) << 8 | uint64_t(sdl.patch);
    }

    static SDL_Surface* RasteriseNow(const std::string& text, int w, int h) {
        SDL_RWops* rw = SDL_RWFromConstMem(text.data(), int(text.size()));
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        return s;
    }

    // The SVG text rasterised at w x h, as a surface the caller frees; null
    // when it cannot be, or (*deferred set) when the first frame's first pass
    // only gathers what it lacks.
    SDL_Surface* RasteriseSvg(const std::string& text, int w, int h, bool& opaque, bool& deferred) {
        const fs::path file = start.recording ? StartPicturesFile() : fs::path{};
        std::string key;
        if (start.recording) key = raster_cache::Key(text, w, h);
        if (!file.empty()) {
            if (!start.read) {
                start.read = true;
                std::string problem;
                start.fromFile = raster_cache::Read(file, RasterVersion(), &problem);
                if (!problem.empty()) Log("PICTURE CACHE " + problem + ": pictures rasterised again");
            }
            if (auto it = start.fromFile.find(key); it != start.fromFile.end() && it->second.w == w && it->second.h == h) {
                CachedRaster& c = it->second;
                if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(c.Pixels()), c.w, c.h, 32,
                                                                        c.w * 4, c.format)) {
                    start.used.insert(key);
                    opaque = c.opaque;
                    return s;
                }
            }
        }
        if (gathering) {
            if (gatheredAt.emplace(key, gathered.size()).second) gathered.push_back({key, text, w, h});
            deferred = true;
            return nullptr;
        }
        SDL_Surface* s = nullptr;
        if (auto it = gatheredAt.find(key); start.recording && it != gatheredAt.end() && gathered[it->second].surface) {
            std::swap(s, gathered[it->second].surface);
            opaque = gathered[it->second].opaque;
        } else {
            s = RasteriseNow(text, w, h);
            if (!s) return nullptr;
            opaque = IsOpaque(s);
        }
        ++rasterised;
        if (!file.empty() && s->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(s)) {
            CachedRaster c;
            c.w = s->w;
            c.h = s->h;
            c.format = s->format->format;
            c.opaque = opaque;
            c.pixels.resize(size_t(s->w) * size_t(s->h) * 4);
            for (int y = 0; y < s->h; ++y)
                std::memcpy(c.pixels.data() + size_t(y) * size_t(s->w) * 4,
                            static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch), size_t(s->w) * 4);
            start.made.emplace_back(std::move(key), std::move(c));
        }
        return s;
    }

    // The first frame's pictures that no file held, gathered by a first pass
    // over the frame and rasterised together on every core (a start would
    // otherwise rasterise twenty pictures one after another, a big backdrop
    // alone 11 ms; it is cut into bands).
    bool gathering = false;
    struct Gathered {
        std::string key, text;
        int w = 0, h = 0;
        SDL_Surface* surface = nullptr;
        bool opaque = false;
    };
    std::vector<Gathered> gathered;
    std::unordered_map<std::string, size_t> gatheredAt;

    void RasteriseGathered() {
#ifndef __EMSCRIPTEN__
        struct Band {
            size_t picture;
            int y, h;
            std::string text;
            SDL_Surface* surface = nullptr;
        };
        const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        std::vector<Band> bands;
        for (size_t i = 0; i < gathered.size(); ++i) {
            const Gathered& g = gathered[i];
            int n = g.w * g.h >= 256 * 256 ? std::min(cores, g.h / 64) : 1;
            if (n > 1 && SvgRegion(g.text, g.w, g.h, 0, 0, g.w, g.h / n) == g.text) n = 1;  // no box to cut
            for (int k = 0; k < n; ++k) {
                const int y0 = g.h * k / n, y1 = g.h * (k + 1) / n;
                bands.push_back({i, y0, y1 - y0, n == 1 ? std::string() : SvgRegion(g.text, g.w, g.h, 0, y0, g.w, y1 - y0)});
            }
        }
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t b; (b = next++) < bands.size();) {
                Band& band = bands[b];
                const Gathered& g = gathered[band.picture];
                band.surface = RasteriseNow(band.text.empty() ? g.text : band.text, g.w, band.h);
            }
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < std::min<int>(cores, int(bands.size())); ++t) helpers.emplace_back(work);
        work();
        for (auto& t : helpers) t.join();
#ifdef __GLIBC__
        // Each helper's small allocations went to an arena of its own; hand
        // their freed pages back rather than carry them through the run.
        if (!helpers.empty()) malloc_trim(0);
#endif
        // Bands back into whole pictures; one that failed leaves its picture to be rasterised as usual.
        for (size_t b = 0; b < bands.size();) {
            size_t e = b;
            while (e < bands.size() && bands[e].picture == bands[b].picture) ++e;
            Gathered& g = gathered[bands[b].picture];
            bool ok = true;
            for (size_t k = b; k < e; ++k)
                ok = ok && bands[k].surface && bands[k].surface->w == g.w && bands[k].surface->h == bands[k].h &&
                     bands[k].surface->format->BytesPerPixel == 4 && bands[k].surface->format->format == bands[b].surface->format->format;
            if (ok && e - b == 1) {
                std::swap(g.surface, bands[b].surface);
            } else if (ok) {
                g.surface = SDL_CreateRGBSurfaceWithFormat(0, g.w, g.h, 32, bands[b].surface->format->format);
                for (size_t k = b; g.surface && k < e; ++k)
                    for (int y = 0; y < bands[k].h; ++y)
                        std::memcpy(static_cast<uint8_t*>(g.surface->pixels) + size_t(bands[k].y + y) * size_t(g.surface->pitch),
                                    static_cast<const uint8_t*>(bands[k].surface->pixels) + size_t(y) * size_t(bands[k].surface->pitch),
                                    size_t(g.w) * 4);
            }
            if (g.surface) g.opaque = IsOpaque(g.surface);
            for (size_t k = b; k < e; ++k)
                if (bands[k].surface) SDL_FreeSurface(bands[k].surface);
            b = e;
        }
#endif
    }

    void ForgetGathered() {
        for (Gathered& g : gathered)
            if (g.surface) SDL_FreeSurface(g.surface);
        gathered.clear();
        gatheredAt.clear();
    }

    // After the first frame: what it drew goes to the cache file when the
    // file did not hold exactly that, on a thread of its own.
    void EndStartPictures() {
        if (!start.recording) return;
        start.recording = false;
        const fs::path file = StartPicturesFile();
        if (DebugLogOn() && !file.empty())
            Log("PICTURE CACHE: " + std::to_string(start.used.size()) + " FROM FILE, " + std::to_string(start.made.size()) +
                " RASTERISED");
        if (file.empty() || (start.made.empty() && start.used.size() == start.fromFile.size())) {
            start.fromFile.clear();
            start.made.clear();
            return;
        }
        std::vector<std::pair<std::string, CachedRaster>> entries = std::move(start.made);
        for (const std::string& key : start.used) entries.emplace_back(key, std::move(start.fromFile[key]));
        start.fromFile.clear();
        start.made.clear();
#ifndef __EMSCRIPTEN__
        // A folder that cannot be written only means rasterising next time too.
        start.writer = std::thread([file, entries = std::move(entries)] { raster_cache::Write(file, RasterVersion(), entries); });
#endif
    }

    Picture Bitmap(const std::string& name) {
        if (const Picture* hit = textures.Find(name)) return *hit;
        Picture p;
        if (auto bytes = world.GetAssets().LoadText(name)) {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
            SDL_Surface* s = IMG_Load_RW(rw, 1);
            if (s) {
                p.tex = SDL_CreateTextureFromSurface(renderer, s);
                p.w = s->w;
                p.h = s->h;
                SDL_FreeSurface(s);
            } else {
                LogError("PICTURE UNREADABLE " + name + ": " + IMG_GetError());
            }
        }
        return textures.Put(name, p);
    }

    // The size in device pixels a picture drawn w x h is rasterised at, or
    // nothing when no size can show it. One error line per picture for a
    // size that is not a size, or one past what the renderer can hold (that
    // one is drawn at the largest size that works, same shape).
    std::optional<RasterSizer::Size> RasterSize(const std::string& name, float w, float h) {
        if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0) {
            if (reported.insert("size:" + name).second)
                LogError("PICTURE SIZE UNUSABLE " + name + " " + std::to_string(w) + "x" + std::to_string(h));
            return std::nullopt;
        }
        // Rounded up, so pictures side by side overlap rather than leave a seam.
        int ew = int(std::ceil(w - 0.02f)), eh = int(std::ceil(h - 0.02f));
        if (ew < 1 || eh < 1) return std::nullopt;  // nothing to see
        if (ew > maxTextureW || eh > maxTextureH) {
            if (reported.insert("large:" + name).second)
                LogError("PICTURE TOO LARGE " + name + " " + std::to_string(ew) + "x" + std::to_string(eh) +
                         ", drawn at the largest size the renderer holds");
            double k = std::min(double(maxTextureW) / ew, double(maxTextureH) / eh);
            ew = std::clamp(int(ew * k), 1, maxTextureW);
            eh = std::clamp(int(eh * k), 1, maxTextureH);
        }
        RasterSizer::Size s = sizer.Choose(name, ew, eh, textures.Frame());
        s.w = std::min(s.w, maxTextureW);
        s.h = std::min(s.h, maxTextureH);
        return s;
    }

    // The picture drawn w x h; with a part, only that part (x, y, w, h) of
    // it, at its exact size.
    // The key of each picture's last whole raster drawn.
    std::unordered_map<std::string, std::string> lastWhole;

    Picture Svg(const std::string& name, float w, float h, const SDL_Rect* part = nullptr) {
        auto size = RasterSize(name, w, h);
        if (!size || (part && !size->exact)) return {};
        int qw = size->w, qh = size->h;
        // A big picture changing size (a backdrop in a pop-in or a zoom) is
        // drawn from its last raster, scaled, until it rests: a new one for a
        // passing size would cost a frame's time and a backdrop's memory
        // twice over (surface and texture). Without one, it is rasterised at
        // no more pixels than the screen has.
        if (!part && !size->exact && size_t(qw) * size_t(qh) * 4 >= TextureCache::kBigBytes) {
            if (auto last = lastWhole.find(name); last != lastWhole.end())
                if (const Picture* hit = textures.Find(last->second); hit && hit->tex) return *hit;
            const double screen = double(viewport.w) * viewport.h, k = std::sqrt(screen / (double(qw) * qh));
            if (k < 1) {
                qw = std::max(1, int(qw * k));
                qh = std::max(1, int(qh * k));
            }
        }
        std::string key = name + "@" + std::to_string(qw) + "x" + std::to_string(qh);
        auto whole = [&](const std::string& k) {
            if (!part) lastWhole[name] = k;
        };
        if (part)
            key += "+" + std::to_string(part->x) + "," + std::to_string(part->y) + "," + std::to_string(part->w) + "x" +
                   std::to_string(part->h);
        if (const Picture* hit = textures.Find(key)) return whole(key), *hit;
        // Moving in size: any raster of it near this size does until it rests.
        if (!size->exact) {
            auto q = RasterSizer::Quantise;
            std::string near = name + "@" + std::to_string(q(qw)) + "x" + std::to_string(q(qh));
            if (const Picture* hit = textures.Find(near)) return whole(near), *hit;
        } else if (!part && qw >= 128 && qh >= 128) {
            // A big one a pixel off is still copied 1:1 (the end of a slow
            // zoom would otherwise leave a backdrop at every pixel it passed).
            for (int dw = -1; dw <= 1; ++dw)
                for (int dh = -1; dh <= 1; ++dh) {
                    std::string near = name + "@" + std::to_string(qw + dw) + "x" + std::to_string(qh + dh);
                    if (const Picture* hit = (dw || dh) ? textures.Find(near) : nullptr; hit && hit->tex)
                        return whole(near), *hit;
                }
        }
        auto src = svgSource.find(name);
        if (src == svgSource.end()) src = svgSource.emplace(name, world.GetAssets().LoadText(name)).first;
        Picture p;
        if (src->second) {
            // The rasteriser keeps the picture's own shape; a picture drawn in
            // another shape is stretched here, once, instead of every frame.
            const std::string* text = &*src->second;
            std::string stretched;
            int outW = qw, outH = qh;
            if (part) {
                stretched = SvgRegion(*text, qw, qh, part->x, part->y, part->w, part->h);
                text = &stretched;
                outW = part->w;
                outH = part->h;
            } else if (auto native = NativeSize(name); native && native->first > 0 && native->second > 0) {
                const double k = std::min(qw / native->first, qh / native->second);
                if (std::abs(native->first * k - qw) > 0.5 || std::abs(native->second * k - qh) > 0.5) {
                    stretched = SvgStretchedTo(*text, qw, qh);
                    text = &stretched;
                }
            }
            bool opaque = false, deferred = false;
            if (SDL_Surface* s = RasteriseSvg(*text, outW, outH, opaque, deferred)) {
                p.tex = SDL_CreateTextureFromSurface(renderer, s);
                p.w = s->w;
                p.h = s->h;
                p.opaque = opaque;
                SDL_FreeSurface(s);
            } else if (deferred) {
                return {};
            } else {
                ReportOnce("PICTURE UNREADABLE " + name + ": " + IMG_GetError());
            }
        }
        whole(key);
        return textures.Put(key, p);
    }

    std::optional<std::pair<float, float>> NativeSize(const std::string& name) {
        auto it = nativeSizes.find(name);
        if (it == nativeSizes.end()) it = nativeSizes.emplace(name, world.GetAssets().PictureSize(name)).first;
        return it->second;
    }

    Picture PictureFor(const std::string& name, float w, float h) {
        return EndsWith(name, ".svg") ? Svg(name, w, h) : Bitmap(name);
    }

    // ---- primitives ----
    void FillQuad(Vec2 c, float w, float h, float angleCw, Color col) {
        if (col.a == 0) return;
        // Opaque fills skip blending: the software renderer then just writes pixels.
        SDL_SetRenderDrawBlendMode(renderer, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, col.a);
        if (angleCw == 0) {
            SDL_Rect r = Snap({c.x - w / 2, c.y - h / 2, w, h});
            SDL_RenderFillRect(renderer, &r);
            return;
        }
        float a = angleCw * std::numbers::pi_v<float> / 180.f, cs = std::cos(a), sn = std::sin(a);
        SDL_Vertex v[4];
        const float xs[4] = {-w / 2, w / 2, w / 2, -w / 2}, ys[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) {
            v[i].position = {c.x + xs[i] * cs - ys[i] * sn, c.y + xs[i] * sn + ys[i] * cs};
            v[i].color = {col.r, col.g, col.b, col.a};
            v[i].tex_coord = {0, 0};
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
    }

    void FillCircle(Vec2 c, float r, Color col) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        constexpr int n = 32;
        SDL_Vertex v[n + 1];
        int idx[n * 3];
        v[0] = {{c.x, c.y}, {col.r, col.g, col.b, col.a}, {0, 0}};
        for (int i = 0; i < n; ++i) {
            float a = 2 * std::numbers::pi_v<float> * float(i) / n;
            v[i + 1] = {{c.x + r * std::cos(a), c.y + r * std::sin(a)}, {col.r, col.g, col.b, col.a}, {0, 0}};
            idx[i * 3] = 0;
            idx[i * 3 + 1] = i + 1;
            idx[i * 3 + 2] = (i + 1) % n + 1;
        }
        SDL_RenderGeometry(renderer, nullptr, v, n + 1, idx, n * 3);
    }

    static SDL_FRect ToF(const SDL_Rect& r) { return {float(r.x), float(r.y), float(r.w), float(r.h)}; }

    // Edges on whole pixels, each rounded once, so tiles side by side meet with no seam.
    static SDL_Rect Snap(SDL_FRect r) {
        int x0 = int(std::lround(r.x)), y0 = int(std::lround(r.y));
        int x1 = int(std::lround(r.x + r.w)), y1 = int(std::lround(r.y + r.h));
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // A picture drawn tinted or translucent (text in its colour, a shadow,
    // a dimmed plate) costs the software renderer six to nine times a plain
    // blend: once a tint has held for a few frames, a copy with the tint in
    // its pixels is drawn instead. A fade changes it every frame and keeps
    // the slow path, for as long as it lasts.
    struct TintSeen {
        uint64_t since = 0, last = 0;
        std::string key;  // of the tinted copy, made once the tint has rested
    };
    std::unordered_map<uint64_t, TintSeen> tintSeen;
    static constexpr uint64_t kTintRestFrames = 3;

    std::optional<Picture> Tinted(const Picture& p, Color col) {
        if (!softwareRenderer || !p.tex || p.id == 0 || p.id >= (uint64_t(1) << 32) || p.w <= 0 || p.h <= 0) return std::nullopt;
        const uint32_t rgba = uint32_t(col.r) << 24 | uint32_t(col.g) << 16 | uint32_t(col.b) << 8 | col.a;
        TintSeen& seen = tintSeen[p.id << 32 | rgba];
        const uint64_t frame = textures.Frame();
        if (seen.last == frame) {
        } else if (seen.last + 1 == frame) {
            seen.last = frame;
        } else {
            seen.since = seen.last = frame;
        }
        if (frame - seen.since < kTintRestFrames) return std::nullopt;
        if (seen.key.empty()) seen.key = "tint:" + std::to_string(p.id) + ":" + std::to_string(rgba);
        const std::string& key = seen.key;
        if (const Picture* hit = textures.Find(key)) return hit->tex ? std::optional<Picture>(*hit) : std::nullopt;
        Picture out;
        out.w = p.w;
        out.h = p.h;
        out.opaque = p.opaque && col.a == 255;
        if (SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, p.w, p.h)) {
            SDL_Texture* was = SDL_GetRenderTarget(renderer);
            SDL_BlendMode drawMode = SDL_BLENDMODE_BLEND;
            SDL_GetRenderDrawBlendMode(renderer, &drawMode);
            Uint8 dr = 0, dg = 0, db = 0, da = 0;
            SDL_GetRenderDrawColor(renderer, &dr, &dg, &db, &da);
            bool ok = SDL_SetRenderTarget(renderer, t) == 0;
            if (ok) {
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
                SDL_RenderClear(renderer);
                SDL_SetTextureColorMod(p.tex, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(p.tex, col.a);
                SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_NONE);
                ok = SDL_RenderCopy(renderer, p.tex, nullptr, nullptr) == 0;
            }
            SDL_SetRenderTarget(renderer, was);
            SDL_SetRenderDrawBlendMode(renderer, drawMode);
            SDL_SetRenderDrawColor(renderer, dr, dg, db, da);
            if (ok) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                out.tex = t;
            } else {
                SDL_DestroyTexture(t);
            }
        }
        const Picture& kept = textures.Put(key, out);
        return kept.tex ? std::optional<Picture>(kept) : std::nullopt;
    }

    void Blit(const Picture& picture, const SDL_Rect* src, SDL_FRect dst, float angleCw, SDL_RendererFlip flip, Color col) {
        if (!picture.tex) return;
        Picture p = picture;
        if (col.r != 255 || col.g != 255 || col.b != 255 || col.a != 255)
            if (auto tinted = Tinted(p, col)) {
                p = *tinted;
                col = {255, 255, 255, 255};
            }
        SDL_SetTextureColorMod(p.tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(p.tex, col.a);
        SDL_SetTextureBlendMode(p.tex, p.opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (angleCw == 0) {
            SDL_Rect r = Snap(dst);
            // A raster made for this size is copied 1:1 (the software
            // renderer's scaling path costs ten times more); the rectangle's
            // own rounding may differ from it by a pixel.
            const int sw = src ? src->w : p.w, sh = src ? src->h : p.h;
            if (std::abs(r.w - sw) <= 1 && std::abs(r.h - sh) <= 1) {
                r.w = sw;
                r.h = sh;
                ++stats.copies;
            } else {
                ++stats.scaled;
                // The software renderer scales a blended picture through a
                // surface the size of its whole rectangle: a backdrop zooming
                // past the screen's edges would need one of many megabytes.
                // Only the part on screen is asked for.
                const SDL_Rect screen{0, 0, viewport.w, viewport.h};
                SDL_Rect vis;
                if (!SDL_IntersectRect(&r, &screen, &vis)) return;
                if (flip == SDL_FLIP_NONE && (vis.w != r.w || vis.h != r.h)) {
                    const SDL_Rect whole = src ? *src : SDL_Rect{0, 0, p.w, p.h};
                    const double kx = double(whole.w) / r.w, ky = double(whole.h) / r.h;
                    const int x0 = whole.x + int(std::floor((vis.x - r.x) * kx)), y0 = whole.y + int(std::floor((vis.y - r.y) * ky));
                    const int x1 = std::min(whole.x + whole.w, whole.x + int(std::ceil((vis.x + vis.w - r.x) * kx)));
                    const int y1 = std::min(whole.y + whole.h, whole.y + int(std::ceil((vis.y + vis.h - r.y) * ky)));
                    if (x1 <= x0 || y1 <= y0) return;
                    const SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
                    // The part's own edges, back on screen: whole source pixels, so no drift.
                    const SDL_FRect at{float(r.x + (x0 - whole.x) / kx), float(r.y + (y0 - whole.y) / ky),
                                       float(part.w / kx), float(part.h / ky)};
                    SDL_RenderCopyF(renderer, p.tex, &part, &at);
                    return;
                }
            }
            if (flip == SDL_FLIP_NONE) {
                SDL_RenderCopy(renderer, p.tex, src, &r);
            } else {
                ++stats.transformed;
                SDL_RenderCopyEx(renderer, p.tex, src, &r, 0, nullptr, flip);
            }
            return;
        }
        ++stats.transformed;
        SDL_RenderCopyExF(renderer, p.tex, src, &dst, angleCw, nullptr, flip);
    }

    // ---- world ----
    // What shows of a picture much larger than the screen (a backdrop),
    // once it rests there: only that part is rasterised, and drawn 1:1.
    struct Part {
        Picture pic;
        SDL_Rect at;
    };
    std::optional<Part> VisiblePart(const std::string& name, SDL_FRect dst) {
        if (!EndsWith(name, ".svg")) return std::nullopt;
        auto size = RasterSize(name, dst.w, dst.h);
        if (!size || !size->exact) return std::nullopt;
        const int ox = int(std::lround(dst.x)), oy = int(std::lround(dst.y));
        const int x0 = std::max(ox, 0), y0 = std::max(oy, 0);
        const int x1 = std::min(ox + size->w, viewport.w), y1 = std::min(oy + size->h, viewport.h);
        if (x1 <= x0 || y1 <= y0) return std::nullopt;
        if (int64_t(x1 - x0) * (y1 - y0) * 10 > int64_t(size->w) * size->h * 9) return std::nullopt;
        const std::string where = name + "@" + std::to_string(size->w) + "x" + std::to_string(size->h);
        if (!sizer.Choose(where, x0 - ox, y0 - oy, textures.Frame()).exact) return std::nullopt;  // sliding
        SDL_Rect part{x0 - ox, y0 - oy, x1 - x0, y1 - y0};
        Picture p = Svg(name, dst.w, dst.h, &part);
        // While the first frame gathers its pictures, this part is the one to
        // gather, not the whole picture instead.
        if (!p.tex && !gathering) return std::nullopt;
        return Part{p, {x0, y0, p.w, p.h}};
    }

    void DrawSprite(const SpriteRenderer& sr, Vec2 c, float w, float h, float angleCw, SDL_RendererFlip flip) {
        if (sr.sprite.empty()) { FillQuad(c, w, h, angleCw, sr.color); return; }
        if (angleCw == 0 && flip == SDL_FLIP_NONE)
            if (auto part = VisiblePart(sr.sprite, {c.x - w / 2, c.y - h / 2, w, h})) {
                Blit(part->pic, nullptr, ToF(part->at), 0, SDL_FLIP_NONE, sr.color);
                return;
            }
        Picture p = PictureFor(sr.sprite, w, h);
        if (!p.tex) { FillQuad(c, w, h, angleCw, sr.color); return; }
        Blit(p, nullptr, {c.x - w / 2, c.y - h / 2, w, h}, angleCw, flip, sr.color);
    }

    // Whether the first sprite drawn is an opaque picture over the whole game area.
    bool BackdropCovers(const CameraView& cam) {
        if (sprites.empty()) return false;
        const SpriteRenderer& sr = *sprites.front();
        if (sr.sprite.empty() || sr.color.a != 255 || sr.maskInteraction != MaskInteraction::None) return false;
        const Node& n = sr.node();
        if (n.WorldRotationZ() != 0) return false;
        const Vec3 sc = n.LossyScale();
        const float w = std::fabs(sr.size.x * sc.x) * cam.pixelsPerUnit, h = std::fabs(sr.size.y * sc.y) * cam.pixelsPerUnit;
        const Vec2 c = cam.WorldToScreen(n.WorldPosition());
        const SDL_Rect r = Snap({c.x - w / 2, c.y - h / 2, w, h});
        if (r.x > 0 || r.y > 0 || r.x + r.w < viewport.w || r.y + r.h < viewport.h) return false;
        // Only a picture drawn at its raster's size is surely where the rectangle says.
        if (std::abs(r.w - viewport.w) > 1 || std::abs(r.h - viewport.h) > 1) return false;
        const Picture p = PictureFor(sr.sprite, w, h);
        return p.tex && p.opaque && std::abs(p.w - r.w) <= 1 && std::abs(p.h - r.h) <= 1 && r.x + p.w >= viewport.w &&
               r.y + p.h >= viewport.h;
    }

    void DrawWorld() {
        CameraView cam = MainCameraView({float(viewport.w), float(viewport.h)});
        CollectSprites(world.Root(), sprites);
        CollectMasks(world.Root(), masks);
        std::vector<SDL_Rect> maskRects;
        for (SpriteMask* m : masks) {
            Vec3 p = m->node().WorldPosition();
            Vec3 s = m->node().LossyScale();
            float w = std::fabs(m->size.x * s.x) * cam.pixelsPerUnit, h = std::fabs(m->size.y * s.y) * cam.pixelsPerUnit;
            Vec2 c = cam.WorldToScreen(p);
            maskRects.push_back({int(std::lround(c.x - w / 2)), int(std::lround(c.y - h / 2)), int(std::lround(w)),
                                 int(std::lround(h))});
        }
        const MaskBands inside = MaskBands::Union(maskRects), outside = inside.Complement(viewport.w, viewport.h);

        spritesDrawn = 0;
        const float vw = float(viewport.w), vh = float(viewport.h);
        // The camera's colour shows only where no opaque backdrop lies at the bottom.
        if (!BackdropCovers(cam)) {
            Color bg = Camera::main ? Camera::main->background : Color{30, 30, 40, 255};
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
            SDL_Rect all{0, 0, viewport.w, viewport.h};
            SDL_RenderFillRect(renderer, &all);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        }
        // Particle systems go after the sprites of their sorting order.
        CollectParticles(world.Root(), particles);
        std::stable_sort(particles.begin(), particles.end(),
                         [](const ParticleSystem* a, const ParticleSystem* b) { return a->sortingOrder < b->sortingOrder; });
        size_t nextParticles = 0;
        auto drawParticlesUpTo = [&](int order, bool all) {
            for (; nextParticles < particles.size() && (all || particles[nextParticles]->sortingOrder < order); ++nextParticles) {
                const ParticleSystem& ps = *particles[nextParticles];
                for (const auto& p : ps.Particles()) {
                    Color c = ps.color;
                    c.a = uint8_t(float(c.a) * Clamp01(1 - p.age / std::max(1e-3f, p.life)));
                    float size = p.size * cam.pixelsPerUnit;
                    FillQuad(cam.WorldToScreen({p.position.x, p.position.y, 0}), size, size, 0, c);
                }
            }
        };
        for (SpriteRenderer* sr : sprites) {
            drawParticlesUpTo(sr->sortingOrder, false);
            if (sr->color.a == 0) continue;
            Node& n = sr->node();
            Vec3 s = n.LossyScale();
            float w = std::fabs(sr->size.x * s.x) * cam.pixelsPerUnit, h = std::fabs(sr->size.y * s.y) * cam.pixelsPerUnit;
            if (w < 0.25f || h < 0.25f) continue;
            Vec2 c = cam.WorldToScreen(n.WorldPosition());
            float reach = (w + h) / 2 * 1.5f;  // covers any rotation
            if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > vw || c.y - reach > vh) continue;
            int flip = SDL_FLIP_NONE;
            if (sr->flipX != (s.x < 0)) flip |= SDL_FLIP_HORIZONTAL;
            if (sr->flipY != (s.y < 0)) flip |= SDL_FLIP_VERTICAL;
            float angle = -n.WorldRotationZ();
            ++spritesDrawn;
            if (sr->maskInteraction == MaskInteraction::None) {
                DrawSprite(*sr, c, w, h, angle, SDL_RendererFlip(flip));
                continue;
            }
            const MaskBands& regions = sr->maskInteraction == MaskInteraction::VisibleInsideMask ? inside : outside;
            const SDL_Rect box{int(std::floor(c.x - reach)) - 1, int(std::floor(c.y - reach)) - 1,
                               int(std::ceil(2 * reach)) + 3, int(std::ceil(2 * reach)) + 3};
            regions.ForEachMeeting(box, [&](const SDL_Rect& r) {
                SDL_RenderSetClipRect(renderer, &r);
                DrawSprite(*sr, c, w, h, angle, SDL_RendererFlip(flip));
            });
            SDL_RenderSetClipRect(renderer, nullptr);
        }
        drawParticlesUpTo(0, true);
    }

    // ---- text ----
    // Fonts in the order they are tried for a word: the language's own, the
    // default one, then the other languages' (a language's name in the
    // settings is written in its own script).
    struct FontFile {
        fs::path regular, bold;
    };
    std::vector<FontFile> fontChain;
    uint64_t fontGeneration = ~uint64_t(0);
    uint64_t fontChainMade = 0;  // counts the chains made: texts of an earlier one are not reused
    int fontsSeen = 0;
    std::unordered_map<std::string, int> wordFont;  // which chain font draws a word

    void RefreshFonts() {
        const Captions& cap = world.GetCaptions();
#ifdef __EMSCRIPTEN__
        const int arrived = fontsArrived;
#else
        const int arrived = 0;
#endif
        if (cap.Generation() == fontGeneration && arrived == fontsSeen && !fontChain.empty()) return;
        fontGeneration = cap.Generation();
        fontsSeen = arrived;
        ++fontChainMade;
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        fonts.clear();
        wordFont.clear();
        fontChain.clear();
        const fs::path assets = world.GetAssets().Root();
        std::string wanted;  // the language's own fonts, for the browser's page
        auto add = [&](const std::string& regular, const std::string& bold, bool own) {
            if (regular.empty()) return;
            if (own) wanted += regular + "\n" + (bold.empty() ? "" : bold + "\n");
            FontFile f{assets / regular, bold.empty() ? fs::path{} : assets / bold};
            std::error_code ec;
            if (!fs::exists(f.regular, ec)) {
#ifdef __EMSCRIPTEN__
                // The browser downloads a language's own letters only once
                // it is chosen; until they are in, the others draw. Another
                // language's font is only for its name, not shown now.
                return;
#else
                ReportOnce("FONT NOT FOUND " + f.regular.string());
                return;
#endif
            }
            if (!f.bold.empty() && !fs::exists(f.bold, ec)) f.bold.clear();
            fontChain.push_back(f);
        };
        // An explicit --font wins over the language's.
        if (opt.font.empty()) add(cap.Current().font, cap.Current().boldFont, true);
        fontChain.push_back(FontFile{fontPath, boldFontPath});
        for (const Language& l : Languages())
            if (l.code != cap.LanguageCode()) add(l.font, l.boldFont, false);
#ifdef __EMSCRIPTEN__
        BrowserWantFonts(wanted.c_str(), assets.string().c_str());
#endif
    }

    TTF_Font* Font(int px, bool bold, int which = 0) {
        RefreshFonts();
        px = std::clamp(px, 1, 512);
        which = std::clamp(which, 0, int(fontChain.size()) - 1);
        auto key = std::make_pair(px * 64 + which, bold);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        const FontFile& ff = fontChain[size_t(which)];
        const fs::path& path = bold && !ff.bold.empty() ? ff.bold : ff.regular;
        TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), px);
        if (!f) ReportOnce("FONT UNAVAILABLE " + path.string());
        else if (bold && ff.bold.empty()) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        // No kerning, as the desktop draws: its font library shapes through
        // HarfBuzz, which kerns none of our fonts' letters, where the
        // browser's (FreeType alone) would kern from their old kern tables.
        if (f) TTF_SetFontKerning(f, 0);
        fonts[key] = f;
        return f;
    }

    // The first font of the chain that has every letter of the word.
    int FontFor(const std::string& word, int px, bool bold) {
        auto it = wordFont.find(word);
        if (it != wordFont.end()) return it->second;
        int best = 0;
        for (int i = 0; i < int(fontChain.size()); ++i) {
            TTF_Font* f = Font(px, bold, i);
            if (!f) continue;
            bool all = true;
            for (char32_t c : Utf8Codepoints(word))
                if (c > 0x20 && !TTF_GlyphIsProvided32(f, Uint32(c))) { all = false; break; }
            if (all) { best = i; break; }
        }
        if (wordFont.size() > 8192) wordFont.clear();
        wordFont[word] = best;
        return best;
    }

    Picture Text(const std::string& s, int px, bool bold, int which = 0) {
        // Texts of an earlier font chain (another language, a font just in) are kept apart.
        std::string key = "text:" + std::to_string(fontChainMade) + ":" + std::to_string(which) + ":" +
                          std::to_string(px) + (bold ? "b|" : "|") + s;
        if (const Picture* hit = textures.Find(key)) return *hit;
        Picture p;
        if (TTF_Font* f = Font(px, bold, which)) {
            if (SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255})) {
                p.tex = SDL_CreateTextureFromSurface(renderer, surf);
                p.w = surf->w;
                p.h = surf->h;
                SDL_FreeSurface(surf);
            }
        }
        return textures.Put(key, p);
    }

    // One piece of a laid-out line: a word (with its trailing spaces) of a
    // run, or a picture.
    struct Placed {
        const TextRun* run;
        std::string text;
        int px;
        float w, h, ascent;
        float trimmedW;  // without its trailing spaces
        int font = 0;    // in the font chain
    };
    using Lines = std::vector<std::vector<Placed>>;

    // Lays the runs out at `factor` times their size; lines break at "<br>"
    // and, with wrapping, before a word that would pass maxWidth.
    bool LayoutLabel(const std::vector<TextRun>& runs, float scale, float factor, float maxWidth, Lines& lines) {
        lines.assign(1, {});
        float x = 0;
        auto place = [&](Placed p) {
            bool blank = p.run->sprite < 0 && p.text.find_first_not_of(' ') == std::string::npos;
            if (maxWidth > 0 && x > 0 && x + p.w > maxWidth && !blank) {
                // Trailing spaces of the broken line do not count.
                lines.emplace_back();
                x = 0;
            }
            x += p.w;
            lines.back().push_back(std::move(p));
        };
        for (const TextRun& r : runs) {
            if (r.lineBreak) {
                lines.emplace_back();
                x = 0;
                continue;
            }
            int px = std::max(1, int(std::lround(r.size * scale * factor)));
            TTF_Font* f = Font(px, r.bold);
            if (!f) return false;
            float h = float(TTF_FontHeight(f)), ascent = float(TTF_FontAscent(f));
            if (r.sprite >= 0) {
                place({&r, {}, px, float(px), h, ascent, float(px)});
                continue;
            }
            // Words keep their trailing spaces, so measuring them one by one adds up.
            for (const std::string& word : SplitWords(r.text)) {
                const int which = FontFor(word, px, r.bold);
                TTF_Font* wf = Font(px, r.bold, which);
                if (!wf) wf = f;
                int tw = 0, th = 0, trimmed = 0;
                TTF_SizeUTF8(wf, word.c_str(), &tw, &th);
                size_t last = word.find_last_not_of(' ');
                if (last == std::string::npos) trimmed = 0;
                else if (last + 1 == word.size()) trimmed = tw;
                else TTF_SizeUTF8(wf, word.substr(0, last + 1).c_str(), &trimmed, &th);
                Placed pl{&r, word, px, float(tw), float(TTF_FontHeight(wf)), float(TTF_FontAscent(wf)), float(trimmed), which};
                place(std::move(pl));
            }
        }
        return true;
    }

    void DrawLabel(const Label& label, const UiItem& itemIn) {
        // The caption in the player's language, at the player's text size.
        const std::string& text = label.translate ? world.GetCaptions().Show(label.text) : label.text;
        UiItem item = itemIn;
        item.scale *= world.Access().TextScale();
        auto runs = ParseRichText(text, label.fontSize, label.bold);
        if (runs.empty()) return;
        auto width = [](const std::vector<Placed>& line) {
            float w = 0;
            for (auto& p : line) w += p.w;
            // Spaces at the end of a line take no room (unless struck through).
            if (!line.empty() && !line.back().run->strike) w -= line.back().w - line.back().trimmedW;
            return w;
        };
        auto lineHeight = [&](const std::vector<Placed>& line) {
            float h = 0;
            for (auto& p : line) h = std::max(h, p.h);
            if (h == 0) {  // an empty line keeps the height of the label's own font
                int px = std::max(1, int(std::lround(label.fontSize * item.scale)));
                if (TTF_Font* f = Font(px, label.bold)) h = float(TTF_FontHeight(f));
            }
            return h;
        };
        auto fits = [&](const Lines& lines) {
            float widest = 0, total = 0;
            for (auto& l : lines) {
                widest = std::max(widest, width(l));
                total += lineHeight(l);
            }
            return std::make_pair(widest <= item.rect.w + 0.5f, total <= item.rect.h + 0.5f);
        };
        const float maxWidth = label.wordWrap ? item.rect.w : 0;
        Lines lines;
        if (!LayoutLabel(runs, item.scale, 1, maxWidth, lines)) return;
        // Best fit: shrink until the text fits the rectangle (a few steps, never below a third).
        for (float factor = 0.9f; label.bestFit && item.rect.w > 0 && factor > 0.3f; factor -= 0.1f) {
            auto [wide, tall] = fits(lines);
            if (wide && tall) break;
            if (!LayoutLabel(runs, item.scale, factor, maxWidth, lines)) return;
        }
        if (item.rect.w > 0 && item.rect.h > 0) {
            auto [wide, tall] = fits(lines);
            if (!wide || !tall) overflowing.push_back(&label.node());
        }
        float total = 0;
        for (auto& l : lines) total += lineHeight(l);
        float y = item.rect.y + (item.rect.h - total) / 2;
        for (auto& line : lines) {
            float lh = lineHeight(line), w = width(line), ascent = 0;
            for (auto& p : line) ascent = std::max(ascent, p.ascent);
            float x = label.alignment == TextAlign::Left    ? item.rect.x
                      : label.alignment == TextAlign::Right ? item.rect.x + item.rect.w - w
                                                            : item.rect.x + (item.rect.w - w) / 2;
            for (auto& p : line) {
                Color col = p.run->color.value_or(label.color);
                col.a = uint8_t(col.a * label.color.a / 255);
                float top = y + ascent - p.ascent;
                if (p.run->sprite >= 0) {
                    float sz = float(p.px);
                    Vec2 c{x + sz / 2, y + lh / 2};
                    const auto& names = Label::spriteAssets;
                    Picture pic;
                    if (size_t(p.run->sprite) < names.size() && world.GetAssets().Exists(names[size_t(p.run->sprite)]))
                        pic = PictureFor(names[size_t(p.run->sprite)], sz, sz);
                    if (pic.tex) Blit(pic, nullptr, {c.x - sz / 2, c.y - sz / 2, sz, sz}, 0, SDL_FLIP_NONE, {255, 255, 255, col.a});
                    else {  // the coin, drawn
                        FillCircle(c, sz * 0.45f, {196, 140, 20, col.a});
                        FillCircle(c, sz * 0.36f, {255, 204, 51, col.a});
                    }
                } else if (!p.text.empty()) {
                    Picture t = Text(p.text, p.px, p.run->bold, p.font);
                    if (t.tex) Blit(t, nullptr, {x, top, float(t.w), float(t.h)}, 0, SDL_FLIP_NONE, col);
                }
                if (p.run->strike) {
                    float thick = std::max(1.f, float(p.px) / 12);
                    FillQuad({x + p.w / 2, top + p.ascent * 0.62f}, p.w, thick, 0, col);
                }
                x += p.w;
            }
            y += lh;
        }
    }

    // The software renderer's own pixels at (x, y) of the game area, for a
    // w x h region drawn into them directly (everything queued before is
    // drawn first); none where its target is a texture, clipped or of
    // another layout. Sets softwarePitch (in pixels).
    uint32_t* SoftwarePixelsAt(int x, int y, int w, int h) {
        if (!softwareRenderer || !window || SDL_GetRenderTarget(renderer)) return nullptr;
        if (SDL_RenderIsClipEnabled(renderer)) return nullptr;
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (!s || !s->pixels || SDL_MUSTLOCK(s) || !s->format ||
            (s->format->format != SDL_PIXELFORMAT_ARGB8888 && s->format->format != SDL_PIXELFORMAT_RGB888))
            return nullptr;
        SDL_Rect vp;
        SDL_RenderGetViewport(renderer, &vp);
        x += vp.x;
        y += vp.y;
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > s->w || y + h > s->h) return nullptr;
        SDL_RenderFlush(renderer);
        softwarePitch = s->pitch / 4;
        return static_cast<uint32_t*>(s->pixels) + size_t(y) * size_t(softwarePitch) + size_t(x);
    }
    int softwarePitch = 0;

    // Flat polygons, anti-aliased by our own rasteriser everywhere, so that
    // they look the same on every renderer. On the software renderer they
    // are filled straight into its pixels (its triangles cost their bounding
    // boxes, many times the area of a thin ray; a texture of them blended by
    // SDL, twice our own blend of just the covered pixels), or where that
    // cannot be, into a texture the size of their circle on screen.
    void DrawShapes(const UiShapes& shapes, const UiItem& item) {
        const float a = -item.rotation * std::numbers::pi_v<float> / 180.f, cs = std::cos(a), sn = std::sin(a);
        const Vec2 c{item.rect.x + item.rect.w / 2, item.rect.y + item.rect.h / 2};
        const Color col = shapes.color;
        if (softwareRenderer) {
            // The shapes' own reach from the centre (any turn keeps it), and
            // their smoothed edge: rays in a circle need no more than the circle.
            float far2 = 0;
            for (const auto& poly : shapes.polygons)
                for (Vec2 f : poly) far2 = std::max(far2, f.x * item.rect.w * f.x * item.rect.w + f.y * item.rect.h * f.y * item.rect.h);
            const float reach = std::sqrt(far2) + 2;
            const int x0 = std::max(0, int(std::floor(c.x - reach))), y0 = std::max(0, int(std::floor(c.y - reach)));
            const int x1 = std::min(viewport.w, int(std::ceil(c.x + reach)));
            const int y1 = std::min(viewport.h, int(std::ceil(c.y + reach)));
            if (x1 <= x0 || y1 <= y0) return;
            auto place = [&](std::vector<std::vector<Vec2>>& polys) {
                for (const auto& poly : shapes.polygons) {
                    auto& out = polys.emplace_back();
                    for (Vec2 f : poly) {
                        const float x = f.x * item.rect.w, y = -f.y * item.rect.h;
                        out.push_back({c.x + x * cs - y * sn - float(x0), c.y + x * sn + y * cs - float(y0)});
                    }
                }
            };
            if (uint32_t* at = SoftwarePixelsAt(x0, y0, x1 - x0, y1 - y0)) {
                std::vector<std::vector<Vec2>> polys;
                place(polys);
                BlendConvex(polys, col, x1 - x0, y1 - y0, at, softwarePitch);
                return;
            }
            ShapeTexture& t = shapeTextures[&shapes];
            t.lastUsed = textures.Frame();
            const int w = x1 - x0, h = y1 - y0;
            if (t.tex && (t.w != w || t.h != h)) {
                SDL_DestroyTexture(t.tex);
                t.tex = nullptr;
            }
            if (!t.tex) {
                t.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
                if (!t.tex) return;
                SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
                t.w = w;
                t.h = h;
                t.drawn = {};
            }
            const std::array<float, 9> drawn{item.rect.x, item.rect.y, item.rect.w, item.rect.h, item.rotation,
                                              float(x0), float(y0), float(col.r << 16 | col.g << 8 | col.b), float(col.a)};
            if (drawn != t.drawn || shapes.polygons.size() != t.polygons) {
                std::vector<std::vector<Vec2>> polys;
                place(polys);
                void* pixels = nullptr;
                int pitch = 0;
                if (SDL_LockTexture(t.tex, nullptr, &pixels, &pitch) != 0) return;
                RasteriseConvex(polys, col, w, h, static_cast<uint32_t*>(pixels), pitch / 4);
                SDL_UnlockTexture(t.tex);
                t.drawn = drawn;
                t.polygons = shapes.polygons.size();
            }
            SDL_Rect dst{x0, y0, w, h};
            SDL_RenderCopy(renderer, t.tex, nullptr, &dst);
            ++stats.copies;
            return;
        }
        // On a GPU (the browser): the same rasteriser's picture of them,
        // unturned and 1:1, turned by the GPU. Its own triangles, each ringed
        // by a fading strip, drew every edge a pixel wider than the
        // rasteriser and piled the rings up where the rays meet: the rays
        // looked stronger than on the desktop.
        // The picture keeps the shapes' fraction of a pixel, so unturned it
        // lands on the very pixels the software renderer fills. While the
        // shapes move or grow (a panel popping in) the last picture is
        // stretched to them; a new one is made once they rest.
        const int margin = 2;
        const float fx = item.rect.x - std::floor(item.rect.x), fy = item.rect.y - std::floor(item.rect.y);
        const int w = int(std::ceil(item.rect.w + fx)) + 2 * margin, h = int(std::ceil(item.rect.h + fy)) + 2 * margin;
        if (w <= 2 * margin || h <= 2 * margin || w > 8192 || h > 8192) return;
        ShapeTexture& t = shapeTextures[&shapes];
        t.lastUsed = textures.Frame();
        const std::array<float, 9> want{item.rect.w, item.rect.h, fx, fy, 0, 0, 0, float(col.r << 16 | col.g << 8 | col.b),
                                        float(col.a)};
        const bool resting = want == t.seen;
        t.seen = want;
        if (!t.tex || ((want != t.drawn || shapes.polygons.size() != t.polygons) && resting)) {
            std::vector<std::vector<Vec2>> polys;
            const float ox = float(margin) + fx + item.rect.w / 2, oy = float(margin) + fy + item.rect.h / 2;
            for (const auto& poly : shapes.polygons) {
                auto& out = polys.emplace_back();
                for (Vec2 f : poly) out.push_back({ox + f.x * item.rect.w, oy - f.y * item.rect.h});
            }
            std::vector<uint32_t> pixels(size_t(w) * size_t(h));
            RasteriseConvex(polys, col, w, h, pixels.data(), w);
            // Bare pixels in the shapes' colour: the GPU's filtering blends
            // across edges, and black there would darken them.
            const uint32_t rgb = uint32_t(col.r) << 16 | uint32_t(col.g) << 8 | col.b;
            for (uint32_t& px : pixels)
                if (!(px >> 24)) px = rgb;
            if (t.tex && (t.w != w || t.h != h)) {
                SDL_DestroyTexture(t.tex);
                t.tex = nullptr;
            }
            if (!t.tex) {
                t.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
                if (!t.tex) return;
                SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
                t.w = w;
                t.h = h;
            }
            if (SDL_UpdateTexture(t.tex, nullptr, pixels.data(), w * 4) != 0) return;
            t.drawn = want;
            t.polygons = shapes.polygons.size();
        }
        // The picture's own shapes' rectangle, stretched to where they are now.
        const float kx = item.rect.w / t.drawn[0], ky = item.rect.h / t.drawn[1];
        const SDL_FPoint centre{(float(margin) + t.drawn[2] + t.drawn[0] / 2) * kx, (float(margin) + t.drawn[3] + t.drawn[1] / 2) * ky};
        const SDL_FRect dst{c.x - centre.x, c.y - centre.y, float(t.w) * kx, float(t.h) * ky};
        SDL_RenderCopyExF(renderer, t.tex, nullptr, &dst, -item.rotation, &centre, SDL_FLIP_NONE);
        ++stats.copies;
    }

    // ---- UI ----
    // The last UI picture that hides the whole game area (an opaque
    // full-screen backdrop), or -1: nothing under it needs drawing.
    int LastCoveringItem() {
        int last = -1;
        const float vw = float(viewport.w), vh = float(viewport.h);
        for (size_t i = 0; i < ui.size(); ++i) {
            const UiItem& item = ui[i];
            auto* img = item.node->GetComponent<Image>();
            if (!img || !img->enabled || img->color.a != 255 || img->fillAmount < 1 || item.rotation != 0 ||
                img->preserveAspect)
                continue;
            const ScreenRect& r = item.rect;
            if (r.x > 0.5f || r.y > 0.5f || r.x + r.w < vw - 0.5f || r.y + r.h < vh - 0.5f) continue;
            if (!img->sprite.empty()) {
                auto part = VisiblePart(img->sprite, {r.x, r.y, r.w, r.h});
                const Picture p = part ? part->pic : PictureFor(img->sprite, r.w, r.h);
                // One still to be rasterised is taken to cover: the gathering
                // pass then does not gather what it would hide.
                if (!p.opaque && !(gathering && !p.tex)) continue;
            }
            last = int(i);
        }
        return last;
    }

    void DrawUi(int from) {
        overflowing.clear();
        for (size_t i = size_t(std::max(0, from)); i < ui.size(); ++i) {
            const UiItem& item = ui[i];
            Node& n = *item.node;
            float angle = -item.rotation;
            if (auto* img = n.GetComponent<Image>(); img && img->enabled && img->color.a > 0) {
                float fill = Clamp01(img->fillAmount);
                ScreenRect r = item.rect;
                if (img->preserveAspect && !img->sprite.empty()) {
                    if (auto size = NativeSize(img->sprite); size && size->first > 0 && size->second > 0) {
                        float k = std::min(r.w / size->first, r.h / size->second);
                        float w = size->first * k, h = size->second * k;
                        r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
                    }
                }
                SDL_FRect dst{r.x, r.y, r.w * fill, r.h};
                std::optional<Part> part;
                if (fill >= 1 && angle == 0 && !img->sprite.empty()) part = VisiblePart(img->sprite, dst);
                Picture p = part || img->sprite.empty() ? Picture{} : PictureFor(img->sprite, r.w, r.h);
                if (part) {
                    Blit(part->pic, nullptr, ToF(part->at), 0, SDL_FLIP_NONE, img->color);
                } else if (p.tex) {
                    SDL_Rect src{0, 0, std::max(1, int(std::lround(p.w * fill))), p.h};
                    if (fill > 0) Blit(p, &src, dst, angle, SDL_FLIP_NONE, img->color);
                } else if (fill > 0) {
                    FillQuad({dst.x + dst.w / 2, dst.y + dst.h / 2}, dst.w, dst.h, angle, img->color);
                }
            }
            if (auto* shapes = n.GetComponent<UiShapes>(); shapes && shapes->enabled && shapes->color.a > 0)
                DrawShapes(*shapes, item);
            if (auto* label = n.GetComponent<Label>(); label && label->enabled && label->color.a > 0)
                DrawLabel(*label, item);
        }
    }

    // Beside the letterboxed game area the scene's own backdrop goes on to
    // the window's edges (cover-scaled, rasterised at the window's size), so
    // a wide or tall window shows sky there, not black bars.
    void DrawWindowBackdrop(int cover) {
        std::string name;
        Color col{0, 0, 0, 255};
        if (cover >= 0) {
            const auto* img = ui[size_t(cover)].node->GetComponent<Image>();
            name = img->sprite;
            col = img->color;
        } else {
            col = Camera::main ? Camera::main->background : Color{30, 30, 40, 255};
            CameraView cam = MainCameraView({float(viewport.w), float(viewport.h)});
            CollectSprites(world.Root(), sprites);
            // The lowest picture that fills the game area is the level's backdrop.
            for (const SpriteRenderer* sr : sprites) {
                if (sr->sprite.empty() || sr->color.a != 255 || sr->node().WorldRotationZ() != 0) continue;
                const Vec3 sc = sr->node().LossyScale();
                const float w = std::fabs(sr->size.x * sc.x) * cam.pixelsPerUnit;
                const float h = std::fabs(sr->size.y * sc.y) * cam.pixelsPerUnit;
                const Vec2 c = cam.WorldToScreen(sr->node().WorldPosition());
                if (c.x - w / 2 > 0.5f || c.y - h / 2 > 0.5f || c.x + w / 2 < viewport.w - 0.5f ||
                    c.y + h / 2 < viewport.h - 0.5f)
                    continue;
                name = sr->sprite;
                col = sr->color;
                break;
            }
        }
        SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, 255);
        SDL_RenderClear(renderer);
        if (name.empty()) return;
        auto native = NativeSize(name);
        if (!native || native->first <= 0 || native->second <= 0) return;
        const double k = std::max(outW / native->first, outH / native->second);
        const int fw = std::max(outW, int(std::ceil(native->first * k - 0.02))),
                  fh = std::max(outH, int(std::ceil(native->second * k - 0.02)));
        const SDL_FRect full{float(outW - fw) / 2, float(outH - fh) / 2, float(fw), float(fh)};
        Picture p;
        if (EndsWith(name, ".svg") && outW <= maxTextureW && outH <= maxTextureH) {
            const SDL_Rect part{(fw - outW) / 2, (fh - outH) / 2, outW, outH};
            const std::string key = name + "@window" + std::to_string(fw) + "x" + std::to_string(fh) + "+" +
                                    std::to_string(part.x) + "," + std::to_string(part.y) + "," +
                                    std::to_string(outW) + "x" + std::to_string(outH);
            if (const Picture* hit = textures.Find(key)) {
                p = *hit;
            } else {
                auto src = svgSource.find(name);
                if (src == svgSource.end()) src = svgSource.emplace(name, world.GetAssets().LoadText(name)).first;
                if (src->second) {
                    const std::string text = SvgRegion(*src->second, fw, fh, part.x, part.y, outW, outH);
                    bool opaque = false, deferred = false;
                    if (SDL_Surface* s = RasteriseSvg(text, outW, outH, opaque, deferred)) {
                        p.tex = SDL_CreateTextureFromSurface(renderer, s);
                        p.w = s->w;
                        p.h = s->h;
                        p.opaque = opaque;
                        SDL_FreeSurface(s);
                    } else if (deferred) {
                        return;
                    }
                }
                p = textures.Put(key, p);
            }
            if (p.tex) Blit(p, nullptr, {0, 0, float(outW), float(outH)}, 0, SDL_FLIP_NONE, col);
            return;
        }
        p = PictureFor(name, full.w, full.h);
        if (p.tex) Blit(p, nullptr, full, 0, SDL_FLIP_NONE, col);
    }

    void Draw() {
        if (!renderer) return;
#ifndef __EMSCRIPTEN__
        if (start.recording) {
            // The first frame: a pass that only gathers the pictures it
            // lacks; when it lacked none, it was the frame.
            const auto t0 = std::chrono::steady_clock::now();
            gathering = true;
            DrawFrame();
            gathering = false;
            RasteriseGathered();
            if (!gathered.empty()) {
                if (DebugLogOn())
                    Log("FIRST FRAME: " + std::to_string(gathered.size()) + " PICTURES RASTERISED TOGETHER IN " +
                        std::to_string(int(std::lround(
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()))) +
                        " MS");
                DrawFrame();
            }
            ForgetGathered();
        } else {
            DrawFrame();
        }
#else
        DrawFrame();
#endif
        EndFrame();
    }

    void DrawFrame() {
        UpdateViewport();
        stats = {};
        ui.clear();
        CollectUi(world.Root(), world.GetPlatform().SafeArea(), ui);
        const int cover = LastCoveringItem();
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        if (viewport.w != outW || viewport.h != outH) DrawWindowBackdrop(cover);
        SDL_RenderSetViewport(renderer, &viewport);
        // A screen with an opaque backdrop hides the level and everything
        // under it: none of it is drawn.
        if (cover < 0) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            DrawWorld();
        } else {
            spritesDrawn = 0;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        DrawUi(cover);
    }

    void EndFrame() {
        stats.rasterised = rasterised;
        rasterised = 0;
        EndStartPictures();
        lastStats = stats;
        // Shapes not drawn this frame give their texture back.
        for (auto it = shapeTextures.begin(); it != shapeTextures.end();) {
            if (it->second.lastUsed == textures.Frame()) { ++it; continue; }
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = shapeTextures.erase(it);
        }
        const size_t before = textures.Bytes();
        if (int gone = textures.EndFrame(); gone > 0 && DebugLogOn())
            Log("TEXTURES: " + std::to_string(gone) + " FREED (" + std::to_string(before >> 10) + " KB HELD, BUDGET " +
                std::to_string(textures.Budget() >> 10) + " KB), " + std::to_string(textures.Bytes() >> 10) + " KB HELD");
        if (textures.Frame() % 600 == 0) {
            sizer.Prune(textures.Frame());
            for (auto it = tintSeen.begin(); it != tintSeen.end();)
                it = it->second.last + 2 < textures.Frame() ? tintSeen.erase(it) : std::next(it);
            if (DebugLogOn())
                Log("TEXTURES: " + std::to_string(textures.Bytes() >> 10) + " KB OF " +
                    std::to_string(textures.Budget() >> 10) + " KB IN " + std::to_string(textures.Count()) + " TEXTURES");
        }
    }

    void HandlePointer(bool down, bool up, Vec2 p) {
        Input& in = world.GetInput();
        if (down) in.PressPointer(p);
        else if (up) in.ReleasePointer(p);
        else in.MovePointer(p);
    }
};

Vec2 SdlPlatform::ScreenSize() const { return {float(impl_.viewport.w), float(impl_.viewport.h)}; }

// Off-screen runs (screenshots, UI scripts) are English with full motion on
// every machine, so their pictures and texts do not depend on it.
std::string SdlPlatform::Locale() const {
    if (impl_.opt.hidden) return "C";
#ifdef __EMSCRIPTEN__
    char buf[64] = {};
    BrowserLanguage(buf, int(sizeof buf));
    return buf;
#else
    return SystemLocale();
#endif
}

#ifndef __EMSCRIPTEN__
namespace {
// GNOME and the desktops that follow its settings.
bool DesktopPrefersReducedMotion() {
    const char* v = std::getenv("WRIGGLE_REDUCE_MOTION");
    if (v && *v) return std::strcmp(v, "0") != 0;
    std::error_code ec;
    if (!fs::exists("/usr/bin/gsettings", ec)) return false;
    FILE* p = popen("/usr/bin/gsettings get org.gnome.desktop.interface enable-animations 2>/dev/null", "r");
    if (!p) return false;
    char buf[32] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    return got && std::strncmp(buf, "false", 5) == 0;
}
}  // namespace
#endif

bool SdlPlatform::PrefersReducedMotion() const {
    if (impl_.opt.hidden) return false;
#ifdef __EMSCRIPTEN__
    return BrowserPrefersReducedMotion() != 0;
#else
    // The start's question was asked while the window opened.
    if (impl_.desktopReducedMotion.valid()) return impl_.desktopReducedMotion.get();
    return DesktopPrefersReducedMotion();
#endif
}

Backend::Backend(World& world, Options options) : impl_(std::make_unique<Impl>(world, std::move(options))) {
    Impl& m = *impl_;
#ifndef __EMSCRIPTEN__
    if (!m.opt.hidden) m.desktopReducedMotion = std::async(std::launch::async, DesktopPrefersReducedMotion);
#endif
    // Everything a start reads from the assets folder is looked up in its listing.
    world.GetAssets().ListAhead();
#ifdef __GLIBC__
    // Pictures are big blocks that come and go; past this size the allocator
    // hands them back to the system when freed instead of keeping the space
    // (its own threshold grows with the largest block freed).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touch is mapped by us, once
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        m.error = std::string("cannot start video: ") + SDL_GetError();
        return;
    }
    m.sdl = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string video = driver ? driver : "";
    Log("VIDEO " + video);
    // Without a display SDL falls back to drivers nobody can see: a window there would be lost.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!m.opt.hidden && !(asked && *asked) && (video == "offscreen" || video == "dummy" || video == "evdev")) {
        m.error = "no display to open a window on (video driver " + video +
                  "); set DISPLAY, or take a picture with --screenshot";
        return;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (m.opt.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    int winW = m.opt.width, winH = m.opt.height;
    SDL_Rect usable;
    if (!m.opt.hidden && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && winH > usable.h * 9 / 10) {
        // A portrait window taller than the screen would lose its bottom: shrink it, same shape.
        winH = std::max(320, usable.h * 9 / 10);
        winW = int(std::lround(double(m.opt.width) * winH / m.opt.height));
    }
    m.window = SDL_CreateWindow(m.opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH, flags);
    if (!m.window) {
        m.error = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(m.window, 180, 320);
    Log("WINDOW " + std::to_string(winW) + "x" + std::to_string(winH));
    // Where OpenGL could only be Mesa's software one, SDL's own software
    // renderer draws the same frames and opens in a millisecond, not the
    // 80-200 ms a software GL context takes. A renderer named in the
    // environment is used as named.
    const char* askedRenderer = std::getenv("SDL_RENDER_DRIVER");
    const bool software = !(askedRenderer && *askedRenderer) && !GpuLikely();
    if (software) {
        // Its window surface then is plain memory, not a GL texture of it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, 0);
    if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (!m.renderer) {
        m.error = std::string("cannot draw: ") + SDL_GetError();
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(m.renderer, &info) == 0) {
        m.softwareRenderer = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        // No picture needs more than 4096 pixels a side (the software
        // renderer names no limit; 16384 square would be a gigabyte).
        if (info.max_texture_width > 0) m.maxTextureW = std::min(m.maxTextureW, info.max_texture_width);
        if (info.max_texture_height > 0) m.maxTextureH = std::min(m.maxTextureH, info.max_texture_height);
        Log(std::string("RENDERER ") + (info.name ? info.name : "?") + (software ? " (NO GPU)" : "") + ", TEXTURE BUDGET " +
            std::to_string(m.textures.Budget() >> 10) + " KB");
    }
    m.UpdateViewport();
    // Controllers are optional: without the subsystem the keyboard still works.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Log(std::string("NO CONTROLLERS: ") + SDL_GetError());
    IMG_Init(IMG_INIT_PNG);
    if (TTF_Init() == 0) m.ttf = true;
    else LogError(std::string("TEXT UNAVAILABLE: ") + TTF_GetError());

    // Fonts: the one named, else the one shipped with the assets, else the system's.
    fs::path assets = world.GetAssets().Root();
    auto pick = [](std::initializer_list<fs::path> candidates) {
        std::error_code ec;
        for (auto& c : candidates)
            if (!c.empty() && fs::is_regular_file(c, ec)) return c;
        return fs::path{};
    };
    m.fontPath = pick({m.opt.font, assets / "fonts" / "DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    if (!m.opt.font.empty() && m.fontPath != m.opt.font) LogError("FONT NOT FOUND " + m.opt.font.string());
    m.boldFontPath = pick({m.opt.boldFont, m.opt.font.empty() ? assets / "fonts" / "DejaVuSans-Bold.ttf" : fs::path{},
                           m.opt.font.empty() ? fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf") : fs::path{}});

    world.SetPlatform(std::make_unique<SdlPlatform>(m));
    if (m.opt.sound) {
        auto audio = std::make_unique<SdlAudio>(world.GetAssets());
        if (audio->Open()) world.SetAudio(std::move(audio));
    }
    world.onRender = [this] { Draw(); };
}

Backend::~Backend() {
    Impl& m = *impl_;
#ifndef __EMSCRIPTEN__
    if (m.start.writer.joinable()) m.start.writer.join();
#endif
    m.world.onRender = nullptr;
    m.world.ClearScene();
    m.world.SetAudio(std::make_unique<HeadlessAudio>());
    m.world.SetPlatform(std::make_unique<Platform>());
    m.textures.Clear();
    for (auto& [k, t] : m.shapeTextures)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [k, f] : m.fonts)
        if (f) TTF_CloseFont(f);
    for (SDL_GameController* pad : m.pads) SDL_GameControllerClose(pad);
    if (m.ttf) TTF_Quit();
    IMG_Quit();
    if (m.renderer) SDL_DestroyRenderer(m.renderer);
    if (m.window) SDL_DestroyWindow(m.window);
    if (m.sdl) SDL_Quit();
}

bool Backend::Ok() const { return impl_->renderer != nullptr; }
const std::string& Backend::Error() const { return impl_->error; }
int Backend::SpritesDrawn() const { return impl_->spritesDrawn; }
const std::vector<const Node*>& Backend::OverflowingLabels() const { return impl_->overflowing; }
size_t Backend::TextureBytes() const { return impl_->textures.Bytes(); }
size_t Backend::TextureBudget() const { return impl_->textures.Budget(); }
void Backend::SetTextureBudget(size_t bytes) {
    impl_->budgetChosen = true;
    impl_->textures.SetBudget(bytes);
}
Backend::DrawStats Backend::LastFrameStats() const { return impl_->lastStats; }

void Backend::RequestQuit() { impl_->quit = true; }

void Backend::PushTouch(int phase, Vec2 p) {
    Impl& m = *impl_;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(m.window, &ww, &wh);
    // The inverse of ToGame, then the window fraction a finger event carries.
    const float sx = float(m.outW) / float(std::max(1, ww)), sy = float(m.outH) / float(std::max(1, wh));
    SDL_Event e{};
    e.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 1;
    e.tfinger.x = (p.x + float(m.viewport.x)) / sx / float(std::max(1, ww));
    e.tfinger.y = (p.y + float(m.viewport.y)) / sy / float(std::max(1, wh));
    e.tfinger.pressure = phase == 2 ? 0.f : 1.f;
    SDL_PushEvent(&e);
}

bool Backend::PumpEvents() {
    Impl& m = *impl_;
    bool running = !m.quit;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: running = false; break;
            // Keys and pad buttons go by name through the player's bindings.
            case SDL_KEYDOWN:
                if (!e.key.repeat)
                    m.keys.Press(m.world.GetInput(), m.world.Access().keys, SDL_GetKeyName(e.key.keysym.sym));
                break;
            case SDL_KEYUP:
                m.keys.Release(m.world.GetInput(), SDL_GetKeyName(e.key.keysym.sym));
                break;
            case SDL_TEXTINPUT:
                m.world.GetInput().Type(e.text.text);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // A controller works like the keyboard; it stays open while plugged in.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) m.pads.push_back(pad);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (std::string name = PadButtonName(e.cbutton.button); !name.empty()) {
                    if (e.type == SDL_CONTROLLERBUTTONDOWN) m.keys.Press(m.world.GetInput(), m.world.Access().keys, name);
                    else m.keys.Release(m.world.GetInput(), name);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    m.HandlePointer(e.type == SDL_MOUSEBUTTONDOWN, e.type == SDL_MOUSEBUTTONUP,
                                    m.ToGame(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    m.HandlePointer(false, false, m.ToGame(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // The first finger down is the pointer until it lifts.
                if (e.type == SDL_FINGERDOWN && !m.fingerDown) { m.fingerDown = true; m.finger = e.tfinger.fingerId; }
                else if (!m.fingerDown || e.tfinger.fingerId != m.finger) break;
                int ww = 1, wh = 1;
                SDL_GetWindowSize(m.window, &ww, &wh);
                Vec2 p = m.ToGame(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
                m.HandlePointer(e.type == SDL_FINGERDOWN, e.type == SDL_FINGERUP, p);
                if (e.type == SDL_FINGERUP) m.fingerDown = false;
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: m.world.SendFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: m.world.SendFocus(false); break;
                    case SDL_WINDOWEVENT_MINIMIZED: m.world.SendPause(true); break;
                    case SDL_WINDOWEVENT_RESTORED: m.world.SendPause(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: m.UpdateViewport(); break;
#ifdef __EMSCRIPTEN__
                    // A browser tab in the background is the page's way of being minimised.
                    case SDL_WINDOWEVENT_HIDDEN: m.world.SendPause(true); break;
                    case SDL_WINDOWEVENT_SHOWN: m.world.SendPause(false); break;
#endif
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND: m.world.SendPause(true); break;
            case SDL_APP_DIDENTERFOREGROUND: m.world.SendPause(false); break;
            default: break;
        }
    }
    return running;
}

void Backend::SetWindowSize(int width, int height) {
    if (!impl_->window) return;
    SDL_SetWindowSize(impl_->window, width, height);
    PumpEvents();
    impl_->UpdateViewport();
}

void Backend::Draw() { impl_->Draw(); }
namespace {
// This thread's processor time in ms (what a start costs whatever else the
// machine runs); 0 where it cannot be told.
double ThreadCpuMs() {
#ifdef __linux__
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
    return 0;
}
// Set as the program loads, before main: the start of the player's wait.
const auto kProgramStart = std::chrono::steady_clock::now();
const double kProgramStartCpuMs = ThreadCpuMs();
}  // namespace

void Backend::Present() {
    if (!impl_->renderer) return;
    SDL_RenderPresent(impl_->renderer);
    if (!impl_->presented) {
        impl_->presented = true;
        if (DebugLogOn()) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();
            const double cpu = ThreadCpuMs() - kProgramStartCpuMs;
            Log("FIRST FRAME " + std::to_string(int(std::lround(ms))) + " MS AFTER START (" +
                std::to_string(int(std::lround(cpu))) + " MS OF PROCESSOR ON THE GAME'S THREAD), " +
                std::to_string(impl_->textures.Bytes() >> 10) + " KB OF TEXTURES");
        }
    }
    // SDL rewrites finger positions as fractions of the renderer's viewport.
    // Between frames that viewport is the whole window, so a finger arrives
    // as a window fraction and ToGame maps it through the letterbox once, as
    // it does the mouse (mapped by the letterboxed viewport, a finger would
    // be mapped twice and land outward from the centre).
    SDL_RenderSetViewport(impl_->renderer, nullptr);
}

bool Backend::SavePixels(const fs::path& png, const std::vector<uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, png.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool Backend::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    Impl& m = *impl_;
    if (!m.renderer) return false;
    SDL_RenderSetViewport(m.renderer, nullptr);
    width = m.outW;
    height = m.outH;
    pixels.assign(size_t(width) * size_t(height), 0);
    bool ok = SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    SDL_RenderSetViewport(m.renderer, &m.viewport);
    return ok;
}

bool Backend::SaveScreenshot(const fs::path& png, const std::function<uint32_t(uint32_t)>& filter) {
    Impl& m = *impl_;
    if (!m.renderer) return false;
    SDL_RenderSetViewport(m.renderer, nullptr);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, m.outW, m.outH, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    SDL_RenderSetViewport(m.renderer, &m.viewport);
    if (ok && filter)
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
            for (int x = 0; x < s->w; ++x) row[x] = filter(row[x]);
        }
    // Written beside and renamed, so a reader never sees half a picture.
    fs::path tmp = png;
    tmp += ".tmp";
    ok = ok && IMG_SavePNG(s, tmp.c_str()) == 0;
    if (s) SDL_FreeSurface(s);
    std::error_code ec;
    if (ok) fs::rename(tmp, png, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        LogError("SCREENSHOT FAILED " + png.string() + ": " + SDL_GetError());
        return false;
    }
    return true;
}

#ifdef __EMSCRIPTEN__
namespace {
// The browser calls us once per animation frame; a page that looped here
// would never draw. The loop's state outlives Run, which does not return.
struct BrowserLoop {
    Backend* backend;
    World* world;
    int maxFrames;
    bool fixedStep;
    std::function<void(int)> afterFrame;
    int frame = 0;
    double last = 0;
};

void BrowserFrame(void* arg) {
    auto& loop = *static_cast<BrowserLoop*>(arg);
    double start = emscripten_get_now() / 1000.0;
    // A page cannot close itself: a request to quit leaves the game running.
    loop.backend->PumpEvents();
    float dt = -1;
    if (!loop.fixedStep)
        dt = loop.frame == 0 ? loop.world->FixedDeltaTime() : float(std::clamp(start - loop.last, 0.0, 0.1));
    loop.last = start;
    loop.world->Step(dt);
    if (loop.afterFrame) loop.afterFrame(loop.frame);
    loop.backend->Present();
    // The page counts frames and their cost (first-frame time, frame rate) through this hook.
    EM_ASM({ if (Module.onGameFrame) Module.onGameFrame($0, $1); }, loop.frame, emscripten_get_now() - start * 1000.0);
    if (++loop.frame == loop.maxFrames) emscripten_cancel_main_loop();
}
}  // namespace
#endif

void Backend::Run(int maxFrames, bool fixedStep, std::function<void(int)> afterFrame) {
#ifdef __EMSCRIPTEN__
    auto* loop = new BrowserLoop{this, &impl_->world, maxFrames, fixedStep, std::move(afterFrame)};
    emscripten_set_main_loop_arg(BrowserFrame, loop, 0, true);
    return;
#endif
    Impl& m = *impl_;
    const double freq = double(SDL_GetPerformanceFrequency());
    auto now = [freq] { return double(SDL_GetPerformanceCounter()) / freq; };
    double last = now();
    double deadline = last;
    for (int frame = 0; maxFrames <= 0 || frame < maxFrames; ++frame) {
        double start = now();
        if (!PumpEvents()) break;
        float dt = -1;
        if (!fixedStep) {
            // A stall (window dragged, machine asleep) must not fling the game forward.
            dt = frame == 0 ? m.world.FixedDeltaTime() : float(std::clamp(start - last, 0.0, 0.1));
        }
        last = start;
        m.world.Step(dt);
        if (afterFrame) afterFrame(frame);
        Present();
        if (!fixedStep || m.opt.realTime) {
            // Frames keep to a fixed beat; a frame that ran late does not make the next ones hurry.
            double period = 1.0 / std::max(1, m.world.targetFrameRate);
            deadline += period;
            double t = now();
            if (t > deadline + period) deadline = t;
            if (deadline > t) SDL_Delay(Uint32((deadline - t) * 1000));
        }
    }
}

}  // namespace engine::sdl

#ifdef __EMSCRIPTEN__
// The page has put fonts the language wanted into the asset folder.
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_fonts_arrived() { ++engine::sdl::fontsArrived; }

extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_clipboard_text(int id, const char* text) {
    auto& reads = engine::sdl::ClipboardReads();
    auto it = reads.find(id);
    if (it == reads.end()) return;
    auto done = std::move(it->second);
    reads.erase(it);
    done(text);
}
#endif
