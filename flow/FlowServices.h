#pragma once
// What the flow asks of the advertising layer above it, which attaches here
// while it runs; unattached, nothing is shown.
#include <functional>

struct FlowServices {
    std::function<void()> showInterstitialAd;

    void ShowInterstitialAd() const { if (showInterstitialAd) showInterstitialAd(); }

    static FlowServices& Get();
};
