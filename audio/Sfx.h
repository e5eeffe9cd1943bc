/*
 * Gives the sounds fixed numbers and converts between them and their names.
 */
#pragma once
// The names of the game's sounds and music tracks, and the sound settings.
#include <optional>
#include <string_view>

// The order must match kNames in SoundManager.cpp, which is indexed by these values.
enum class SFX {
    clickSFX, keyboard, keyboardDelete, theme, popUpOpen, popUpClose, backhome, nextLevel, openGame, restart,
    endgame, endgamefail, firework, clap, purchase, menutheme, homeClick, winSfx, dieSfx, unlockSkin, spin,
    endSpin, trueAnswer, falseAnswer, timeTick, swipe, timesUp, singleCoin, coinReward, selectSkin, tack,
    appleEat, fall, jump, slide, slideWin, landed, buttonClick, scream, die, hurt, hitSpike, hitToxic,
    waterDrop, blocked, bombEat, explore
};
// Counts correctly only while explore stays the last value.
constexpr int kSfxCount = int(SFX::explore) + 1;
const char* SFXName(SFX sfx);
std::optional<SFX> SFXFromName(std::string_view name);

enum class AudioType { Sound = 0, Music = 1, Vibration = 2 };
