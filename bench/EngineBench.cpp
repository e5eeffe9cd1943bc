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
    for (int i = 0; i < 1000; ++i) owner.StartCoroutine(Forever(nodes[size_t(i)]));
    for (auto _ : state) w.Step();
    state.counters["routines"] = double(w.Routines().Count());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
