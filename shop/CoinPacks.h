#pragma once
// What each purchase pack pays (the pack number comes from the purchase service).
struct CoinPackReward {
    int coins = 0, hints = 0, undos = 0, skips = 0;
    bool removesAds = false;
    bool flight = false;  // shown by a coin flight from the pack's button
};
inline constexpr int kCoinPackCount = 5;
inline constexpr CoinPackReward kCoinPacks[kCoinPackCount] = {
    {0, 0, 0, 0, true, false},       // 0: remove advertisements
    {1000, 0, 0, 0, false, true},    // 1
    {4000, 0, 0, 0, false, true},    // 2
    {12000, 0, 0, 0, false, true},   // 3
    {9000, 8, 40, 4, false, false},  // 4: the bundle, credited at once
};
