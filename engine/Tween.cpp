#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Node.h"
#include "engine/World.h"

namespace engine {

namespace {
// sin and cos on [-pi/4, pi/4] to float precision by short polynomials (the
// library's calls, and the full series, cost more than the rest of a step).
float SinNear0(float x) {
    const float z = x * x;
    return x + x * z * ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f);
}
float CosNear0(float x) {
    const float z = x * x;
    return 1 - 0.5f * z + z * z * ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f);
}
// sin and cos of a quarter turn times q, q in [0, 1].
float QuarterSin(float q) {
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    return q <= 0.5f ? SinNear0(q * quarter) : CosNear0((1 - q) * quarter);
}
float QuarterCos(float q) {
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    return q <= 0.5f ? CosNear0(q * quarter) : SinNear0((1 - q) * quarter);
}
}  // namespace

float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    // The ends exactly, whatever the curve's rounding: a tween lands on its target.
    if (t == 0 || t == 1) return t;
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
        case Ease::InSine: return 1 - QuarterCos(t);
        case Ease::OutSine: return QuarterSin(t);
        case Ease::InOutSine: {  // (1 - cos(pi t)) / 2 = sin(pi t / 2) squared
            const float s = QuarterSin(t);
            return s * s;
        }
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::OutBounce: {
            constexpr float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
            if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
        case Ease::OutElastic:
            return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * pi / 3)) + 1;
    }
    return t;
}

namespace detail {
struct TweenState {
    // What every frame's step reads comes first, on as few cache lines as may be.
    double elapsed = 0;  // double: a long run of 1/60 s frames must land on its end frame
    float duration = 0;
    float delay = 0;
    int loops = 1;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    bool started = false, completed = false, killed = false, inSequence = false;
    // Sequence parts: start time on the sequence's timeline.
    bool isSequence = false;
    // Set while it loops forever on a hidden node: its time goes on, its
    // value is put on the node when the node is shown again.
    bool parked = false;
    tween::Applier apply;
    const void* target = nullptr;
    // The node it moves, scales or turns, when it was made for one.
    const Node* node = nullptr;
    std::function<tween::Applier()> begin;
    std::function<void()> onComplete;
    std::vector<std::pair<float, std::shared_ptr<TweenState>>> parts;
    float lastAppendStart = 0;
    float end = 0;

    float Total() const {
        float body = isSequence ? end : duration * float(loops < 0 ? 1 : std::max(loops, 1));
        return delay + body;
    }
    bool Live() const { return !completed && !killed; }
};

namespace {
void Finish(TweenState& s) {
    if (s.completed) return;
    s.completed = true;
    if (s.onComplete) {
        auto f = s.onComplete;  // the callback may drop the last handle
        f();
    }
}

// Frame times add up with rounding error; a tween due within this is due.
constexpr double kTimeEpsilon = 1e-6;

// Moves a tween to `time` since it was started (delay included).
void Advance(TweenState& s, double time) {
    if (!s.Live()) return;
    s.elapsed = time;
    if (time + kTimeEpsilon < s.delay) return;
    if (!s.started) {
        s.started = true;
        if (s.begin) s.apply = s.begin();
    }
    double e = std::max(0.0, time - double(s.delay));
    if (s.isSequence) {
        // Index loop: a callback may add parts while we walk them.
        for (size_t i = 0; i < s.parts.size(); ++i) {
            // Parts are only ever added, so the sequence keeps this one alive.
            const float at = s.parts[i].first;
            TweenState& part = *s.parts[i].second;
            if (e + kTimeEpsilon >= at) Advance(part, std::clamp(e - double(at), 0.0, double(part.Total())));
            if (!s.Live()) return;
        }
        if (e + kTimeEpsilon >= s.end) Finish(s);
        return;
    }
    double p;
    const double d = s.duration;
    bool done = false;
    int loop = 0;
    if (s.duration <= 0) {
        p = 1;
        done = true;
        loop = std::max(s.loops, 1) - 1;
    } else if (s.loops < 0) {
        const double q = e / d;  // one division: they are most of a step's cost
        loop = int(q);
        p = q - loop;
    } else {
        int loops = std::max(s.loops, 1);
        if (e + kTimeEpsilon >= d * loops) {
            done = true;
            loop = loops - 1;
            p = 1;
        } else {
            const double q = e / d;
            loop = int(q);
            p = q - loop;
        }
    }
    if (s.loopType == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
    if (s.apply) s.apply(Evaluate(s.ease, float(p)));
    if (done) Finish(s);
}

void KillState(TweenState& s, bool complete) {
    if (!s.Live()) return;
    if (complete && s.loops >= 0) Advance(s, s.Total());
    s.killed = true;
    for (auto& part : s.parts) KillState(*part.second, false);
}

int KillMatching(TweenState& s, const void* target, bool complete) {
    if (!s.Live()) return 0;
    if (s.target == target) {
        KillState(s, complete);
        return 1;
    }
    int n = 0;
    for (auto& part : s.parts) n += KillMatching(*part.second, target, complete);
    return n;
}
}  // namespace
}  // namespace detail

using detail::TweenState;

Tween& Tween::SetEase(Ease ease) { if (state_) state_->ease = ease; return *this; }
Tween& Tween::SetDelay(float seconds) { if (state_) state_->delay = std::max(0.f, seconds); return *this; }
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (state_) { state_->loops = loops == 0 ? 1 : loops; state_->loopType = type; }
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> f) { if (state_) state_->onComplete = std::move(f); return *this; }
Tween& Tween::SetTarget(const void* target) { if (state_) state_->target = target; return *this; }
bool Tween::IsActive() const { return state_ && state_->Live(); }
bool Tween::IsCompleted() const { return state_ && state_->completed; }
void Tween::Kill(bool complete) { if (state_) detail::KillState(*state_, complete); }
float Tween::TotalDuration() const { return state_ ? state_->Total() : 0; }

Sequence& Sequence::Insert(float at, Tween t) {
    if (!state_ || !t.State() || t.State() == state_) return *this;
    auto& part = t.State();
    part->inSequence = true;
    // A part that loops forever would hold the sequence open for ever; play it once.
    if (part->loops < 0) part->loops = 1;
    at = std::max(0.f, at);
    state_->parts.emplace_back(at, part);
    state_->end = std::max(state_->end, at + part->Total());
    return *this;
}
Sequence& Sequence::Append(Tween t) {
    float at = state_ ? state_->end : 0;
    if (state_) state_->lastAppendStart = at;
    return Insert(at, std::move(t));
}
Sequence& Sequence::Join(Tween t) { return Insert(state_ ? state_->lastAppendStart : 0, std::move(t)); }
Sequence& Sequence::AppendInterval(float seconds) {
    if (state_) state_->end += std::max(0.f, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> f) { return InsertCallback(state_ ? state_->end : 0, std::move(f)); }
Sequence& Sequence::InsertCallback(float at, std::function<void()> f) {
    auto s = std::make_shared<TweenState>();
    s->target = state_ ? state_->target : nullptr;
    s->onComplete = std::move(f);
    return Insert(at, Tween(s));
}

TweenRunner::~TweenRunner() = default;

void TweenRunner::Add(std::shared_ptr<TweenState> s) { tweens_.push_back(std::move(s)); }

namespace {
// A pulse that loops forever on a node nobody sees need not be drawn each
// frame: only its time runs on. A tween aimed elsewhere may outlive the node.
bool MayPark(const TweenState& s) {
    return s.node && s.loops < 0 && s.started && !s.isSequence && s.target == s.node && !s.node->ActiveInHierarchy();
}
}  // namespace

void TweenRunner::Step(float dt) {
    stepping_ = true;
    // Tweens added by callbacks this step wait for the next one.
    // Nothing leaves the list while it is stepped, so it keeps each one alive.
    const size_t n = tweens_.size();
    bool ended = false;
    size_t parked = 0;
    for (size_t i = 0; i < n; ++i) {
        TweenState* s = tweens_[i].get();
        if (!s->inSequence && s->Live()) {
            // Parked, it stays so until its node is shown (NodesShown takes it off).
            if ((s->parked && s->loops < 0 && s->target == s->node) || MayPark(*s)) {
                s->elapsed += double(dt);
                s->parked = true;
                ++parked;
            } else {
                s->parked = false;
                detail::Advance(*s, s->elapsed + double(dt));
            }
        }
        ended = ended || s->inSequence || !s->Live();
    }
    parked_ = parked;
    stepping_ = false;
    if (ended || n < tweens_.size()) std::erase_if(tweens_, [](auto& s) { return s->inSequence || !s->Live(); });
}

void TweenRunner::NodesShown() {
    if (parked_ == 0) return;
    size_t still = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenState& s = *tweens_[i];
        if (!s.parked) continue;
        if (!s.Live() || s.target != s.node || !s.node->ActiveInHierarchy()) {
            still += s.Live();
            continue;
        }
        s.parked = false;
        detail::Advance(s, s.elapsed);
    }
    parked_ = still;
}

int TweenRunner::KillTarget(const void* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i]->inSequence) continue;
        if (!complete) {
            // Nothing runs when a tween is killed without completing.
            n += detail::KillMatching(*tweens_[i], target, false);
            continue;
        }
        auto s = tweens_[i];  // its callbacks may change the list
        n += detail::KillMatching(*s, target, complete);
    }
    if (!stepping_) std::erase_if(tweens_, [](auto& s) { return s->inSequence || !s->Live(); });
    return n;
}

void TweenRunner::KillAll() {
    for (auto& s : tweens_) detail::KillState(*s, false);
    if (!stepping_) tweens_.clear();
}

size_t TweenRunner::Count() const {
    return size_t(std::count_if(tweens_.begin(), tweens_.end(), [](auto& s) { return !s->inSequence && s->Live(); }));
}

namespace tween {
Tween Custom(const void* target, float duration, std::function<Applier()> begin) {
    auto s = std::make_shared<TweenState>();
    s->target = target;
    s->duration = std::max(0.f, duration);
    s->begin = std::move(begin);
    if (World* w = World::Current()) w->Tweens().Add(s);
    return Tween(s);
}

namespace {
Tween OnNode(const Node& node, Tween t) {
    if (t.State()) t.State()->node = &node;
    return t;
}
}  // namespace

Tween Move(Node& node, Vec3 to, float duration) {
    return OnNode(node, Custom(&node, duration, [&node, to]() -> Applier {
        Vec3 from = node.WorldPosition();
        return [&node, from, to](float t) { node.SetWorldPosition(Vec3::Lerp(from, to, t)); };
    }));
}
Tween MoveLocal(Node& node, Vec3 to, float duration) {
    return OnNode(node, Custom(&node, duration, [&node, to]() -> Applier {
        Vec3 from = node.transform.localPosition;
        return [&node, from, to](float t) { node.transform.localPosition = Vec3::Lerp(from, to, t); };
    }));
}
Tween Scale(Node& node, Vec3 to, float duration) {
    return OnNode(node, Custom(&node, duration, [&node, to]() -> Applier {
        Vec3 from = node.transform.localScale;
        return [&node, from, to](float t) { node.transform.localScale = Vec3::Lerp(from, to, t); };
    }));
}
Tween Rotate(Node& node, float to, float duration) {
    return OnNode(node, Custom(&node, duration, [&node, to]() -> Applier {
        float from = node.transform.localEulerAngles.z;
        return [&node, from, to](float t) { node.transform.localEulerAngles.z = from + (to - from) * t; };
    }));
}
Tween Value(float from, float to, float duration, std::function<void(float)> set, const void* target) {
    return Custom(target, duration, [from, to, set = std::move(set)]() -> Applier {
        return [from, to, set](float t) { if (set) set(from + (to - from) * t); };
    });
}
Tween Delay(float seconds, std::function<void()> f, const void* target) {
    Tween t = Custom(target, seconds, nullptr);
    t.SetEase(Ease::Linear).OnComplete(std::move(f));
    return t;
}
Sequence NewSequence(const void* target) {
    auto s = std::make_shared<TweenState>();
    s->target = target;
    s->isSequence = true;
    s->ease = Ease::Linear;
    if (World* w = World::Current()) w->Tweens().Add(s);
    return Sequence(s);
}
int Kill(const void* target, bool complete) {
    World* w = World::Current();
    return w ? w->Tweens().KillTarget(target, complete) : 0;
}
}  // namespace tween

}  // namespace engine
