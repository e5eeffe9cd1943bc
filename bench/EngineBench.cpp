/*
 * Times one World::Step per iteration, first on a bare world and then with an SDL back end
 * attached that draws to a hidden window. Both scenes hang 2,000 sprite nodes under one parent and
 * start 1,000 coroutines on a single Spinner there, each moving its own node and then suspending
 * until the next frame. Scene building comes before the timing loop, so only stepping is measured.
 */
#include <benchmark/benchmark.h>

#include "engine/Components.h"
#include "engine/World.h"

using namespace engine;

namespace {
struct Spinner : ComponentT<Spinner> {};
Routine Forever(Node* n) {
    for (;;) {
        n->transform.localPosition.x += 0.01f;
        co_await WaitNextFrame();
    }
}
}  // namespace

// Per-frame cost with 1,000 running routines and 2,000 sprite nodes.
static void BM_EngineFrame(benchmark::State& state) {
    World w;
    Node& root = w.Root().AddChild("Level");
    std::vector<Node*> nodes;
    for (int i = 0; i < 2000; ++i) {
        Node& n = root.AddChild("Sprite");
        n.AddComponent<SpriteRenderer>().sortingOrder = i % 50;
        nodes.push_back(&n);
    }
    auto& owner = root.AddComponent<Spinner>();
    // Only the first half of the nodes move; the other 1,000 are still sprites.
    for (int i = 0; i < 1000; ++i) owner.StartCoroutine(Forever(nodes[size_t(i)]));
    for (auto _ : state) w.Step();
    state.counters["routines"] = double(w.Routines().Count());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

#include <cmath>
#include <cstdlib>

#include "engine/sdl/SdlBackend.h"

namespace {
// Sways in place, so every iteration draws the same amount.
Routine Sway(Node* n) {
    const float x0 = n->transform.localPosition.x;
    for (int frame = 0;; ++frame) {
        // Computed from x0 instead of added up, so the node stays within 0.05 of its start however
        // long the run.
        n->transform.localPosition.x = x0 + 0.05f * std::sin(float(frame) * 0.1f);
        co_await WaitNextFrame();
    }
}
}  // namespace

// The same scene drawn each frame by SDL's software renderer into an
// off-screen 540x960 window, plus a few labels: the cost a player's machine
// pays without a GPU.
static void BM_EngineFrameSoftwareRenderer(benchmark::State& state) {
    // Overwrite is 0, so drivers already chosen in the environment win; all three must be set
    // before the back end is built.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World w;
    sdl::Options options;
    options.hidden = true;
    options.sound = false;
    sdl::Backend backend(w, options);
    if (!backend.Ok()) {
        state.SkipWithError(backend.Error().c_str());
        return;
    }
    Node& cam = w.Root().AddChild("Camera");
    cam.AddComponent<Camera>().orthographicSize = 12;
    Node& root = w.Root().AddChild("Level");
    std::vector<Node*> nodes;
    for (int i = 0; i < 2000; ++i) {
        Node& n = root.AddChild("Sprite");
        // Forty columns by fifty rows: i = 1999 lands in column 39, row 49, at about (6.37,
        // 11.05), opposite the first at (-6.5, -11).
        n.transform.localPosition = {float(i % 40) * 0.33f - 6.5f, float(i / 40) * 0.45f - 11, 0};
        auto& s = n.AddComponent<SpriteRenderer>();
        s.sortingOrder = i % 50;
        s.size = {0.3f, 0.4f};
        // The casts wrap modulo 256, so i = 37 gives red 259 - 256 = 3.
        s.color = {uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29), 255};
        nodes.push_back(&n);
    }
    Node& canvas = w.Root().AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    for (int i = 0; i < 10; ++i) {
        Node& l = canvas.AddChild("Label");
        l.transform.localPosition = {0, 800.f - float(i) * 160, 0};
        l.AddComponent<RectTransform>().size = {900, 120};
        l.AddComponent<Label>().text = "Level " + std::to_string(i + 1) + " <size=110><sprite=0>";
    }
    auto& owner = root.AddComponent<Spinner>();
    for (int i = 0; i < 1000; ++i) owner.StartCoroutine(Sway(nodes[size_t(i)]));
    for (auto _ : state) w.Step();
    state.counters["drawn"] = double(backend.SpritesDrawn());
}
BENCHMARK(BM_EngineFrameSoftwareRenderer)->Unit(benchmark::kMicrosecond);
