/*
 * Fills convex polygons into 32-bit pixels with smooth edges, either onto a cleared buffer or
 * blended over what is there. Both entry points share one scan converter, CoverRows, which turns
 * the polygons into one row of alpha at a time and hands the covered stretch to a callback. The
 * callback decides what a pixel becomes, so both outputs agree on the shape. The row buffers are
 * reused and must be back at zero before the next polygon or row uses them.
 */
#include "engine/sdl/ShapeRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::sdl {

namespace {

// Calls row(y, lo, hi, alpha) for each row the polygons touch, alpha[x] for
// x in [lo, hi) being col.a scaled by the pixel's coverage (0: none);
// overlapping polygons take the larger share.
template <class Row>
void CoverRows(const std::vector<std::vector<Vec2>>& polygons, uint8_t maxAlpha, int w, int h, Row&& row) {
    if (w <= 0 || h <= 0) return;
    constexpr int kSamples = 4;
    // Each polygon's rows and its edges, each as x where it starts and its slope.
    struct Edge {
        float ya, yb, xa, slope;
    };
    struct Shape {
        float y0, y1;
        std::vector<Edge> edges;
    };
    std::vector<Shape> shapes;
    for (const auto& p : polygons) {
        Shape& sh = shapes.emplace_back();
        // The range starts inside out, so a polygon of fewer than three points keeps y1 below
        // every row and is skipped later.
        sh.y0 = std::numeric_limits<float>::max();
        sh.y1 = std::numeric_limits<float>::lowest();
        if (p.size() < 3) continue;
        for (size_t e = 0; e < p.size(); ++e) {
            const Vec2 a = p[e], b = p[(e + 1) % p.size()];
            sh.y0 = std::min(sh.y0, a.y);
            sh.y1 = std::max(sh.y1, a.y);
            // A level edge has no slope (the division would be by zero) and isn't needed: the
            // edges on either side give the span's ends.
            if (a.y != b.y) sh.edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y)});
        }
    }
    // Alpha by coverage, in 64ths of the pixel.
    constexpr int kLevels = 64;
    // With maxAlpha 200, level 32 of 64 gives 100.
    std::array<uint8_t, kLevels + 1> alphaOf{};
    for (size_t i = 0; i < alphaOf.size(); ++i)
        alphaOf[i] = uint8_t(std::lround(float(i) / float(alphaOf.size() - 1) * float(maxAlpha)));
    std::vector<uint8_t> alpha(size_t(w), 0);
    std::vector<float> share(size_t(w) + 1, 0);
    for (int y = 0; y < h; ++y) {
        int lo = w, hi = 0;
        for (const Shape& sh : shapes) {
            if (sh.y1 <= float(y) || sh.y0 >= float(y + 1)) continue;
            // The polygon's span on each sample row.
            float xl[kSamples], xr[kSamples];
            bool all = true, any = false;
            for (int k = 0; k < kSamples; ++k) {
                const float sy = float(y) + (float(k) + 0.5f) / kSamples;
                float l = std::numeric_limits<float>::max(), r = std::numeric_limits<float>::lowest();
                for (const Edge& e : sh.edges) {
                    // Only an edge with its ends on different sides of the sample row crosses it.
                    // An end exactly on the row counts as above, so where two edges meet on the
                    // way down, one of them has the corner.
                    if ((e.ya <= sy) == (e.yb <= sy)) continue;
                    const float x = e.xa + (sy - e.ya) * e.slope;
                    l = std::min(l, x);
                    r = std::max(r, x);
                }
                l = std::max(l, 0.f);
                r = std::min(r, float(w));
                if (l < r) {
                    any = true;
                } else {
                    all = false;
                    // Clipped spans never start below 0, so -1 marks a sample row that was missed.
                    l = r = -1;
                }
                xl[k] = l;
                xr[k] = r;
            }
            if (!any) continue;
            float l0 = float(w), l1 = 0, r0 = float(w), r1 = 0;
            for (int k = 0; k < kSamples; ++k) {
                if (xl[k] < 0) continue;
                l0 = std::min(l0, xl[k]);
                l1 = std::max(l1, xl[k]);
                r0 = std::min(r0, xr[k]);
                r1 = std::max(r1, xr[k]);
            }
            // Inside every sample row: solid. Between: each pixel's share.
            int in0 = int(std::ceil(l1)), in1 = int(std::floor(r0));
            // Spans starting between 2.2 and 3.6 and ending between 9.1 and 9.8 give a solid run
            // of pixels 4 to 8. Without such a run, or with a sample row missed, both bounds move
            // to the right end, so every pixel gets its share added up.
            if (!all || in0 >= in1) in0 = in1 = int(std::ceil(r1));
            const int from = std::max(0, int(std::floor(l0))), to = std::min(w, int(std::ceil(r1)));
            if (from >= to) continue;
            lo = std::min(lo, from);
            hi = std::max(hi, to);
            for (int x = in0; x < in1; ++x) alpha[size_t(x)] = maxAlpha;
            // Outside the solid middle: each sample row's share of each pixel, added up.
            auto outside = [&](int x) { return x >= from && x < to && (x < in0 || x >= in1); };
            for (int k = 0; k < kSamples; ++k) {
                if (xl[k] < 0) continue;
                const float l = xl[k], r = xr[k];
                const int il = int(l), ir = int(r);
                if (il == ir) {
                    if (outside(il)) share[size_t(il)] += r - l;
                    continue;
                }
                // A span from 2.25 to 5.5 adds 0.75 to pixel 2, 1 each to pixels 3 and 4, and 0.5
                // to pixel 5.
                if (outside(il)) share[size_t(il)] += float(il + 1) - l;
                for (int x = il + 1; x < std::min(ir, in0); ++x) share[size_t(x)] += 1;
                for (int x = std::max(il + 1, in1); x < ir; ++x) share[size_t(x)] += 1;
                if (outside(ir)) share[size_t(ir)] += r - float(ir);
            }
            auto edge = [&](int a, int b) {
                for (int x = a; x < b; ++x) {
                    // Four sample rows make a full share of 4, so a share of 3 becomes level 48.
                    const int level = std::clamp(int(share[size_t(x)] * kLevels / kSamples + 0.5f), 0, kLevels);
                    share[size_t(x)] = 0;
                    alpha[size_t(x)] = std::max(alpha[size_t(x)], alphaOf[size_t(level)]);
                }
            };
            edge(from, std::min(in0, to));
            if (in0 != in1) edge(std::max(in1, from), to);
        }
        if (lo >= hi) continue;
        row(y, lo, hi, alpha.data());
        // Polygons merge by max, so alpha left over here would show up in the next row; only the
        // stretch that was written needs clearing.
        std::memset(alpha.data() + lo, 0, size_t(hi - lo));
    }
}

}  // namespace

void RasteriseConvex(const std::vector<std::vector<Vec2>>& polygons, Color col, int w, int h, uint32_t* pixels,
                     int pitch) {
    if (w <= 0 || h <= 0) return;
    const uint32_t rgb = uint32_t(col.r) << 16 | uint32_t(col.g) << 8 | col.b;
    // CoverRows reports covered rows only, so the rest has to be cleared here. Pixels between w
    // and pitch are left alone.
    for (int y = 0; y < h; ++y) std::memset(pixels + size_t(y) * size_t(pitch), 0, size_t(w) * sizeof(uint32_t));
    CoverRows(polygons, col.a, w, h, [&](int y, int lo, int hi, const uint8_t* alpha) {
        uint32_t* out = pixels + size_t(y) * size_t(pitch);
        for (int x = lo; x < hi; ++x)
            if (alpha[x]) out[x] = uint32_t(alpha[x]) << 24 | rgb;
    });
}

void BlendConvex(const std::vector<std::vector<Vec2>>& polygons, Color col, int w, int h, uint32_t* pixels, int pitch) {
    // SDL's blend, per channel: (colour * a >> 8) + (pixel * (255 - a) >> 8),
    // and the alpha byte as if the colour's were 255. Here per alpha: the
    // colour's share in 16-bit lanes, a r g b.
    std::array<uint64_t, 256> share{};
    for (uint64_t a = 1; a < 256; ++a)
        share[a] = (255 * a >> 8) << 48 | (col.r * a >> 8) << 32 | (col.g * a >> 8) << 16 | (col.b * a >> 8);
    // A lane times at most 254 stays within 16 bits, so nothing carries into its neighbour. The
    // shift by 8 does move the neighbour's low byte into a lane's top half, and the mask takes it
    // out.
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    // A fully covered pixel of an opaque colour is the colour (SDL copies it).
    const uint32_t solid = 0xFF000000u | uint32_t(col.r) << 16 | uint32_t(col.g) << 8 | col.b;
    auto one = [&](uint32_t& px, uint32_t a) {
        if (a == 255) {
            px = solid;
            return;
        }
        const uint64_t d = px;
        const uint64_t lanes = (d & 0xFF) | (d & 0xFF00) << 8 | (d & 0xFF0000) << 16 | (d & 0xFF000000) << 24;
        const uint64_t v = ((lanes * (255 - a) >> 8) & kLanes) + share[a];
        px = uint32_t(v & 0xFF) | uint32_t(v >> 8 & 0xFF00) | uint32_t(v >> 16 & 0xFF0000) | uint32_t(v >> 24 & 0xFF000000);
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i colour = _mm_set_epi16(255, col.r, col.g, col.b, 255, col.r, col.g, col.b);
    // Two pixels in 16-bit lanes, under their alphas (each in four lanes).
    auto two = [&](__m128i d, __m128i a) {
        // Products reach at most 255 * 255 = 65025, so the low 16 bits hold them whole.
        const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), 8);
        return _mm_add_epi16(kept, _mm_srli_epi16(_mm_mullo_epi16(colour, a), 8));
    };
#endif
    CoverRows(polygons, col.a, w, h, [&](int y, int lo, int hi, const uint8_t* alpha) {
        uint32_t* out = pixels + size_t(y) * size_t(pitch);
        int x = lo;
#if defined(__SSE2__)
        // Four pixels at a time; uncovered ones keep their bits.
        for (; x + 4 <= hi; x += 4) {
            uint32_t a4;
            std::memcpy(&a4, alpha + x, 4);
            if (!a4) continue;
            __m128i a = _mm_cvtsi32_si128(int(a4));
            a = _mm_unpacklo_epi8(a, a);
            a = _mm_unpacklo_epi16(a, a);  // each pixel's alpha in its four bytes
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            const __m128i blended = _mm_packus_epi16(two(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero)),
                                                     two(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero)));
            // Even at alpha 0 the formula would darken a pixel (255 * 255 >> 8 is 254), so
            // uncovered ones take their old bits back.
            const __m128i bare = _mm_cmpeq_epi8(a, zero);
            __m128i v = _mm_or_si128(_mm_and_si128(bare, d), _mm_andnot_si128(bare, blended));
            // Likewise a full alpha would turn 255 into 254; these pixels take the solid colour,
            // as in the scalar path. A colour with less alpha never gets to 255.
            if (col.a == 255) {
                const __m128i opaque = _mm_cmpeq_epi8(a, _mm_set1_epi8(-1));
                v = _mm_or_si128(_mm_and_si128(opaque, _mm_set1_epi32(int(solid))), _mm_andnot_si128(opaque, v));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), v);
        }
#endif
        // The up to three pixels left over, or the whole row without SSE2. Both paths must round
        // alike, or a pixel's value would depend on where its row begins.
        for (; x < hi; ++x)
            if (alpha[x]) one(out[x], alpha[x]);
    });
}

}  // namespace engine::sdl
