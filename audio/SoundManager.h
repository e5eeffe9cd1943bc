#pragma once
// Sound effects and music. For now it records what was asked, so the rules
// can be checked; the channels come with the audio work.
#include <string>
#include <vector>

#include "engine/Node.h"

enum class SFX {
    clickSFX, keyboard, keyboardDelete, theme, popUpOpen, popUpClose, backhome, nextLevel, openGame, restart,
    endgame, endgamefail, firework, clap, purchase, menutheme, homeClick, winSfx, dieSfx, unlockSkin, spin,
    endSpin, trueAnswer, falseAnswer, timeTick, swipe, timesUp, singleCoin, coinReward, selectSkin, tack,
    appleEat, fall, jump, slide, slideWin, landed, buttonClick, scream, die, hurt, hitSpike, hitToxic,
    waterDrop, blocked, bombEat, explore
};
const char* SFXName(SFX sfx);

class SoundManager : public engine::ComponentT<SoundManager> {
public:
    static SoundManager* Instance;
    struct Request {
        SFX sfx;
        float volume;
        float delay;
    };
    void Awake() override;
    ~SoundManager() override;
    void PlaySFX(SFX sfx, float volume = 1, float delay = 0);
    void ClickSFX() { PlaySFX(SFX::clickSFX, 1, 0); }
    // Recorded until the channels exist.
    void PauseSFX() { ++pauseCalls; }
    void ContinueSFX() { ++continueCalls; }
    void FadeMusicVolume(float volume, float time) { musicFades.push_back({volume, time}); }
    int pauseCalls = 0;
    int continueCalls = 0;
    struct Fade {
        float volume;
        float time;
    };
    std::vector<Fade> musicFades;
    std::vector<Request> requested;
};
