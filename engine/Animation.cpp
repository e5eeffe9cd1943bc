/*
 * Runs named animator states, queued skeletal animations and particles. Animator's SetTrigger
 * leads to Play, and both call hooks that game code supplies. SkeletonAnimation keeps a queue per
 * track, where only the front entry advances and a negative time means it still waits for its
 * delay. The components put their updates to sleep when idle, so a method that gives one new work
 * must call WakeUpdates, or that work would stand still.
 */
#include "engine/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/World.h"

namespace engine {

void Animator::Play(const std::string& state) {
    current_ = state;
    if (current_.empty()) WakeUpdates();  // its Update plays the default state
    // Trimmed in blocks: at 512 entries the oldest 256 go at once, so most calls move nothing.
    if (history.size() >= 2 * kHistoryKept) history.erase(history.begin(), history.begin() + long(kHistoryKept));
    history.push_back("play:" + state);
    if (auto it = onState.find(state); it != onState.end() && it->second) {
        // The hook runs from a copy, so it may replace or erase its own entry in the map while
        // running.
        auto f = it->second;
        f(*this);
    }
}

void Animator::SetTrigger(const std::string& trigger) {
    if (history.size() >= 2 * kHistoryKept) history.erase(history.begin(), history.begin() + long(kHistoryKept));
    history.push_back("trigger:" + trigger);
    // The hook comes before the transition lookup, so it can still change where this trigger
    // leads.
    if (auto it = onTrigger.find(trigger); it != onTrigger.end() && it->second) {
        auto f = it->second;
        f(*this);
    }
    if (auto it = transitions.find(trigger); it != transitions.end()) {
        pending_.erase(trigger);
        Play(it->second);
    } else {
        ++pending_[trigger];  // kept until a state consumes it or it is reset
    }
}

void Animator::OnEnable() {
    // Each enabling plays the default state anew, including its onState hook.
    if (!defaultState.empty()) Play(defaultState);
}

void Animator::Update(float) {
    if (current_.empty() && !defaultState.empty()) Play(defaultState);
    // Nothing to do once a state plays, until Play("") clears it.
    if (!current_.empty()) SleepUpdates();
}

// The returned reference points into the track's vector; use it at once, as a later change to that
// track can invalidate it.
SkeletonAnimation::Entry& SkeletonAnimation::SetAnimation(int track, const std::string& animation, bool loop) {
    auto& t = tracks_[track];
    if (t.size() == 1) {
        // The usual case (a face changing): the entry is set anew in place.
        Entry& e = t.front();
        e.animation = animation;
        e.loop = loop;
        e.delay = e.time = 0;
        e.onComplete = nullptr;
        e.knownDuration = 0;
        e.knownInTable = false;
        e.knownVersion = 0;
    } else {
        t.clear();
        t.push_back({animation, loop, 0, 0, nullptr, 0, false, 0});
    }
    WakeUpdates();
    return t.back();
}

SkeletonAnimation::Entry& SkeletonAnimation::AddAnimation(int track, const std::string& animation, bool loop,
                                                          float delay) {
    auto& t = tracks_[track];
    t.push_back({animation, loop, std::max(0.f, delay), 0, nullptr, 0, false, 0});
    WakeUpdates();
    return t.back();
}

void SkeletonAnimation::ClearTrack(int track) { tracks_.erase(track); }
void SkeletonAnimation::ClearTracks() { tracks_.clear(); }

const std::string& SkeletonAnimation::CurrentName(int track) const {
    static const std::string none;
    auto it = tracks_.find(track);
    if (it == tracks_.end() || it->second.empty()) return none;
    const Entry& e = it->second.front();
    return e.time >= 0 ? e.animation : none;
}

float SkeletonAnimation::Duration(const std::string& animation) const {
    const float* d = durations.Find(animation);
    return d ? *d : defaultDuration;
}

float SkeletonAnimation::DurationOf(Entry& e) const {
    // Entries start with version 0, which the table never has, so the first call looks the name
    // up.
    if (e.knownVersion != durations.Version()) {
        const float* d = durations.Find(e.animation);
        e.knownInTable = d != nullptr;
        e.knownDuration = d ? *d : 0;
        e.knownVersion = durations.Version();
    }
    // One missing from the table follows defaultDuration as it is now.
    return e.knownInTable ? e.knownDuration : defaultDuration;
}

void SkeletonAnimation::Update(float dt) {
    dt *= timeScale;
    bool playing = false;
    for (auto& [track, queue] : tracks_) {
        // Time left over passes to the next entry. With A at 0.8 of 1 second and B queued with
        // delay 0.5, a step of 1 uses 0.2 on A and 0.5 waiting, and B stands at 0.3.
        float left = dt;
        while (!queue.empty() && left > 0) {
            Entry& e = queue.front();
            if (e.time < 0) {  // still waiting for its delay
                float wait = -e.time;
                if (left < wait) { e.time += left; break; }
                left -= wait;
                e.time = 0;
                continue;
            }
            float d = DurationOf(e);
            if (e.loop && queue.size() == 1) {
                // Mostly one wrap, where the difference is exact (as fmod is).
                float t = e.time + left;
                if (d <= 0) t = 0;
                else if (t >= d) t = t - d < d ? t - d : std::fmod(t, d);
                e.time = t;
                break;
            }
            // A looping entry with something queued ends at the end of its loop.
            float need = d - e.time;
            if (left < need) { e.time += left; break; }
            // need is negative when the duration was shortened below the time already played;
            // without the clamp, left would grow.
            left -= std::max(0.f, need);
            // Copied out because the erase destroys e. The callback then runs with the next entry
            // already in front.
            auto done = e.onComplete;
            queue.erase(queue.begin());
            if (!queue.empty()) queue.front().time = -queue.front().delay;
            if (done) done();  // may set new animations
        }
        playing = playing || !queue.empty();
    }
    // Every track empty: nothing to do until an animation is set.
    if (!playing) SleepUpdates();
}

void ParticleSystem::Play() {
    WakeUpdates();
    emitting_ = true;
    elapsed_ = 0;
    owed_ = 0;
    if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
    // Without a world or a node nothing is emitted, as the random numbers and the origin come from
    // them.
    World* w = OwningWorld() ? OwningWorld() : World::Current();
    if (!w || !nodePtr()) return;
    if (count > 0) WakeUpdates();
    Random& rnd = w->Rand();
    Vec3 origin = node().WorldPosition();
    // At maxParticles the rest of count is dropped, not made up later.
    for (int i = 0; i < count && particles_.size() < maxParticles; ++i) {
        float angle = rnd.Range(0.f, 2 * std::numbers::pi_v<float>);
        float speed = rnd.Range(speedMin, speedMax);
        Particle p;
        p.position = {origin.x, origin.y};
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.life = rnd.Range(lifeMin, lifeMax);
        p.size = rnd.Range(sizeMin, sizeMax);
        particles_.push_back(p);
    }
}

void ParticleSystem::Update(float dt) {
    // Existing particles move before new ones are emitted, so a new one is first seen at the
    // origin.
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!emitting_) {
        // Nothing left to move or emit until the next Play or Emit.
        if (particles_.empty()) SleepUpdates();
        return;
    }
    elapsed_ += dt;
    // The fraction is carried over: at rate 20 and steps of 0.016, owed_ grows by 0.32, reaches
    // 1.28 on the fourth step, emits one and keeps 0.28.
    owed_ += rate * dt;
    int n = int(owed_);
    owed_ -= float(n);
    Emit(n);
    // Only emission ends here; living particles go on until their life is over, and then the
    // updates sleep.
    if (!loop && elapsed_ >= duration) emitting_ = false;
}

}  // namespace engine
