#include "engine/sdl/ShapeRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine::sdl {

void RasteriseConvex(const std::vector<std::vector<Vec2>>& polygons, Color col, int w, int h, uint32_t* pixels,
                     int pitch) {
    if (w <= 0 || h <= 0) return;
    constexpr int kSamples = 4;
    struct Range {
        float y0, y1;
    };
    std::vector<Range> ranges;
    for (const auto& p : polygons) {
        Range r{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
        for (Vec2 v : p) r = {std::min(r.y0, v.y), std::max(r.y1, v.y)};
        ranges.push_back(r);
    }
    const uint32_t rgb = uint32_t(col.r) << 16 | uint32_t(col.g) << 8 | col.b;
    const uint32_t solid = uint32_t(col.a) << 24 | rgb;
    // Alpha by coverage, in 64ths of the pixel.
    constexpr int kLevels = 64;
    std::array<uint32_t, kLevels + 1> alphaOf{};
    for (size_t i = 0; i < alphaOf.size(); ++i)
        alphaOf[i] = uint32_t(std::lround(float(i) / float(alphaOf.size() - 1) * float(col.a))) << 24;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + size_t(y) * size_t(pitch);
        std::memset(row, 0, size_t(w) * sizeof(uint32_t));
        for (size_t i = 0; i < polygons.size(); ++i) {
            const auto& poly = polygons[i];
            if (poly.size() < 3 || ranges[i].y1 <= float(y) || ranges[i].y0 >= float(y + 1)) continue;
            // The polygon's span on each sample row.
            float xl[kSamples], xr[kSamples];
            bool all = true, any = false;
            for (int k = 0; k < kSamples; ++k) {
                const float sy = float(y) + (float(k) + 0.5f) / kSamples;
                float l = std::numeric_limits<float>::max(), r = std::numeric_limits<float>::lowest();
                for (size_t e = 0; e < poly.size(); ++e) {
                    const Vec2 a = poly[e], b = poly[(e + 1) % poly.size()];
                    if ((a.y <= sy) == (b.y <= sy)) continue;
                    const float x = a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y);
                    l = std::min(l, x);
                    r = std::max(r, x);
                }
                l = std::max(l, 0.f);
                r = std::min(r, float(w));
                if (l < r) {
                    any = true;
                } else {
                    all = false;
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
            if (!all || in0 >= in1) in0 = in1 = int(std::ceil(r1));
            for (int x = in0; x < in1; ++x) row[x] = solid;
            auto edge = [&](int from, int to) {
                for (int x = std::max(0, from); x < std::min(w, to); ++x) {
                    float c = 0;
                    for (int k = 0; k < kSamples; ++k)
                        if (xl[k] >= 0) c += std::max(0.f, std::min(xr[k], float(x + 1)) - std::max(xl[k], float(x)));
                    const uint32_t a = alphaOf[size_t(std::clamp(int(c * kLevels / kSamples + 0.5f), 0, kLevels))];
                    if (a > (row[x] & 0xFF000000u)) row[x] = a | rgb;
                }
            };
            const int e0 = int(std::floor(l0));
            if (in0 == in1) {
                edge(e0, int(std::ceil(r1)));
            } else {
                edge(e0, in0);
                edge(in1, int(std::ceil(r1)));
            }
        }
    }
}

}  // namespace engine::sdl
