/*
 * Keeps textures under string keys within a byte budget, picks the size a picture is rasterised
 * at, and rewrites an SVG's outer tag to show a part of it or stretch it. The cache counts frames:
 * Find and Put stamp an entry with the current frame, and EndFrame drops entries by those stamps
 * before moving the count on. RasterSizer keeps its own record of the sizes each name was drawn at
 * and works from the frame number its caller passes in.
 */
#include "engine/sdl/TextureCache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::sdl {

// A hit also stamps the entry, which spares it from the budget pass at the end of this frame. The
// pointer is good only until the entry is dropped.
const Picture* TextureCache::Find(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUsed = frame_;
    return &it->second.pic;
}

const Picture& TextureCache::Put(const std::string& key, Picture p) {
    auto [it, fresh] = entries_.try_emplace(key);
    Entry& e = it->second;
    if (!fresh) {
        bytes_ -= e.bytes;
        // Putting the same texture back under its key must not destroy it.
        if (e.pic.tex && e.pic.tex != p.tex) destroy_(e.pic.tex);
    }
    e.pic = p;
    // Each texture put gets a new id, even under an old key; 0 stands for no texture.
    e.pic.id = p.tex ? ++nextId_ : 0;
    e.bytes = p.tex ? size_t(std::max(0, p.w)) * size_t(std::max(0, p.h)) * 4 : 0;
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    return e.pic;
}

int TextureCache::EndFrame() {
    int gone = 0;
    if (frame_ % 60 == 0) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            Entry& e = it->second;
            // This pass takes big entries idle for kIdleFrames or longer, even when the budget
            // isn't reached.
            if (e.bytes < kBigBytes || e.lastUsed + kIdleFrames > frame_) { ++it; continue; }
            bytes_ -= e.bytes;
            if (e.pic.tex) destroy_(e.pic.tex);
            it = entries_.erase(it);
            ++gone;
        }
    }
    if (bytes_ > budget_) {
        std::vector<std::pair<uint64_t, std::string>> old;
        // Entries drawn in this frame are spared, so the total can stay above the budget.
        for (auto& [k, e] : entries_)
            if (e.lastUsed < frame_ && e.bytes > 0) old.emplace_back(e.lastUsed, k);
        std::sort(old.begin(), old.end());
        // Going down to 90% leaves room, so the next small texture doesn't start another round of
        // evictions.
        const size_t target = budget_ / 10 * 9;
        for (auto& [used, key] : old) {
            if (bytes_ <= target) break;
            auto it = entries_.find(key);
            bytes_ -= it->second.bytes;
            if (it->second.pic.tex) destroy_(it->second.pic.tex);
            entries_.erase(it);
            ++gone;
        }
    }
    evicted_ += size_t(gone);
    ++frame_;
    return gone;
}

void TextureCache::Clear() {
    for (auto& [k, e] : entries_)
        if (e.pic.tex) destroy_(e.pic.tex);
    entries_.clear();
    bytes_ = 0;
}

int RasterSizer::Quantise(int px) {
    int s = std::max(1, px);
    if (s <= 16) return (s + 3) / 4 * 4;
    // Above 16 the step grows with the size: 100 has a log2 of 6.6, so the step is 8 and it rounds
    // up to 104.
    int step = 1 << std::max(0, int(std::floor(std::log2(float(s)))) - 3);
    return (s + step - 1) / step * step;
}

// A size is used exactly when the picture wasn't drawn in the frame before, or once it has kept
// that size for kRestFrames. While it changes, rounding up lets neighbouring sizes come out the
// same.
RasterSizer::Size RasterSizer::Choose(const std::string& name, int w, int h, uint64_t frame) {
    auto& sizes = seen_[name];
    // Sizes it is no longer drawn at are forgotten (a zoom passes through many).
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [&](const Seen& s) { return s.last + 1 < frame; }),
                sizes.end());
    bool drawnBefore = false;
    Seen* at = nullptr;
    for (Seen& s : sizes) {
        drawnBefore |= s.last + 1 == frame;
        if (s.w == w && s.h == h) at = &s;
    }
    if (!at) {
        if (sizes.size() >= 256) sizes.erase(sizes.begin());
        at = &sizes.emplace_back(Seen{w, h, frame, frame, !drawnBefore});
    }
    at->last = frame;
    if (at->fresh || frame - at->since >= kRestFrames) return {w, h, true};
    return {Quantise(w), Quantise(h), false};
}

// Choose tidies only the name it is asked for, so names no longer drawn would pile up without
// this.
void RasterSizer::Prune(uint64_t frame) {
    for (auto it = seen_.begin(); it != seen_.end();) {
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Seen& s) { return s.last + 2 < frame; }), v.end());
        it = v.empty() ? seen_.erase(it) : std::next(it);
    }
}

namespace {
// The value of attribute name inside tag, or npos.
size_t FindAttribute(const std::string& tag, const std::string& name, size_t& valueStart, size_t& valueEnd) {
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        // Whitespace must come before the name, so that width isn't found inside stroke-width.
        const bool bounded = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        size_t eq = at + name.size();
        while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
        if (!bounded || eq >= tag.size() || tag[eq] != '=') continue;
        size_t q = eq + 1;
        while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) continue;
        size_t close = tag.find(tag[q], q + 1);
        if (close == std::string::npos) return std::string::npos;
        valueStart = q + 1;
        valueEnd = close;
        return at;
    }
    return std::string::npos;
}

void RemoveAttribute(std::string& tag, const std::string& name) {
    size_t vs = 0, ve = 0;
    size_t at = FindAttribute(tag, name, vs, ve);
    if (at == std::string::npos) return;
    while (at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]))) --at;
    tag.erase(at, ve + 1 - at);
}
}  // namespace

// An SVG without a usable outer tag, size or view box comes back unchanged.
std::string SvgRegion(const std::string& svg, int fullW, int fullH, int x, int y, int w, int h) {
    size_t open = svg.find("<svg");
    if (open == std::string::npos || fullW <= 0 || fullH <= 0) return svg;
    size_t close = svg.find('>', open);
    if (close == std::string::npos) return svg;
    if (close > open && svg[close - 1] == '/') --close;  // a picture with nothing in it
    std::string tag = svg.substr(open, close - open);  // without '>'
    auto number = [&](const char* name) {
        size_t s = 0, e = 0;
        if (FindAttribute(tag, name, s, e) == std::string::npos) return 0.0;
        return std::atof(tag.substr(s, e - s).c_str());
    };
    double box[4] = {0, 0, number("width"), number("height")};  // without a view box, the outer size is one
    size_t vs = 0, ve = 0;
    if (FindAttribute(tag, "viewBox", vs, ve) != std::string::npos) {
        std::string v = tag.substr(vs, ve - vs);
        for (char& c : v)
            if (c == ',') c = ' ';
        if (std::sscanf(v.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) != 4) return svg;
    }
    if (box[2] <= 0 || box[3] <= 0) return svg;
    // A view box 0 0 100 50 drawn at 200 x 100 has 0.5 units to the pixel, so the 60 x 30 region
    // at 40, 20 gets the view box 20 10 30 15.
    const double kx = box[2] / fullW, ky = box[3] / fullH;
    char view[160];
    std::snprintf(view, sizeof view, "%.9g %.9g %.9g %.9g", box[0] + x * kx, box[1] + y * ky, w * kx, h * ky);
    // The old ones go first, since an attribute given twice is not well-formed XML.
    for (const char* name : {"viewBox", "width", "height", "preserveAspectRatio"}) RemoveAttribute(tag, name);
    tag += std::string(" viewBox=\"") + view + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" preserveAspectRatio=\"none\"";
    return svg.substr(0, open) + tag + svg.substr(close);
}

std::string SvgStretchedTo(const std::string& svg, int w, int h) { return SvgRegion(svg, w, h, 0, 0, w, h); }

}  // namespace engine::sdl
