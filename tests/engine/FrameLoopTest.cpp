/*
 * Checks the order of work within one World::Step and how hiding, disabling and cloning bear on
 * Start and Update. Small components record or count their callbacks, and the tests compare the
 * result after a known number of frames.
 */
#include <gtest/gtest.h>

#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

namespace {
struct Recorder : ComponentT<Recorder> {
    // Not owned. Awake accepts null, but the other callbacks need it set before the first Step.
    std::vector<std::string>* trace = nullptr;
    void Awake() override { if (trace) trace->push_back("awake"); }
    void Start() override { trace->push_back("start"); }
    void Update(float) override { trace->push_back("update"); }
    void OnApplicationPause(bool p) override { trace->push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { trace->push_back(f ? "focus" : "blur"); }
};
}  // namespace

TEST(FrameLoop, OneFrameRunsStartUpdateTweensRoutinesDrawingThenEndOfFrame) {
    World w;
    std::vector<std::string> trace;
    auto& rec = w.Root().AddChild("r").AddComponent<Recorder>();
    rec.trace = &trace;
    tween::Value(0, 1, 1, [&](float) { trace.push_back("tween"); });
    // The coroutine reaches trace through this closure, so the closure has to stay alive as long
    // as the routine may be resumed.
    auto routine = [&]() -> Routine {
        for (;;) {
            co_await WaitNextFrame();
            trace.push_back("routine");
            co_await WaitEndOfFrame();
            trace.push_back("end of frame");
        }
    };
    rec.StartCoroutine(routine());
    w.onRender = [&] { trace.push_back("draw"); };
    w.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "update", "tween", "routine", "draw", "end of frame"}));
    trace.clear();
    w.SendPause(true);
    w.SendFocus(false);
    rec.node().SetActive(false);
    w.Step();
    // Pause and focus messages were sent before the node was hidden, so both are recorded. The
    // tween belongs to no component here and keeps running.
    EXPECT_EQ(trace, (std::vector<std::string>{"pause", "blur", "tween", "draw"}))
        << "a hidden component gets no Update and its routines have stopped; tweens run on";
}

namespace {
struct Plain : ComponentT<Plain> {};
struct Counter : ComponentT<Counter> {
    int starts = 0, updates = 0;
    void Start() override { ++starts; }
    void Update(float) override { ++updates; }
};
// Has no Update in its own body and gets one through Counter.
struct DerivedCounter : ComponentT<DerivedCounter, Counter> {};
}  // namespace

TEST(FrameLoop, HiddenComponentsStartWhenFirstShownAndOnlyOnce) {
    World w;
    Node& pool = w.Root().AddChild("Pool");
    pool.SetActive(false);
    auto& c = pool.AddChild("Rock").AddComponent<Counter>();
    w.StepFrames(3);
    EXPECT_EQ(c.starts, 0);
    pool.SetActive(true);
    w.Step();
    EXPECT_EQ(c.starts, 1);
    EXPECT_EQ(c.updates, 1);
    pool.SetActive(false);
    w.Step();
    pool.SetActive(true);
    w.Step();
    EXPECT_EQ(c.starts, 1);
    // One update in the first visible frame, none while hidden, one after being shown again: 2.
    // Start is not repeated.
    EXPECT_EQ(c.updates, 2);

    c.enabled = false;  // a clone keeps it disabled, and a disabled one waits to start
    Node& copy = c.node().Instantiate(&w.Root());
    auto& cc = *copy.GetComponent<Counter>();
    cc.starts = 0;  // the copy took the original's count along
    EXPECT_FALSE(cc.enabled);
    // The original has already started, but its clone must begin as not started, or its own Start
    // would be skipped.
    EXPECT_FALSE(cc.started);
    w.Step();
    EXPECT_EQ(cc.starts, 0);
    cc.enabled = true;
    w.Step();
    EXPECT_EQ(cc.starts, 1);
}

TEST(FrameLoop, OnlyClassesWithTheirOwnUpdateAreUpdated) {
    World w;
    EXPECT_FALSE(w.Root().AddChild("a").AddComponent<Plain>().WantsUpdate());
    EXPECT_TRUE(w.Root().AddChild("b").AddComponent<Counter>().WantsUpdate());
    auto& d = w.Root().AddChild("c").AddComponent<DerivedCounter>();
    EXPECT_TRUE(d.WantsUpdate()) << "an Update inherited from a game base class counts";
    w.StepFrames(2);
    EXPECT_EQ(d.updates, 2);
}
