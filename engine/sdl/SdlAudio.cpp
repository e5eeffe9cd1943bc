/*
 * Plays the game's sounds through SDL_mixer. A source owns one of 8 channels for its own clip,
 * while one-shots from all sources share 24 more. A looping Ogg clip goes to the mixer's single
 * music stream if no other source holds it; otherwise it is decoded whole and looped on the
 * source's channel. SdlAudio loads clips on first use and keeps them until it ends, and sources
 * call back into it even while being destroyed, so it must outlive them. If the device cannot be
 * opened, calls do nothing and the game runs silent.
 */
#include "engine/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <vector>

#include "engine/Log.h"

namespace engine::sdl {
namespace {
constexpr int kSourceChannels = 8;   // channels 0..7: sources' own clips
constexpr int kOneShotChannels = 24; // channels 8..31: one-shots
constexpr int kOneShotGroup = 1;
constexpr int kMusicFadeInMs = 40; // music and looped clips start from silence, without a click

// Scales 0..1 to the mixer's 0..128, rounded to nearest: 0.7 gives 89.6 + 0.5, cut to 90.
int MixVolume(float v) { return int(v * MIX_MAX_VOLUME + 0.5f); }

class SdlSource final : public AudioSource {
public:
    // channel_ is -1 when no channel is free or the device is not open; Play then does nothing,
    // though one-shots need no channel of the source's own.
    explicit SdlSource(SdlAudio& audio) : audio_(audio), channel_(audio.ReserveChannel()) {}
    ~SdlSource() override {
        // Must come before ReleaseMusic, as Streaming() asks who owns the stream. One-shots still
        // sounding are left to finish; their chunks belong to SdlAudio.
        if (Streaming()) Mix_HaltMusic();
        audio_.ReleaseMusic(this);
        if (channel_ >= 0) {
            Mix_HaltChannel(channel_);
            audio_.ReleaseChannel(channel_);
        }
    }
    void SetVolume(float v) override {
        AudioSource::SetVolume(v);
        if (streaming_) Mix_VolumeMusic(MixVolume(volume_));
        else if (channel_ >= 0) Mix_Volume(channel_, MixVolume(volume_));
    }
    void SetClip(const std::string& clip) override {
        // Setting the same clip again leaves it playing; a different one stops the source and its
        // one-shots.
        if (clip != clip_) Stop();
        AudioSource::SetClip(clip);
    }
    void Play() override {
        if (channel_ < 0 || clip_.empty()) return;
        // Music (a looping Ogg clip) streams: nothing is decoded before it starts.
        if (loop_ && IsOgg(clip_) && audio_.ClaimMusic(this)) {
            if (Mix_Music* music = audio_.Music(clip_)) {
                // The source may still be sounding as a chunk from an earlier Play; without this
                // both would be heard.
                Mix_HaltChannel(channel_);
                playing_ = nullptr;
                Mix_VolumeMusic(MixVolume(volume_));
                // A few milliseconds of fade-in: a stream cut in mid-wave clicks.
                const int started = time_ > 0 ? Mix_FadeInMusicPos(music, -1, kMusicFadeInMs, time_)
                                              : Mix_FadeInMusic(music, -1, kMusicFadeInMs);
                if (started == 0) {
                    streaming_ = music;
                    return;
                }
            }
            audio_.ReleaseMusic(this);
        }
        Mix_Chunk* chunk = audio_.Chunk(clip_);
        if (!chunk) return;
        Mix_Volume(channel_, MixVolume(volume_));
        if (loop_) Mix_FadeInChannel(channel_, chunk, -1, kMusicFadeInMs);
        else Mix_PlayChannel(channel_, chunk, 0);
        playing_ = chunk;
    }
    // Pausing a source pauses what it fired too: a paused game keeps no effect running.
    void Pause() override {
        if (Streaming()) Mix_PauseMusic();
        if (channel_ >= 0) Mix_Pause(channel_);
        // Mix_Playing stays true for a paused channel, so ForShots keeps these shots and UnPause
        // can find them again.
        ForShots([](int ch) { Mix_Pause(ch); });
    }
    void UnPause() override {
        if (Streaming()) Mix_ResumeMusic();
        if (channel_ >= 0) Mix_Resume(channel_);
        ForShots([](int ch) { Mix_Resume(ch); });
    }
    void Stop() override {
        // Halts while the stream is still owned: after ReleaseMusic, Streaming() is false and the
        // music would play on.
        if (Streaming()) Mix_HaltMusic();
        if (streaming_) audio_.ReleaseMusic(this);
        streaming_ = nullptr;
        if (channel_ >= 0) Mix_HaltChannel(channel_);
        playing_ = nullptr;
        ForShots([](int ch) { Mix_HaltChannel(ch); });
        // ForShots keeps what it has just halted, as it tests a channel before calling f, so the
        // list is emptied by hand.
        shots_.clear();
    }
    bool IsPlaying() const override {
        if (streaming_) return Streaming() && Mix_PlayingMusic() && !Mix_PausedMusic();
        // Mix_GetChunk can still return a chunk that has ended, so Mix_Playing is needed as well.
        // One-shots do not count as playing.
        return channel_ >= 0 && playing_ && Mix_Playing(channel_) && !Mix_Paused(channel_) &&
               Mix_GetChunk(channel_) == playing_;
    }
    void PlayOneShot(const std::string& clip, float volume) override {
        Mix_Chunk* chunk = audio_.Chunk(clip);
        int ch = chunk ? audio_.OneShotChannel() : -1;
        if (ch < 0) return;
        // The shot's share of the source's volume, fixed at its start: 0.5 on a source at 0.8
        // gives 0.4, or 51 of 128. It is set for each shot because the channel keeps the volume of
        // its last user.
        Mix_Volume(ch, MixVolume(std::clamp(volume, 0.f, 1.f) * volume_));
        int played = Mix_PlayChannel(ch, chunk, 0);
        if (played < 0) return;
        // Run after the new shot has started, so it also drops an older shot whose channel was
        // just taken over by a different clip.
        ForShots([](int) {});  // forget the ones that ended
        shots_.push_back({played, chunk});
    }

private:
    // Calls f on each channel still playing a one-shot of this source.
    template <class F>
    void ForShots(F f) {
        // A channel number alone does not identify a shot, since OneShotChannel may have handed it
        // on; the chunk has to match too.
        std::vector<Shot> live;
        for (auto& s : shots_)
            if (Mix_Playing(s.channel) && Mix_GetChunk(s.channel) == s.chunk) {
                f(s.channel);
                live.push_back(s);
            }
        shots_.swap(live);
    }
    struct Shot {
        int channel;
        Mix_Chunk* chunk;
    };
    static bool IsOgg(const std::string& clip) {
        // Case matters, and a bare ".ogg" does not count: "theme.ogg" streams, "theme.OGG" does
        // not.
        return clip.size() > 4 && clip.compare(clip.size() - 4, 4, ".ogg") == 0;
    }
    // The music calls act on the mixer's one stream, so ownership is checked to avoid touching
    // another source's music.
    bool Streaming() const { return streaming_ && audio_.OwnsMusic(this); }
    SdlAudio& audio_;
    int channel_;
    Mix_Chunk* playing_ = nullptr;
    Mix_Music* streaming_ = nullptr;
    std::vector<Shot> shots_;
};
// The first sound of the mix rises from silence, sample by sample: whatever
// starts with the device (the theme, a click of the first screen) cannot
// jump from nothing to full loudness. Runs on the audio thread; only it
// touches the counter.
constexpr int kStartRampFrames = 44100 / 20;  // 50 ms
int startFramesMixed = 0;
void RampIn(int, void* stream, int len, void*) {
    if (startFramesMixed >= kStartRampFrames) return;
    auto* s = static_cast<Sint16*>(stream);
    // A frame is a left and a right sample, 4 bytes in all: a 4096-byte buffer holds 1024 frames.
    const int frames = len / int(2 * sizeof(Sint16));
    int f = 0;
    // The ramp begins with the first sound, not with the silence before it.
    if (startFramesMixed == 0)
        while (f < frames && s[2 * f] == 0 && s[2 * f + 1] == 0) ++f;
    // The counter carries the ramp across calls: with 1024-frame buffers, 2205 frames take 1024,
    // 1024 and 157. Frame 441 gets a gain of 0.2.
    for (; f < frames && startFramesMixed < kStartRampFrames; ++f, ++startFramesMixed) {
        const float gain = float(startFramesMixed) / float(kStartRampFrames);
        s[2 * f] = Sint16(float(s[2 * f]) * gain);
        s[2 * f + 1] = Sint16(float(s[2 * f + 1]) * gain);
    }
}

// A lossy clip's first sample sits a hair off zero, which clicks in silence:
// the first millisecond rises from it (a sharp attack stays sharp).
void FadeInStart(Mix_Chunk& chunk) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The mixer converts a clip to the device's format as it loads, so the device's spec describes
    // the chunk's samples too.
    if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels < 1) return;
    auto* s = reinterpret_cast<Sint16*>(chunk.abuf);
    const int frames = int(chunk.alen / (sizeof(Sint16) * size_t(channels)));
    // At 44100 Hz this is 44 frames, with frame 22 at half gain. A shorter clip ramps over its
    // whole length, and an empty one skips the loop, so nothing is divided by zero.
    const int ramp = std::min(frames, rate / 1000);
    for (int f = 0; f < ramp; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = Sint16(float(s[f * channels + c]) * float(f) / float(ramp));
}
}  // namespace

SdlAudio::SdlAudio(const Assets& assets) : assets_(assets) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogError(std::string("AUDIO UNAVAILABLE: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogError(std::string("AUDIO UNAVAILABLE: ") + Mix_GetError());
        // Balances the SDL_InitSubSystem above; the destructor will not do it, since it returns
        // early while open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Reset before the effect is registered, while no callback can be using it, so a device opened
    // later gets its ramp as well.
    startFramesMixed = 0;
    // The device may differ from what was asked for, and RampIn reads its buffer as 16-bit stereo.
    if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_S16SYS && channels == 2)
        Mix_RegisterEffect(MIX_CHANNEL_POST, RampIn, nullptr, nullptr);
    Mix_AllocateChannels(kSourceChannels + kOneShotChannels);
    Mix_ReserveChannels(kSourceChannels);
    // The last channel is inclusive: 8 to 31. OneShotChannel searches this group and so never
    // returns a source's channel.
    Mix_GroupChannels(kSourceChannels, kSourceChannels + kOneShotChannels - 1, kOneShotGroup);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    // Playback stops before clips are freed, and clips are freed before the mixer closes. The
    // music goes here, in the body, because it reads from musicBytes_, which is destroyed only
    // afterwards.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, music] : music_)
        if (music) Mix_FreeMusic(music);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioSource> SdlAudio::CreateSource() { return std::make_unique<SdlSource>(*this); }

Mix_Chunk* SdlAudio::Chunk(const std::string& clip) {
    if (!open_) return nullptr;
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (auto bytes = assets_.LoadText(clip)) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
        // Decodes the whole clip into the chunk's own memory, so bytes may go at the end of the
        // block; the 1 makes the mixer close rw.
        chunk = Mix_LoadWAV_RW(rw, 1);
        if (!chunk) LogError("AUDIO CLIP UNREADABLE " + clip + ": " + Mix_GetError());
        else FadeInStart(*chunk);
    }
    chunks_[clip] = chunk;  // a missing clip is reported once
    return chunk;
}

Mix_Music* SdlAudio::Music(const std::string& clip) {
    if (!open_) return nullptr;
    auto it = music_.find(clip);
    if (it != music_.end()) return it->second;
    Mix_Music* music = nullptr;
    if (auto bytes = assets_.LoadText(clip)) {
        // Streamed music reads from these bytes as it plays, so they are kept as long as the music
        // is.
        const std::string& kept = musicBytes_[clip] = std::move(*bytes);
        music = Mix_LoadMUS_RW(SDL_RWFromConstMem(kept.data(), int(kept.size())), 1);
        if (!music) {
            LogError("AUDIO CLIP UNREADABLE " + clip + ": " + Mix_GetError());
            musicBytes_.erase(clip);
        }
    }
    // A failure is stored as null too, so the clip is not loaded again and Play falls back to
    // Chunk.
    music_[clip] = music;
    return music;
}

bool SdlAudio::ClaimMusic(const void* owner) {
    // The current owner may claim again, which lets a source restart its music; others are refused
    // until it is released.
    if (musicOwner_ && musicOwner_ != owner) return false;
    musicOwner_ = owner;
    return true;
}

void SdlAudio::ReleaseMusic(const void* owner) {
    // Does nothing for a source that is not the owner, so callers need not check first.
    if (musicOwner_ == owner) musicOwner_ = nullptr;
}

int SdlAudio::ReserveChannel() {
    if (!open_) return -1;
    // Takes the lowest free channel; a ninth source alive at once gets -1.
    for (int ch = 0; ch < kSourceChannels; ++ch)
        if (!ownedChannels_[ch]) { ownedChannels_[ch] = true; return ch; }
    LogError("AUDIO: NO CHANNEL LEFT FOR A NEW SOURCE");
    return -1;
}

// The channel must be one that ReserveChannel gave out, never its -1, which would index outside
// the array.
void SdlAudio::ReleaseChannel(int channel) { ownedChannels_[channel] = false; }

int SdlAudio::OneShotChannel() {
    int ch = Mix_GroupAvailable(kOneShotGroup);
    // With all 24 busy, the longest-running shot gives way: playing on its channel cuts it off.
    if (ch < 0) ch = Mix_GroupOldest(kOneShotGroup);
    return ch;
}

}  // namespace engine::sdl
