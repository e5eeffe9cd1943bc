#pragma once
// Colour-vision simulation for reviewing pictures: the usual 3 x 3 matrices
// for full deuteranopia and protanopia, and grey scale, applied in linear light.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace colour_vision {

inline float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float ToSrgb(float c) {
    c = c < 0 ? 0 : c > 1 ? 1 : c;
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// Empty for an unknown kind.
inline std::function<uint32_t(uint32_t)> Filter(const std::string& kind) {
    static const float deutan[9] = {0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f,
                                    0.047413f, -0.011820f, 0.042940f, 0.968881f};
    static const float protan[9] = {0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f,
                                    0.099216f, -0.003882f, -0.048116f, 1.051998f};
    // Grey scale (luminance in linear light): every pair must still read by shape.
    static const float grey[9] = {0.2126f, 0.7152f, 0.0722f, 0.2126f, 0.7152f, 0.0722f, 0.2126f, 0.7152f, 0.0722f};
    const float* m = kind == "deutan" ? deutan : kind == "protan" ? protan : kind == "grey" ? grey : nullptr;
    if (!m) return {};
    return [m](uint32_t argb) {
        float c[3] = {ToLinear(float((argb >> 16) & 255) / 255), ToLinear(float((argb >> 8) & 255) / 255),
                      ToLinear(float(argb & 255) / 255)};
        uint32_t out = argb & 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            float v = ToSrgb(m[i * 3] * c[0] + m[i * 3 + 1] * c[1] + m[i * 3 + 2] * c[2]);
            out |= uint32_t(std::lround(v * 255)) << (16 - 8 * i);
        }
        return out;
    };
}

}  // namespace colour_vision
