#pragma once
// Sound output. Clips are named by asset path ("Audio/appleEat.ogg").
// Headless audio records what it was asked, so tests can check the sound.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One channel: a current clip that plays, pauses, resumes and stops; also
// fires other clips once over it.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void SetClip(const std::string& clip) { clip_ = clip; }
    const std::string& Clip() const { return clip_; }
    virtual void SetVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float Volume() const { return volume_; }
    virtual void SetLoop(bool loop) { loop_ = loop; }
    bool Loop() const { return loop_; }
    // Seconds into the clip where Play starts.
    virtual void SetTime(float seconds) { time_ = seconds < 0 ? 0 : seconds; }
    float Time() const { return time_; }

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Fires clip once at volume (scaled by the source's volume); it does not
    // touch the current clip.
    virtual void PlayOneShot(const std::string& clip, float volume = 1) = 0;

protected:
    std::string clip_;
    float volume_ = 1;
    float time_ = 0;
    bool loop_ = false;
};

// A clip file's length in seconds, from its header (WAV) or its last page
// (Ogg Vorbis); nothing for anything else.
std::optional<double> ClipSeconds(const std::string& bytes);

class Audio {
public:
    virtual ~Audio() = default;
    virtual std::unique_ptr<AudioSource> CreateSource() = 0;
    // Whether sound really reaches a device.
    virtual bool Audible() const { return false; }
};

// No device: sources keep their state and every one-shot is recorded.
class HeadlessAudio final : public Audio {
public:
    struct Shot {
        std::string clip;
        float volume;
        bool operator==(const Shot&) const = default;
    };
    std::vector<Shot> shots;  // every one-shot of every source, in order
    std::vector<std::string> played;  // every Play() of a current clip

    class Source final : public AudioSource {
    public:
        explicit Source(HeadlessAudio& owner) : owner_(owner) {}
        void Play() override { playing_ = !clip_.empty(); paused_ = false; if (playing_) owner_.played.push_back(clip_); }
        void Pause() override { if (playing_) paused_ = true; }
        void UnPause() override { paused_ = false; }
        void Stop() override { playing_ = paused_ = false; }
        bool IsPlaying() const override { return playing_ && !paused_; }
        void PlayOneShot(const std::string& clip, float volume = 1) override {
            owner_.shots.push_back({clip, volume * volume_});
        }

    private:
        HeadlessAudio& owner_;
        bool playing_ = false, paused_ = false;
    };
    std::unique_ptr<AudioSource> CreateSource() override { return std::make_unique<Source>(*this); }
};

}  // namespace engine
