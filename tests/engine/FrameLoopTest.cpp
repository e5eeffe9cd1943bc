#include <gtest/gtest.h>

#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

namespace {
struct Recorder : ComponentT<Recorder> {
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
    EXPECT_EQ(trace, (std::vector<std::string>{"pause", "blur", "tween", "draw"}))
        << "a hidden component gets no Update and its routines have stopped; tweens run on";
}
