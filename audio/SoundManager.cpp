/*
 * Turns requests for sounds by name into playback on an effects channel and a music channel. A
 * name goes through the catalogue to a clip, and the clip reaches its channel if the settings
 * allow it. Awake makes the channels and loads the catalogue before Start asks for the theme.
 * Delayed sounds and fades run as routines over later frames: isChanging makes cross-fades take
 * turns, while fadeIE holds the current volume fade so that a new one can replace it.
 */
#include "audio/SoundManager.h"

#include <algorithm>
#include <array>

#include "engine/History.h"
#include "engine/Log.h"
#include "engine/World.h"

SoundManager* SoundManager::Instance = nullptr;

namespace {
// Indexed by the SFX value, so names and enum must keep the same order. The catalogue file is
// matched against these texts. One name too many fails to compile, but one too few leaves a null
// pointer at the end.
constexpr std::array<const char*, kSfxCount> kNames = {
    "clickSFX", "keyboard", "keyboardDelete", "theme", "popUpOpen", "popUpClose", "backhome", "nextLevel",
    "openGame", "restart", "endgame", "endgamefail", "firework", "clap", "purchase", "menutheme", "homeClick",
    "winSfx", "dieSfx", "unlockSkin", "spin", "endSpin", "trueAnswer", "falseAnswer", "timeTick", "swipe",
    "timesUp", "singleCoin", "coinReward", "selectSkin", "tack", "appleEat", "fall", "jump", "slide",
    "slideWin", "landed", "buttonClick", "scream", "die", "hurt", "hitSpike", "hitToxic", "waterDrop",
    "blocked", "bombEat", "explore"};

engine::World* CurrentWorld() { return engine::World::Current(); }
// Without a world the routines still need a step above zero to get to their end, so a frame counts
// as 1/60 s.
float FrameTime() { return CurrentWorld() ? CurrentWorld()->DeltaTime() : 1.f / 60; }
}  // namespace

const char* SFXName(SFX sfx) {
    // A negative value becomes a huge size_t, so this single comparison catches both ends.
    size_t i = size_t(sfx);
    return i < kNames.size() ? kNames[i] : "?";
}

std::optional<SFX> SFXFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return SFX(i);
    return std::nullopt;
}

// Only the first manager becomes Instance, makes channels and loads the catalogue. A later one
// just reads the settings and keeps the channels it already has, if any.
void SoundManager::Awake() {
    if (!Instance) {
        Instance = this;
        if (auto* w = CurrentWorld()) {
            sfxPlayer = w->GetAudio().CreateSource();
            musicPlayer = w->GetAudio().CreateSource();
            musicPlayer->SetLoop(true);
            if (!w->GetAssets().Root().empty()) soundCatalog = SoundCatalog::Load(w->GetAssets());
        }
    }
    FetchData();
}

SoundManager::~SoundManager() {
    // A second manager going away must not clear the pointer to the first.
    if (Instance == this) Instance = nullptr;
}

void SoundManager::Start() {
    if (musicBool) PlayMusic(SFX::theme, 0.9f);
}

void SoundManager::Update(float dt) {
    if (timerCoinSingle > 0) timerCoinSingle -= dt;
    // The coin timer is all it counts: asleep until a coin sets it again.
    if (timerCoinSingle <= 0) SleepUpdates();
}

// Minimised or in the background: both channels wait; back: they go on.
void SoundManager::OnApplicationPause(bool paused) {
    if (paused) Pause();
    else Continue();
}
void SoundManager::OnApplicationFocus(bool focused) {
    if (focused) Continue();
    else Pause();
}

int SoundManager::Stored(const char* key) const {
    // The default of 1 means that a setting counts as on until it has been stored, and also when
    // there is no world.
    auto* w = CurrentWorld();
    return w ? w->Prefs().GetInt(key, 1) : 1;
}

void SoundManager::FetchData() {
    musicBool = Stored("Music") == 1;
    soundBool = Stored("SoundOn") == 1;
    vibrateBool = Stored("Vibration") == 1;
}

void SoundManager::PlaySFX(SFX name, float vol, float time) {
    requested.push_back({name, vol, time});
    // The request is recorded before any setting or limit can drop it. Vibration comes next, so it
    // depends on its own setting and not on whether the sound is heard.
    engine::KeepRecent(requested);
    // Where a phone would buzz: the worm's death, a win, a blast.
    if (name == SFX::hurt) Vibrate(0.8f, 0.25f);
    else if (name == SFX::winSfx) Vibrate(0.5f, 0.3f);
    else if (name == SFX::explore) Vibrate(1.f, 0.4f);
    if (name == SFX::singleCoin) {
        if (timerCoinSingle > 0) return;  // a flight of coins asks once per coin
        // Coins asked for within the next 0.1 s are dropped. The timer only runs down in Update,
        // which puts itself to sleep, so without the wake-up it would stay above zero and no
        // further coin would sound.
        timerCoinSingle = 0.1f;
        WakeUpdates();
    }
    PlaySFX(soundCatalog.GetClip(name, random), vol, time);
}

void SoundManager::PlaySFX(const std::string& clip, float vol, float time) {
    if (clip.empty() || !sfxPlayer) return;
    // The store, not the mirror: another screen may have switched sound off this frame.
    if (Stored("SoundOn") != 1) return;
    // The sound setting is tested when the sound is asked for, not again when the delay is over.
    if (time != 0) {
        StartCoroutine(PlayLater(clip, vol, time));
        return;
    }
    sfxPlayer->PlayOneShot(clip, vol);
}

// The clip is taken by value because the routine outlives the call that started it. A delayed
// sound plays 0.15 above the volume asked for: 0.5 becomes 0.65.
engine::Routine SoundManager::PlayLater(std::string clip, float vol, float time) {
    co_await engine::WaitForSeconds(time);
    if (sfxPlayer) sfxPlayer->PlayOneShot(clip, vol + 0.15f);
}

void SoundManager::PlayMusic(SFX name, float vol) {
    if (!musicBool || !musicPlayer) return;
    // With nothing playing, the track starts at once. Otherwise ChangeMusic cross-fades to it, or
    // only sets the volume if it is the same clip.
    if (!musicPlayer->IsPlaying()) {
        PlayMusic(soundCatalog.GetClip(name, random), vol);
    } else if (Stored("Music") == 1) {
        musicPlayer->UnPause();
        ChangeMusic(name, vol, false, false);
    }
}

void SoundManager::PlayMusic(const std::string& clip, float vol) {
    // Never replaces a track that is playing; ChangeMusic is the way to do that.
    if (clip.empty() || !musicPlayer || musicPlayer->IsPlaying()) return;
    musicPlayer->SetClip(clip);
    musicPlayer->SetVolume(vol);
    musicPlayer->Play();
    if (Stored("MusicOn") != 1) musicPlayer->Pause();
}

void SoundManager::ChangeMusic(SFX name, float vol, bool noFade, bool useTime) {
    if (Stored("MusicOn") != 1 || !musicPlayer) return;
    std::string clip = soundCatalog.GetClip(name, random);
    // The same clip goes on from where it is, with only its volume changed, so asking again for
    // the current track doesn't restart it.
    if (clip == musicPlayer->Clip()) {
        musicPlayer->SetVolume(vol);
        if (!musicPlayer->IsPlaying()) musicPlayer->Play();
        return;
    }
    if (!noFade) {
        StartCoroutine(FadeChangeMusic(clip, vol));
        return;
    }
    if (useTime) {
        // The position has to be read before the clip is replaced. It lets the new track go on
        // from the same point in time.
        float at = musicPlayer->Time();
        musicPlayer->SetClip(clip);
        musicPlayer->SetVolume(vol);
        musicPlayer->SetTime(at);
    } else {
        musicPlayer->SetClip(clip);
        musicPlayer->SetVolume(vol);
    }
    musicPlayer->Play();
}

// Cross-fades queue: each waits until the one before it has finished.
engine::Routine SoundManager::FadeChangeMusic(std::string clip, float vol) {
    engine::Log(std::string("ISISIS:") + (isChanging ? "True" : "False"));
    while (isChanging) co_await engine::WaitNextFrame();
    // Set only after the wait above. It must be cleared at the end, as any later cross-fade waits
    // for it.
    isChanging = true;
    // Kept fixed so that the fade-out is linear and lasts about half a second from any volume.
    // From 0.9 at 60 frames a second each step takes off 0.9 * 2 / 60 = 0.03, so 30 steps reach
    // zero.
    const float currentVol = musicPlayer->Volume();
    while (musicPlayer->Volume() > 0) {
        musicPlayer->SetVolume(musicPlayer->Volume() - currentVol * 2 * FrameTime());
        co_await engine::WaitNextFrame();
    }
    musicPlayer->SetClip(clip);
    musicPlayer->Play();
    while (musicPlayer->Volume() < vol) {
        float before = musicPlayer->Volume();
        musicPlayer->SetVolume(before + vol * 2 * FrameTime());
        if (musicPlayer->Volume() <= before) break;  // the source's ceiling: nothing more to gain
        co_await engine::WaitNextFrame();
    }
    // Ends on the exact target, since the last step may overshoot it or the loop may have stopped
    // early.
    musicPlayer->SetVolume(vol);
    isChanging = false;
}

void SoundManager::FadeMusicVolume(float vol, float time) {
    musicFades.push_back({vol, time});
    engine::KeepRecent(musicFades);
    // The old fade is stopped first; otherwise two routines would set the volume in turn. The new
    // one starts from wherever the old one left it.
    if (fadeIE) {
        StopCoroutine(fadeIE);
        fadeIE = {};
    }
    if (!musicPlayer) return;
    if (time <= 0) {
        musicPlayer->SetVolume(vol);
        return;
    }
    engine::RoutineHandle h = StartCoroutine(FadeIE(vol, time));
    // A fade that ended within its first step has already cleared fadeIE.
    if (CurrentWorld() && CurrentWorld()->Routines().IsRunning(h)) fadeIE = h;
}

engine::Routine SoundManager::FadeIE(float vol, float time) {
    float timer = 0;
    const float startVol = musicPlayer->Volume();
    while (time > timer) {
        timer += FrameTime();
        // A straight line from the starting volume: from 0.9 to 0.3 over 0.5 s, the volume at 0.25
        // s is 0.6. The clamp keeps a long frame from carrying it past the target.
        musicPlayer->SetVolume(startVol + (vol - startVol) * std::clamp(timer / time, 0.f, 1.f));
        co_await engine::WaitEndOfFrame();
    }
    musicPlayer->SetVolume(vol);
    // Marks that no fade is running, so the next FadeMusicVolume has nothing to stop.
    fadeIE = {};
}

bool SoundManager::IsActivating(AudioType type) const {
    switch (type) {
        case AudioType::Sound: return soundBool;
        case AudioType::Vibration: return vibrateBool;
        default: return musicBool;
    }
}

// Changes the flag, the stored value and the channel together. Without a world the flag still
// changes but nothing is stored.
void SoundManager::SetActivating(AudioType type, bool active) {
    auto* w = CurrentWorld();
    auto store = [&](const char* key, int value) {
        if (w) w->Prefs().SetInt(key, value);
    };
    switch (type) {
        case AudioType::Sound:
            soundBool = active;
            if (active) store("SoundOn", 1);
            else {
                StopSFX();
                store("SoundOn", 0);
            }
            break;
        case AudioType::Vibration:
            vibrateBool = active;
            store("Vibration", active ? 1 : 0);
            break;
        case AudioType::Music:
            // Has to be set before PlayMusic, which returns at once while the flag is off.
            musicBool = active;
            if (active) {
                PlayMusic(SFX::theme, 0.9f);
                store("Music", 1);
            } else {
                PauseMusic();
                store("Music", 0);
            }
            break;
    }
}

void SoundManager::SetMusicAndSoundAds(bool on) {
    if (!on) {
        // Two notices in a row must not save the muted state as the player's own.
        if (adsMuted_) return;
        adsMuted_ = true;
        // The player's choice must be saved before the mute overwrites both flags. With sound on
        // and music off, the restore turns on sound alone. Both directions go through
        // SetActivating, so the stored settings change too.
        tempSoundBool = soundBool;
        tempMusicBool = musicBool;
        SetActivating(AudioType::Sound, false);
        SetActivating(AudioType::Music, false);
    } else {
        // A restore without a mute has nothing to bring back.
        if (!adsMuted_) return;
        adsMuted_ = false;
        SetActivating(AudioType::Sound, tempSoundBool);
        SetActivating(AudioType::Music, tempMusicBool);
    }
}

void SoundManager::PauseSFX() {
    // Counts the call even when there is no channel to pause.
    ++pauseCalls;
    if (sfxPlayer) sfxPlayer->Pause();
}

void SoundManager::ContinueSFX() {
    ++continueCalls;
    if (sfxPlayer && soundBool && !sfxPlayer->IsPlaying()) sfxPlayer->UnPause();
}

void SoundManager::StopSFX() {
    if (sfxPlayer) sfxPlayer->Stop();
}

void SoundManager::PauseMusic() {
    if (musicPlayer && musicPlayer->IsPlaying()) musicPlayer->Pause();
}

void SoundManager::Pause() {
    if (sfxPlayer) sfxPlayer->Pause();
    PauseMusic();
}

void SoundManager::Continue() {
    // Each channel goes on only if its setting is on, so coming back from the background doesn't
    // bring back what the player switched off.
    if (musicBool && musicPlayer) musicPlayer->UnPause();
    if (soundBool && sfxPlayer) sfxPlayer->UnPause();
}

void SoundManager::StopMusic() {
    // Lowers the music to 0.1 and leaves it running. ContinueMusic raises it to 0.5 again, or
    // resumes it if it was paused.
    if (IsMusicPlaying()) musicPlayer->SetVolume(0.1f);
}

void SoundManager::ContinueMusic() {
    if (!musicBool || !musicPlayer) return;
    if (musicPlayer->IsPlaying()) musicPlayer->SetVolume(0.5f);
    else musicPlayer->UnPause();
}

float SoundManager::ChangeVolumn(float vol) {
    if (!musicPlayer) return 0;
    // The earlier volume is returned so that the caller can put it back later; without a music
    // channel the answer is 0.
    float before = musicPlayer->Volume();
    musicPlayer->SetVolume(vol);
    return before;
}

bool SoundManager::IsMusicPlaying() const { return musicPlayer && musicPlayer->IsPlaying(); }

void SoundManager::Vibrate(float strength, float seconds) {
    if (!vibrateBool) return;
    if (auto* w = CurrentWorld()) w->GetPlatform().Vibrate(strength, seconds);
}
