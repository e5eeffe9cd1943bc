/*
 * These tests step a World by frames of 1/60 s and check what the Animator, SkeletonAnimation and
 * ParticleSystem components have done by then. Triggers act at once, while skeleton tracks and
 * particles move on with the frames. The frame counts are worked out from the durations set in
 * each test, so changing one means changing the other. The last test checks that idle components
 * stop being updated and wake when used again.
 */
#include <gtest/gtest.h>

#include "engine/Animation.h"
#include "engine/World.h"

using namespace engine;

TEST(Animator, TriggersMoveToTheirStateRunHooksAndOtherwiseStayPending) {
    World w;
    auto& a = w.Root().AddChild("Panel").AddComponent<Animator>();
    a.defaultState = "idle";
    a.transitions["in"] = "in";
    int closed = 0;
    a.onTrigger["Close"] = [&](Animator&) { ++closed; };
    // The default state was set after the component was added, so the node is switched off and on
    // to enter it.
    a.node().SetActive(false);
    a.node().SetActive(true);  // shown again: back to the default state
    EXPECT_EQ(a.CurrentState(), "idle");
    a.SetTrigger("in");
    EXPECT_EQ(a.CurrentState(), "in");
    EXPECT_FALSE(a.IsTriggerPending("in"));
    // "Close" has a hook but no transition. The hook runs, yet the trigger stays set until
    // ResetTrigger, whereas "in" was used up by moving to its state.
    a.SetTrigger("Close");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(a.IsTriggerPending("Close"));
    a.ResetTrigger("Close");
    EXPECT_FALSE(a.IsTriggerPending("Close"));
    EXPECT_EQ(a.history, (std::vector<std::string>{"play:idle", "trigger:in", "play:in", "trigger:Close"}));
}

TEST(SkeletonAnimation, QueuedAnimationsFollowAfterTheCurrentOneAndItsDelay) {
    World w;  // 1/60 s frames
    auto& s = w.Root().AddChild("Head").AddComponent<SkeletonAnimation>();
    s.durations = {{"eat", 0.5f}, {"idle", 1.f}, {"blink", 0.25f}};
    std::vector<std::string> done;
    // SetAnimation returns the new track entry by reference, which is how the callback is attached
    // before any frame runs.
    s.SetAnimation(0, "eat", false).onComplete = [&] { done.push_back("eat"); };
    s.AddAnimation(0, "idle", true, 0.25f);
    s.SetAnimation(1, "blink", false);
    // 20 frames are a third of a second: "eat" still has time left, while the 0.25 s "blink" on
    // track 1 is over and leaves that track empty.
    w.StepFrames(20);
    EXPECT_EQ(s.Current(0), "eat");
    EXPECT_EQ(s.Current(1), "");
    w.StepFrames(10);  // 0.5 s
    EXPECT_EQ(done, std::vector<std::string>{"eat"});
    EXPECT_EQ(s.Current(0), "") << "waiting for the delay";
    // The delay of 0.25 s is 15 frames, counted from the end of "eat", so one frame more is enough
    // for "idle" to begin.
    w.StepFrames(16);
    EXPECT_EQ(s.Current(0), "idle");
    w.StepFrames(600);
    EXPECT_EQ(s.Current(0), "idle") << "a looping animation with nothing after it plays on";
    s.ClearTracks();
    EXPECT_EQ(s.Current(0), "");
}

// The whole scenario runs twice in new worlds with the same seed, and the position of the first
// particle must match exactly.
TEST(ParticleSystem, BurstAndRateEmitDeterministicallyAndParticlesDie) {
    auto run = [] {
        World w;
        w.Rand().Seed(7);
        auto& p = w.Root().AddChild("Boom").AddComponent<ParticleSystem>();
        p.burst = 10;
        p.rate = 60;
        p.duration = 0.5f;
        // With equal bounds every particle lives exactly 1 s, so none of the burst has died when
        // they are counted at 0.5 s.
        p.lifeMin = p.lifeMax = 1;
        p.Play();
        EXPECT_EQ(p.Particles().size(), 10u);
        w.StepFrames(30);
        EXPECT_FALSE(p.IsPlaying());
        // The burst of 10 plus 60 per second for half a second gives 40; one more or less is
        // allowed for rounding at the last frame.
        EXPECT_NEAR(double(p.Particles().size()), 40, 1);
        Vec2 first = p.Particles().front().position;
        w.StepFrames(65);  // the last ones were born at 0.5 s and live 1 s
        EXPECT_FALSE(p.IsAlive());
        return first;
    };
    EXPECT_EQ(run(), run());
}

// Idle particles and finished skeleton tracks leave the frame loop, and come
// back the moment they are given something to do.
TEST(SleepingUpdates, IdleAnimationsWakeWhenPlayedAgain) {
    engine::World w;
    auto& node = w.Root().AddChild("p");
    auto& ps = node.AddComponent<engine::ParticleSystem>();
    auto& sk = node.AddComponent<engine::SkeletonAnimation>();
    ps.burst = 3;
    ps.lifeMin = ps.lifeMax = 0.1f;
    ps.duration = 0.05f;
    sk.durations = {{"eat", 0.1f}};
    // Nothing has been played yet, so both components must have gone to sleep by themselves.
    w.StepFrames(30);
    EXPECT_TRUE(ps.UpdatesAsleep());
    EXPECT_TRUE(sk.UpdatesAsleep());
    ps.Play();
    sk.SetAnimation(0, "eat", false);
    EXPECT_FALSE(ps.UpdatesAsleep());
    EXPECT_EQ(ps.Particles().size(), 3u);
    w.StepFrames(3);
    EXPECT_EQ(sk.Current(0), "eat");
    w.StepFrames(30);
    EXPECT_TRUE(ps.Particles().empty());
    EXPECT_EQ(sk.Current(0), "");
    EXPECT_TRUE(ps.UpdatesAsleep() && sk.UpdatesAsleep());
    // A table changed while an animation plays is seen by it.
    sk.SetAnimation(0, "eat", false);
    // "eat" started with 0.1 s and would be over after these 30 frames. It plays on because its
    // length is looked up again while it runs.
    sk.durations.Set("eat", 10.f);
    w.StepFrames(30);
    EXPECT_EQ(sk.Current(0), "eat");
}
