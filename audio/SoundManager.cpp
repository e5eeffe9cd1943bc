#include "audio/SoundManager.h"

#include <array>

SoundManager* SoundManager::Instance = nullptr;

const char* SFXName(SFX sfx) {
    static constexpr std::array<const char*, 47> names = {
        "clickSFX", "keyboard", "keyboardDelete", "theme", "popUpOpen", "popUpClose", "backhome", "nextLevel",
        "openGame", "restart", "endgame", "endgamefail", "firework", "clap", "purchase", "menutheme", "homeClick",
        "winSfx", "dieSfx", "unlockSkin", "spin", "endSpin", "trueAnswer", "falseAnswer", "timeTick", "swipe",
        "timesUp", "singleCoin", "coinReward", "selectSkin", "tack", "appleEat", "fall", "jump", "slide",
        "slideWin", "landed", "buttonClick", "scream", "die", "hurt", "hitSpike", "hitToxic", "waterDrop",
        "blocked", "bombEat", "explore"};
    size_t i = size_t(sfx);
    return i < names.size() ? names[i] : "?";
}

void SoundManager::Awake() {
    if (!Instance) Instance = this;
}
SoundManager::~SoundManager() {
    if (Instance == this) Instance = nullptr;
}

void SoundManager::PlaySFX(SFX sfx, float volume, float delay) { requested.push_back({sfx, volume, delay}); }
