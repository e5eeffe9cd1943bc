#pragma once
// The game's sound: an effects channel where short sounds overlap freely, a
// music channel with one looping track whose volume follows the screens, and
// the three sound settings (mirrored from the preference store).
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundCatalog.h"
#include "audio/Sfx.h"
#include "engine/Audio.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Routine.h"

class SoundManager : public engine::ComponentT<SoundManager> {
public:
    static SoundManager* Instance;

    // Shared: a copied manager (the engine clones components) plays through the same channels.
    std::shared_ptr<engine::AudioSource> sfxPlayer;
    std::shared_ptr<engine::AudioSource> musicPlayer;
    SoundCatalog soundCatalog;  // read from the assets when the manager is made
    engine::Random random{0x50D5};  // variant choice; its own, so sounds never shift the game's draws

    bool soundBool = true, musicBool = true, vibrateBool = true;
    bool tempSoundBool = false, tempMusicBool = false;
    float timerCoinSingle = 0;
    bool isChanging = false;
    engine::RoutineHandle fadeIE;

    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    ~SoundManager() override;

    void PlaySFX(SFX name, float vol = 1, float time = 0);
    void PlaySFX(const std::string& clip, float vol = 1, float time = 0);
    void ClickSFX() { PlaySFX(SFX::clickSFX, 1, 0); }
    void PlayMusic(SFX name, float vol);
    void PlayMusic(const std::string& clip, float vol);
    void ChangeMusic(SFX name, float vol, bool noFade, bool useTime);
    void FadeMusicVolume(float vol, float time);

    bool IsActivating(AudioType type) const;
    void SetActivating(AudioType type, bool active);
    // The advertising layer mutes both channels while an advertisement shows
    // and restores them afterwards. A second mute before the restore is
    // ignored, so the restore brings back what the player had.
    void SetMusicAndSoundAds(bool on);
    void FetchData();

    void PauseSFX();
    void ContinueSFX();
    void StopSFX();
    void PauseMusic();
    void Pause();
    void Continue();
    void StopMusic();
    void ContinueMusic();
    float ChangeVolumn(float vol);
    bool IsMusicPlaying() const;

    // A short rumble where the device can (death, win, blast), when vibration is on.
    void Vibrate(float strength, float seconds);

    // What was asked, for the trace and tests: every request by name (before
    // the settings and the rate limit), every music fade, every pause and continue.
    struct Request {
        SFX sfx;
        float volume;
        float delay;
    };
    std::vector<Request> requested;
    struct Fade {
        float volume;
        float time;
    };
    std::vector<Fade> musicFades;
    int pauseCalls = 0;
    int continueCalls = 0;

private:
    engine::Routine PlayLater(std::string clip, float vol, float time);
    engine::Routine FadeChangeMusic(std::string clip, float vol);
    engine::Routine FadeIE(float vol, float time);
    int Stored(const char* key) const;
    bool adsMuted_ = false;
};
