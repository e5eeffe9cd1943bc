/*
 * Checks when coroutines run, wait and stop. A component starts a routine, which runs at once up
 * to its first wait; after that the world's steps resume it until it returns, its owner stops it
 * or its node is hidden. The tests step the world by hand and compare counters or traces that the
 * routines write through references.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/World.h"

using namespace engine;

namespace {
struct Owner : ComponentT<Owner> {};

Routine WaitHalfSecond(int* doneFrame, World* w) {
    co_await WaitForSeconds(0.5);
    *doneFrame = int(w->FrameCount());
}
}  // namespace

TEST(Routine, HalfSecondWaitEndsOnTheRightFrame) {
    for (float fps : {60.f, 30.f}) {
        World w;
        w.SetFixedDeltaTime(1.f / fps);
        auto& owner = w.Root().AddChild("o").AddComponent<Owner>();
        int doneFrame = -1;
        owner.StartCoroutine(WaitHalfSecond(&doneFrame, &w));
        w.StepFrames(int(fps));
        // One second is stepped, so the wait must end halfway through: frame 30 at 60 fps, frame
        // 15 at 30 fps.
        EXPECT_EQ(doneFrame, int(fps / 2)) << fps;
    }
}

TEST(Routine, StopAllCancelsMidWaitAndNestedRoutinesResumeTheirCaller) {
    World w;
    auto& owner = w.Root().AddChild("o").AddComponent<Owner>();
    std::vector<std::string> trace;
    // A lambda coroutine reads its captures from the lambda object, not from its own frame, so
    // inner and outer must be named locals that outlive the steps.
    auto inner = [&]() -> Routine { trace.push_back("inner"); co_await WaitNextFrame(); trace.push_back("inner done"); };
    auto outer = [&]() -> Routine {
        co_await inner();
        trace.push_back("outer after inner");
        co_await WaitForSeconds(1.0);
        trace.push_back("never");
    };
    owner.StartCoroutine(outer());
    EXPECT_EQ(trace, std::vector<std::string>{"inner"});
    w.Step();
    // Within one step the inner routine ends and its caller goes on to its next wait.
    EXPECT_EQ(trace.back(), "outer after inner");
    EXPECT_EQ(w.Routines().CountFor(&owner), 1u);
    w.StepFrames(10);
    owner.StopAllCoroutines();
    EXPECT_EQ(w.Routines().CountFor(&owner), 0u);
    // 120 frames are 2 s, well past the 1 s wait, so a routine still alive would have added its
    // last entry.
    w.StepFrames(120);
    EXPECT_EQ(trace.back(), "outer after inner");
}

TEST(Routine, RoutineStartedFromAnotherRunsIndependently) {
    World w;
    auto& owner = w.Root().AddChild("o").AddComponent<Owner>();
    int childFrames = 0;
    bool parentDone = false;
    auto child = [&]() -> Routine { for (int i = 0; i < 3; ++i) { ++childFrames; co_await WaitEndOfFrame(); } };
    auto parent = [&]() -> Routine { owner.StartCoroutine(child()); parentDone = true; co_return; };
    owner.StartCoroutine(parent());
    EXPECT_TRUE(parentDone);
    EXPECT_EQ(childFrames, 1);
    w.StepFrames(5);
    EXPECT_EQ(childFrames, 3);
    EXPECT_EQ(w.Routines().Count(), 0u);
}

TEST(Routine, HidingTheNodeStopsItsRoutinesAndAHiddenNodeStartsNone) {
    World w;
    Node& panel = w.Root().AddChild("Panel");
    auto& owner = panel.AddChild("Button").AddComponent<Owner>();
    int ticks = 0;
    auto tick = [&]() -> Routine { for (;;) { ++ticks; co_await WaitNextFrame(); } };
    owner.StartCoroutine(tick());
    owner.enabled = false;  // a disabled component keeps its routines
    w.StepFrames(2);
    // One tick from the start itself and one for each of the two steps.
    EXPECT_EQ(ticks, 3);
    panel.SetActive(false);
    w.StepFrames(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(w.Routines().CountFor(&owner), 0u);
    LogCapture log;
    EXPECT_FALSE(owner.StartCoroutine(tick()));
    EXPECT_EQ(ticks, 3);
    // The error names the component's own node, though it is the parent that was switched off.
    EXPECT_TRUE(log.HasError("ROUTINE NOT STARTED: Button IS HIDDEN"));
    panel.SetActive(true);
    owner.StartCoroutine(tick());
    EXPECT_EQ(ticks, 4);
}

// A routine started within a frame has had none of its time: a long step that
// starts a fall must not also carry it to its end. Started between frames, it
// runs as at the end of the last one.
TEST(Routine, OneStartedWithinAFrameFirstRunsWithNoTime) {
    World w;
    auto& owner = w.Root().AddChild("o").AddComponent<Owner>();
    std::vector<float> seen;
    auto timed = [&]() -> Routine {
        for (int i = 0; i < 3; ++i) {
            seen.push_back(w.DeltaTime());
            co_await WaitNextFrame();
        }
    };
    auto starter = [&]() -> Routine {
        co_await WaitNextFrame();
        owner.StartCoroutine(timed());
        seen.push_back(w.DeltaTime());  // the starter's own frame time is untouched
    };
    w.Step(0.5f);
    owner.StartCoroutine(starter());
    w.Step(10.f);
    w.Step(0.25f);
    // The timed routine starts inside the 10 s step and sees 0, then its starter records 10, and
    // the next step gives the timed one 0.25.
    EXPECT_EQ(seen, (std::vector<float>{0.f, 10.f, 0.25f}));
    seen.clear();
    owner.StartCoroutine(timed());
    EXPECT_EQ(seen, (std::vector<float>{0.25f}));
}
