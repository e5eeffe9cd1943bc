#pragma once
// Which clip plays for each sound name: data, read from an assets file
// ("Audio/SoundCatalog.json"):
//     {"clips": [{"name": "clickSFX", "clip": "Audio/clickSFX.ogg"},
//                {"name": "slide", "clips": ["Audio/slide_1.ogg", "Audio/slide_2.ogg"]}],
//      "coinClips": ["Audio/coin_1.ogg"], "ScreamClip": ["Audio/scream_1.ogg"],
//      "winClips": [], "loseClips": [], "endClip": []}
// An entry with several clips plays one of them at random each time (the
// worm's step varies a little from step to step).
#include <string>
#include <vector>

#include "audio/Sfx.h"
#include "engine/Assets.h"
#include "engine/Random.h"

struct Sound {
    std::string clip;                // the first of clips
    SFX name = SFX::clickSFX;
    std::vector<std::string> clips;  // the clip and its variants
};

class SoundCatalog {
public:
    static constexpr const char* kAsset = "Audio/SoundCatalog.json";

    std::vector<Sound> clips;
    std::vector<std::string> coinClips;   // variants of singleCoin
    std::vector<std::string> ScreamClip;  // variants of scream
    std::vector<std::string> winClips, loseClips, endClip;  // kept with the data; no lookup uses them

    // The clip to play for name; empty when there is none.
    std::string GetClip(SFX name, engine::Random& random) const;
    // Every clip that name may play, for tools and checks.
    std::vector<std::string> ClipsOf(SFX name) const;

    // Reads the catalogue. Each problem (missing or broken file, unknown name,
    // missing clip) logs one error line now; what is left out plays nothing.
    static SoundCatalog Load(const engine::Assets& assets, const std::string& asset = kAsset);
};
