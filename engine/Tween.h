#pragma once
// Tweens: move, scale, rotate, fade or any value over a time with an ease
// curve; sequences; delays; completion callbacks; kill by target. The World
// steps them every frame, after the components' Update and before routines.
//
//     tween::MoveLocal(arrow, {3, 4, 0}, 0.15f).SetEase(Ease::OutQuad).OnComplete([] { ... });
//     auto s = tween::NewSequence(&apple);
//     s.Append(tween::Scale(apple, {0.5f, 0.5f, 0.5f}, 0.15f)).AppendCallback([&] { apple.SetActive(false); });
//
// Start values are read when a tween starts (after its delay, or when its
// place in a sequence comes), so a move appended after another starts where
// the first one ended. Destroying a node or component kills its tweens.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Node;

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    OutBounce, OutElastic,
};
// The eased value of t in [0, 1]; 0 maps to 0 and 1 to 1 for every curve.
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenState;
}

// A handle to a tween; copies share it. A default handle is inert.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // loops < 0 repeats forever (such a tween never completes by itself).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> f);
    Tween& SetTarget(const void* target);

    bool IsActive() const;     // neither completed nor killed
    bool IsCompleted() const;
    // Stops it; with complete = true it first jumps to its end and runs its callback.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    // Delay plus all loops (forever counts as one).
    float TotalDuration() const;

    const std::shared_ptr<detail::TweenState>& State() const { return state_; }

protected:
    std::shared_ptr<detail::TweenState> state_;
};

// Tweens laid on one timeline. A tween added to a sequence is driven by it.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::TweenState> s) : Tween(std::move(s)) {}
    Sequence& Append(Tween t);                    // after everything so far
    Sequence& Join(Tween t);                      // with the last appended one
    Sequence& Insert(float atSeconds, Tween t);   // at a fixed time
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> f);
    Sequence& InsertCallback(float atSeconds, std::function<void()> f);
};

// The World's set of running tweens.
class TweenRunner {
public:
    TweenRunner() = default;
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    void Step(float dt);
    // Kills every tween (and sequence part) aimed at target; returns how many.
    int KillTarget(const void* target, bool complete = false);
    void KillAll();
    size_t Count() const;  // running top-level tweens and sequences

    void Add(std::shared_ptr<detail::TweenState> s);
    // Nodes were shown: the looping tweens that waited on them put their value there now.
    void NodesShown();

private:
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
    size_t parked_ = 0;  // looping on hidden nodes, as of the last step
    bool stepping_ = false;
};

namespace tween {
// `begin` runs when the tween starts and returns the function that applies an
// eased progress (0 at the start, 1 at the end).
using Applier = std::function<void(float)>;
Tween Custom(const void* target, float duration, std::function<Applier()> begin);

Tween Move(Node& node, Vec3 worldTo, float duration);
Tween MoveLocal(Node& node, Vec3 localTo, float duration);
Tween Scale(Node& node, Vec3 localScaleTo, float duration);
Tween Rotate(Node& node, float zDegreesTo, float duration);
// Anything with a `Color color` field: SpriteRenderer, Image, Label.
template <class T>
Tween Fade(T& drawable, float alphaTo, float duration) {
    return Custom(&drawable, duration, [&drawable, alphaTo]() -> Applier {
        float from = drawable.color.a / 255.f;
        return [&drawable, from, alphaTo](float t) {
            drawable.color.a = uint8_t(std::lround(Clamp01(from + (alphaTo - from) * t) * 255.f));
        };
    });
}
template <class T>
Tween ColorTo(T& drawable, Color to, float duration) {
    return Custom(&drawable, duration, [&drawable, to]() -> Applier {
        Color from = drawable.color;
        return [&drawable, from, to](float t) {
            auto mix = [t](uint8_t a, uint8_t b) {
                return uint8_t(std::lround(std::clamp(a + (float(b) - a) * t, 0.f, 255.f)));
            };
            drawable.color = {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
        };
    });
}
Tween Value(float from, float to, float duration, std::function<void(float)> set, const void* target = nullptr);
// Runs f after the given time.
Tween Delay(float seconds, std::function<void()> f, const void* target = nullptr);
Sequence NewSequence(const void* target = nullptr);
// Kills the live world's tweens aimed at target.
int Kill(const void* target, bool complete = false);
}  // namespace tween

}  // namespace engine
