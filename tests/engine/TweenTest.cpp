/*
 * Checks easing curves, tweens and sequences. A tween made by one of the factory functions is
 * stepped by the world, which writes the eased value to its target on each frame, and leaves the
 * world's list once it completes or is killed. The tests step whole frames and compare positions,
 * scales and colours with values worked out by hand. Several depend on when a start value is read
 * or a callback fires, so the frame counts matter.
 */
#include <gtest/gtest.h>

#include "engine/Components.h"
#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneAndOutBackOvershoots) {
    // Walks the enum by number up to OutElastic; a curve placed after that one would not be
    // checked here.
    for (int e = 0; e <= int(Ease::OutElastic); ++e) {
        EXPECT_NEAR(Evaluate(Ease(e), 0), 0, 1e-5) << e;
        EXPECT_NEAR(Evaluate(Ease(e), 1), 1, 1e-5) << e;
    }
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.f);
}

TEST(Tween, MoveReachesItsTargetExactlyOnTheLastFrameAndCallsBackOnce) {
    World w;  // 1/60 s frames
    Node& arrow = w.Root().AddChild("Arrow");
    arrow.transform.localPosition = {1, 1, 0};
    int done = 0;
    Tween t = tween::MoveLocal(arrow, {4, 1, 0}, 0.15f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
    w.StepFrames(4);
    // 4 frames are 0.0667 s of 0.15 s, so x has covered 4/9 of the 3 units: about 2.33.
    EXPECT_NEAR(arrow.transform.localPosition.x, 1 + 3 * (4 / 60.f) / 0.15f, 1e-4);
    w.StepFrames(5);  // 9 frames = 0.15 s
    // Compared exactly, since the last frame must land on the target itself and not on a rounded
    // sum of steps.
    EXPECT_EQ(arrow.transform.localPosition, Vec3(4, 1, 0));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.IsActive());
    w.StepFrames(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(w.Tweens().Count(), 0u);
}

TEST(Tween, DelayedTweenReadsItsStartWhenItStarts) {
    World w;
    Node& n = w.Root().AddChild("n");
    tween::MoveLocal(n, {10, 0, 0}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    w.StepFrames(15);
    n.transform.localPosition = {6, 0, 0};  // moved by someone else during the delay
    w.StepFrames(15);
    EXPECT_NEAR(n.transform.localPosition.x, 6, 1e-4);
    w.StepFrames(15);
    // The delay takes the first 30 frames. The next 15 are half of the 0.5 s move, so x is halfway
    // from 6, not from 0, to 10.
    EXPECT_NEAR(n.transform.localPosition.x, 8, 1e-4);
}

TEST(Tween, SequenceRunsPartsInOrderJoinsRunTogetherAndCallbacksFireOnTime) {
    World w;
    Node& apple = w.Root().AddChild("Apple");
    auto& sprite = apple.AddComponent<SpriteRenderer>();
    std::vector<std::pair<std::string, uint64_t>> trace;
    auto s = tween::NewSequence(&apple);
    // Join starts the fade together with the move before it, while each Append waits for what
    // precedes it. The move ends at frame 15, the interval at 30 and the scale at 45, which gives
    // the two frames in the trace.
    s.Append(tween::MoveLocal(apple, {0, 2, 0}, 0.25f).SetEase(Ease::Linear))
        .Join(tween::Fade(sprite, 0, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { trace.emplace_back("moved", w.FrameCount()); })
        .AppendInterval(0.25f)
        .Append(tween::Scale(apple, {0.5f, 0.5f, 0.5f}, 0.25f));
    s.OnComplete([&] { trace.emplace_back("done", w.FrameCount()); });
    w.StepFrames(6);
    EXPECT_NEAR(apple.transform.localPosition.y, 0.8f, 1e-4);  // 0.1 s of 0.25 s
    // 0.1 s is 40% of the fade, leaving 60% of 255.
    EXPECT_EQ(sprite.color.a, 153);
    w.StepFrames(60);
    EXPECT_EQ(apple.transform.localPosition, Vec3(0, 2, 0));
    EXPECT_EQ(sprite.color.a, 0);
    EXPECT_EQ(apple.transform.localScale, Vec3(0.5f, 0.5f, 0.5f));
    using Trace = std::vector<std::pair<std::string, uint64_t>>;
    EXPECT_EQ(trace, (Trace{{"moved", 15}, {"done", 45}}));
}

TEST(Tween, KillByTargetStopsWithoutCallbackOrJumpsToTheEndWhenAsked) {
    World w;
    Node& a = w.Root().AddChild("a");
    Node& b = w.Root().AddChild("b");
    int called = 0;
    tween::MoveLocal(a, {1, 0, 0}, 1).OnComplete([&] { ++called; });
    tween::MoveLocal(b, {1, 0, 0}, 1).OnComplete([&] { ++called; });
    w.StepFrames(3);
    float aX = a.transform.localPosition.x;
    EXPECT_EQ(tween::Kill(&a), 1);
    // Kill returns how many tweens it ended. With true, the tween first jumps to its end and calls
    // back, so only b adds to the count.
    EXPECT_EQ(tween::Kill(&b, true), 1);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(b.transform.localPosition.x, 1);
    w.StepFrames(60);
    EXPECT_EQ(a.transform.localPosition.x, aX);
    EXPECT_EQ(called, 1);
}

TEST(Tween, DestroyingTheTargetKillsItsTweensEvenInsideASequence) {
    World w;
    Node& keep = w.Root().AddChild("keep");
    Node& gone = w.Root().AddChild("gone");
    auto s = tween::NewSequence();
    s.Append(tween::MoveLocal(gone, {1, 0, 0}, 0.1f)).Append(tween::MoveLocal(keep, {3, 0, 0}, 0.1f));
    // Stops inside the first part, 2 frames into its 6, so the node goes while its own tween is
    // the one running.
    w.StepFrames(2);
    gone.Destroy();
    w.StepFrames(30);  // would write through a dangling node if the part still ran
    EXPECT_EQ(keep.transform.localPosition.x, 3);
    // A lost part does not hold up the sequence: the second still runs and the whole completes.
    EXPECT_TRUE(s.IsCompleted());
}

TEST(Tween, YoyoLoopsGoBackAndForthAndForeverNeverCompletes) {
    World w;
    float v = -1;
    // A loop count of -1 repeats without end. Each leg lasts 30 frames, so frame 45 is halfway
    // back at 0.5 and frame 60 is at 0 again.
    Tween pulse = tween::Value(0, 1, 0.5f, [&](float x) { v = x; }).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    w.StepFrames(45);  // 0.75 s: halfway back
    EXPECT_NEAR(v, 0.5f, 1e-4);
    w.StepFrames(15);
    EXPECT_NEAR(v, 0, 1e-4);
    w.StepFrames(600);
    EXPECT_TRUE(pulse.IsActive());
    pulse.Kill();
    EXPECT_EQ(w.Tweens().Count(), 0u);
}

// A pulse on a screen nobody sees keeps its time: shown again, by itself or
// by a parent, it is where an unbroken pulse would be, in that very moment.
TEST(Tween, APulseOnAHiddenNodeIsInStepWhenItIsShownAgain) {
    for (bool byParent : {false, true}) {
        World w;
        Node& screen = w.Root().AddChild("Screen");
        Node& hidden = screen.AddChild("Mascot");
        Node& seen = w.Root().AddChild("Seen");
        // Both nodes get the same pulse; the one that stays visible is the measure of an unbroken
        // one.
        for (Node* n : {&hidden, &seen})
            tween::Scale(*n, {2, 2, 1}, 0.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
        w.StepFrames(3);
        (byParent ? screen : hidden).SetActive(false);
        w.StepFrames(50);
        (byParent ? screen : hidden).SetActive(true);
        // Compared before any further step, so the catching up must happen within SetActive.
        EXPECT_EQ(hidden.transform.localScale, seen.transform.localScale) << byParent;
        // Frame 53 is 23 frames into the way back, so the scale is still above 1. This has to be
        // checked here: 7 frames later the pulse is at its start again.
        EXPECT_NE(hidden.transform.localScale, Vec3(1, 1, 1));
        w.StepFrames(7);
        EXPECT_EQ(hidden.transform.localScale, seen.transform.localScale) << byParent;
    }
}

TEST(Tween, CallbacksMayStartKillAndDestroyWhileTweensStep) {
    World w;
    Node& a = w.Root().AddChild("a");
    Node& b = w.Root().AddChild("b");
    Node* doomed = &w.Root().AddChild("doomed");
    tween::MoveLocal(b, {5, 0, 0}, 1);
    tween::MoveLocal(*doomed, {5, 0, 0}, 1);
    // Declared outside the callback, which fills it by reference, so that the test can still ask
    // after the new tween.
    Tween follow;
    tween::MoveLocal(a, {1, 0, 0}, 0.1f).OnComplete([&] {
        // These three calls change the set of tweens while the world is stepping it: one is
        // killed, one loses its node and one is added. The first two last 1 s, so both are still
        // under way at this point.
        tween::Kill(&b);
        doomed->Destroy();
        follow = tween::MoveLocal(a, {1, 2, 0}, 0.1f).SetEase(Ease::Linear);
    });
    w.StepFrames(6);  // 0.1 s
    float bX = b.transform.localPosition.x;
    EXPECT_TRUE(follow.IsActive());
    w.StepFrames(6);
    EXPECT_EQ(a.transform.localPosition, Vec3(1, 2, 0));
    EXPECT_EQ(b.transform.localPosition.x, bX);
    // One was killed, one went with its node, and the other two ran to their end.
    EXPECT_EQ(w.Tweens().Count(), 0u);
}
