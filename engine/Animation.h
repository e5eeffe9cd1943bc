#pragma once
// Animation components the scene's art drives: an animator with named states
// and triggers, a skeletal-animation player with tracks and skins, and a
// simple particle emitter. None draws by itself except particles; their
// states are what game code and tests look at.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace engine {


// States by name; a trigger moves to the state `transitions` names for it (or
// only records itself). Reactions (a tween, switching a panel off at the end
// of a closing animation...) are hooked per state and per trigger.
class Animator : public ComponentT<Animator> {
public:
    std::string defaultState;
    std::map<std::string, std::string> transitions;                 // trigger -> state
    std::map<std::string, std::function<void(Animator&)>> onState;   // entered state
    std::map<std::string, std::function<void(Animator&)>> onTrigger;

    void Play(const std::string& state);
    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger) { pending_.erase(trigger); }
    bool IsTriggerPending(const std::string& trigger) const { return pending_.count(trigger) != 0; }
    const std::string& CurrentState() const { return current_; }
    // "play:<state>" and "trigger:<name>" in order, for tests: the latest
    // kHistoryKept at least, so a long session does not grow it without end.
    static constexpr size_t kHistoryKept = 256;
    std::vector<std::string> history;

    void OnEnable() override;
    void Update(float) override;

private:
    std::string current_;
    std::map<std::string, int> pending_;
};

// A skeletal-animation player: animations on numbered tracks, queued ones
// after the current, a skin. Durations come from `durations` (seconds;
// unknown animations last `defaultDuration`).
class SkeletonAnimation : public ComponentT<SkeletonAnimation> {
public:
    struct Entry {
        std::string animation;
        bool loop = false;
        float delay = 0;
        float time = 0;
        std::function<void()> onComplete;
        // Its duration as last looked up, and the table's version then.
        float knownDuration = 0;
        bool knownInTable = false;
        uint32_t knownVersion = 0;
    };
    // Seconds by animation name. It counts its changes, so what plays looks
    // its duration up again only after one (not by name every frame).
    class Durations {
    public:
        using Table = std::map<std::string, float>;
        Durations() = default;
        Durations(std::initializer_list<Table::value_type> list) : table_(list) {}
        Durations& operator=(std::initializer_list<Table::value_type> list) { return Replace(Table(list)); }
        Durations& operator=(Table table) { return Replace(std::move(table)); }
        void Set(const std::string& animation, float seconds) { table_[animation] = seconds; ++version_; }
        const float* Find(const std::string& animation) const {
            auto it = table_.find(animation);
            return it == table_.end() ? nullptr : &it->second;
        }
        const Table& All() const { return table_; }
        // Never 0, so an entry that never looked is always out of date.
        uint32_t Version() const { return version_; }

    private:
        Durations& Replace(Table table) { table_ = std::move(table); ++version_; return *this; }
        Table table_;
        uint32_t version_ = 1;
    };
    Durations durations;
    float defaultDuration = 1;
    float timeScale = 1;
    std::string skin;
    int maskInteraction = 0;  // 0 none, 1 visible inside, 2 visible outside
    Color color{255, 255, 255, 255};

    // Replaces what the track plays.
    Entry& SetAnimation(int track, const std::string& animation, bool loop);
    // Plays after what is queued on the track (delay seconds after it ends).
    Entry& AddAnimation(int track, const std::string& animation, bool loop, float delay = 0);
    void ClearTrack(int track);
    void ClearTracks();
    void SetSkin(const std::string& name) { skin = name; }
    // The animation playing on the track, empty when none.
    std::string Current(int track) const { return CurrentName(track); }
    // The same without a copy (asked every frame), valid until the track changes.
    const std::string& CurrentName(int track) const;
    float Duration(const std::string& animation) const;

    void Update(float dt) override;

private:
    float DurationOf(Entry& e) const;
    std::map<int, std::vector<Entry>> tracks_;
};

// Particles: emitted from the node's position with random speed and life,
// pulled by gravity, fading out. Drawn as small squares by the back end.
class ParticleSystem : public ComponentT<ParticleSystem> {
public:
    WRIGGLE_COMPONENT_KIND(ParticleSystem, kKindParticleSystem)
    struct Particle {
        Vec2 position, velocity;
        float age = 0, life = 1, size = 0.1f;
    };
    float duration = 1;         // seconds of emission per Play
    bool loop = false;
    float rate = 20;            // particles per second while emitting
    int burst = 0;              // particles at once on Play
    float lifeMin = 0.5f, lifeMax = 1;
    float speedMin = 1, speedMax = 2;
    float sizeMin = 0.08f, sizeMax = 0.16f;
    float gravity = 0;          // world units per second squared, downwards
    Color color{255, 255, 255, 255};
    int sortingOrder = 0;
    bool playOnAwake = false;
    size_t maxParticles = 200;

    void Play();
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool IsPlaying() const { return emitting_; }
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }

    void Awake() override { if (playOnAwake) Play(); }
    void Update(float dt) override;

private:
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float elapsed_ = 0, owed_ = 0;
};

}  // namespace engine
