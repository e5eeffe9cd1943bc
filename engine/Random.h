#pragma once
#include <cstdint>
#include <random>

namespace engine {

// One seedable generator for every random choice of the game.
class Random {
public:
    explicit Random(uint64_t seed = 12345) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // Integer in [minInclusive, maxExclusive); min when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(gen_);
    }
    float Value() { return Range(0.f, 1.f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
