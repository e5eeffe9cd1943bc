/*
 * Simulates a rewarded advertisement with a timed routine. Show stores the callback, whose
 * presence marks the advertisement as showing, and either the countdown or Close ends it through
 * Finish.
 */
#include "services/ads/RewardedAds.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/PrefInfo.h"

SimulatedRewardedAds::~SimulatedRewardedAds() {
    if (auto* runner = engine::RoutineRunner::Current()) runner->StopAll(this);
}

bool SimulatedRewardedAds::Enabled() { return PrefInfo::ReadInt(SETTING_KEY, 1) != 0; }

void SimulatedRewardedAds::Show(const std::string& placement, Callback callback) {
    if (!Enabled() || IsShowing()) {
        engine::Log("ADS: REWARDED NOT AVAILABLE " + placement);
        if (callback) callback(false);
        return;
    }
    engine::Log("ADS: REWARDED SHOW " + placement);
    placement_ = placement;
    callback_ = std::move(callback);
    auto* world = engine::World::Current();
    auto* runner = engine::RoutineRunner::Current();
    // With no clock or routine runner there is nothing to wait on, so the reward is given at once.
    if (!world || !runner) { Finish(true); return; }
    endsAt_ = world->Time() + seconds_;
    countdown_ = runner->Start(this, CountdownIE());
}

engine::Routine SimulatedRewardedAds::CountdownIE() {
    co_await engine::WaitForSeconds(seconds_);
    // Dropped before Finish, because the callback may start another advertisement whose new handle
    // would otherwise be wiped.
    countdown_ = {};
    Finish(true);
}

void SimulatedRewardedAds::Close() {
    if (!IsShowing()) return;
    // The countdown is stopped before the answer, so it cannot run out later and end a newer
    // advertisement.
    if (auto* runner = engine::RoutineRunner::Current(); runner && countdown_) runner->Stop(countdown_);
    countdown_ = {};
    engine::Log("ADS: REWARDED CLOSED EARLY " + placement_);
    Finish(false);
}

double SimulatedRewardedAds::SecondsLeft() const {
    auto* world = engine::World::Current();
    if (!IsShowing() || !world) return 0;
    const double left = endsAt_ - world->Time();
    return left > 0 ? left : 0;
}

void SimulatedRewardedAds::Finish(bool rewarded) {
    // Emptied before the call, so IsShowing is already false inside the callback and a new Show is
    // accepted.
    auto cb = std::move(callback_);
    callback_ = nullptr;
    if (cb) cb(rewarded);
}
