/*
 * Small value types for positions, scales, grid cells and colours, with component-wise arithmetic,
 * plus a clamp to the range 0 to 1 and a hash that lets grid positions key unordered containers.
 * Equality compares every component exactly, with no tolerance, so float vectors reached by
 * different sums may differ.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    static constexpr Vec3 One() { return {1, 1, 1}; }
    // t is not clamped: from x = 2 to x = 6, 0.5 gives 4 and 1.5 overshoots to 8.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Grid position: x to the right, y downwards (row 0 is the top row).
struct Vec2Int {
    int32_t x = 0, y = 0;
    constexpr Vec2Int() = default;
    constexpr Vec2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    constexpr Vec2Int operator+(Vec2Int o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2Int operator-(Vec2Int o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2Int operator*(int32_t s) const { return {x * s, y * s}; }
    constexpr Vec2Int operator-() const { return {-x, -y}; }
    Vec2Int& operator+=(Vec2Int o) { x += o.x; y += o.y; return *this; }
    constexpr bool operator==(const Vec2Int&) const = default;
};

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color&) const = default;
};

// NaN fails both comparisons and comes back unchanged.
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace engine

template <> struct std::hash<engine::Vec2Int> {
    size_t operator()(const engine::Vec2Int& v) const noexcept {
        // x fills the high 32 bits and y the low ones. Going through uint32_t stops a negative y
        // from spreading its sign over x's half: (1, -1) packs to 0x00000001FFFFFFFF.
        return std::hash<uint64_t>()((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
    }
};
