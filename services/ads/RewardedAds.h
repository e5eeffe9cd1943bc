#pragma once
// Rewarded advertisements behind one interface, so a mediation SDK can stand
// behind it on phones. The callback is called exactly once per request: true
// when the reward was earned, false otherwise.
#include <functional>
#include <string>
#include <vector>

#include "engine/Routine.h"

class RewardedAds {
public:
    using Callback = std::function<void(bool rewarded)>;
    virtual ~RewardedAds() = default;
    virtual void Show(const std::string& placement, Callback callback) = 0;
    virtual bool IsShowing() const = 0;
    // The player closes the advertisement before it is over.
    virtual void Close() = 0;
};

// Desktop and web: no advertising network. A short countdown stands in for the
// advertisement; it rewards when it runs out and not when closed early. The
// setting "REWARDED_ADS" = 0 turns them off: every request reports no reward.
class SimulatedRewardedAds final : public RewardedAds {
public:
    static constexpr const char* SETTING_KEY = "REWARDED_ADS";
    explicit SimulatedRewardedAds(double seconds = 5.0) : seconds_(seconds) {}
    ~SimulatedRewardedAds() override;
    void Show(const std::string& placement, Callback callback) override;
    bool IsShowing() const override { return bool(callback_); }
    void Close() override;
    // For the countdown panel.
    double SecondsLeft() const;
    const std::string& Placement() const { return placement_; }
    static bool Enabled();

private:
    engine::Routine CountdownIE();
    void Finish(bool rewarded);
    double seconds_;
    double endsAt_ = 0;
    std::string placement_;
    Callback callback_;
    engine::RoutineHandle countdown_;
};

// Tests: every request waits until the test completes or declines it.
class FakeRewardedAds final : public RewardedAds {
public:
    void Show(const std::string& placement, Callback callback) override {
        placements.push_back(placement);
        pending_.push_back(std::move(callback));
    }
    bool IsShowing() const override { return !pending_.empty(); }
    void Close() override { Decline(); }
    void Complete() { Answer(true); }
    void Decline() { Answer(false); }
    std::vector<std::string> placements;

private:
    void Answer(bool rewarded) {
        if (pending_.empty()) return;
        auto cb = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (cb) cb(rewarded);
    }
    std::vector<Callback> pending_;
};
