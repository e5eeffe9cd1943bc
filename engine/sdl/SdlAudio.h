#pragma once
// SDL2_mixer sound: each source owns one mixer channel for its current clip;
// one-shots take a free channel from a shared group. Used by the back end only.
#include <map>
#include <memory>
#include <string>

#include "engine/Assets.h"
#include "engine/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::sdl {

class SdlAudio final : public Audio {
public:
    // Opens the device; Open() false (and silence) when there is none.
    explicit SdlAudio(const Assets& assets);
    ~SdlAudio() override;
    bool Open() const { return open_; }
    bool Audible() const override { return open_; }
    std::unique_ptr<AudioSource> CreateSource() override;

    Mix_Chunk* Chunk(const std::string& clip);  // cached; null when missing
    int ReserveChannel();                       // -1 when none is left
    void ReleaseChannel(int channel);
    int OneShotChannel();                       // a free (or the oldest) one-shot channel
    // The mixer's one music stream: a looping source's long clip is decoded
    // as it plays instead of whole before it starts. Null when the clip is
    // not streamable or another source holds the stream.
    Mix_Music* Music(const std::string& clip);
    bool ClaimMusic(const void* owner);
    void ReleaseMusic(const void* owner);
    bool OwnsMusic(const void* owner) const { return musicOwner_ == owner; }

private:
    const Assets& assets_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, bool> ownedChannels_;
    std::map<std::string, std::string> musicBytes_;  // read by the stream as it plays
    std::map<std::string, Mix_Music*> music_;
    const void* musicOwner_ = nullptr;
};

}  // namespace engine::sdl
