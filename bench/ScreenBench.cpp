// What each screen costs a player without a GPU: CPU per frame of the whole
// game (logic and drawing) on SDL's software renderer at 540x960, screen by
// screen, reached by pressing its buttons as a player would; the time from
// nothing to the first home frame; and the memory a tour of every screen
// leaves behind.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "bench/BenchLevels.h"
#include "core/LevelMap.h"
#include "engine/Log.h"
#include "engine/sdl/SdlBackend.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "ui/HomeUI.h"
#include "ui/UiQuery.h"
#include "ui/WinUI.h"

namespace {

struct Quiet {
    engine::LogSink previous = engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    ~Quiet() { engine::SetLogSink(previous); }
};

void Headless() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The whole game drawn off screen at 540x960, as `wriggle` runs it.
struct Played {
    std::unique_ptr<engine::sdl::Backend> backend;
    std::unique_ptr<Game> game;
    explicit Played(int width = 540, int height = 960) {
        Headless();
        GameOptions o;
        o.assets = WRIGGLE_BENCH_ASSETS;
        o.prepareWorld = [this, width, height](engine::World& w) {
            w.GetAssets().SetRoot(WRIGGLE_BENCH_ASSETS);
            engine::sdl::Options so;
            so.width = width;
            so.height = height;
            so.minAspect = 0.42f;
            so.maxAspect = 0.8f;
            so.hidden = true;
            so.sound = false;
            backend = std::make_unique<engine::sdl::Backend>(w, so);
        };
        game = std::make_unique<Game>(o);
    }
    ~Played() {
        backend.reset();
        game.reset();
    }
    void Wait(float seconds) { game->world.StepFrames(int(seconds * 60)); }
    bool Tap(const std::string& path) {
        auto t = ui::FindTapTarget(game->world, path);
        if (!t.ok) {
            std::string on;
            for (auto& n : ui::PanelsOn()) on += n + " ";
            std::fprintf(stderr, "bench: cannot tap %s: %s (on: %s)\n", path.c_str(), t.why.c_str(), on.c_str());
            return false;
        }
        auto& in = game->world.GetInput();
        in.PressPointer(t.point);
        game->world.Step();
        in.ReleasePointer(t.point);
        game->world.Step();
        return true;
    }
    // The first normal level played to its win from the home screen's play
    // button; returns when the win screen has just opened.
    bool WinFirstLevel() {
        if (!Tap("HomeUI/Button_PlayNow")) return false;
        HeadlessPlayer player(*game);
        player.perFrame = true;
        auto& gc = *game->gameController;
        for (int i = 0; i < 600 && gc.IsSettingUp(); ++i) game->world.Step();
        Wait(3);
        auto* map = static_cast<ZindleLevelMap*>(game->levelManager->selectedLevelMap);
        if (!map) return false;
        for (const auto& s : map->hintData.allStep) player.Play("UDLR"[s.Direction - 1]);
        for (int i = 0; i < 600 && !ui::IsPanelOn(game->world, "WinUI"); ++i) game->world.Step();
        return ui::IsPanelOn(game->world, "WinUI");
    }
};

void Stats(benchmark::State& state, Played& p) {
    state.counters["textures_MB"] = double(p.backend->TextureBytes()) / (1 << 20);
    auto s = p.backend->LastFrameStats();
    state.counters["copies"] = s.copies;
    state.counters["scaled"] = s.scaled;
    state.counters["turned"] = s.transformed;
}

// Frames of one screen, each timed whole (logic and drawing).
void RunFrames(benchmark::State& state, Played& p) {
    int rasterised = 0;
    for (auto _ : state) {
        p.game->world.Step();
        rasterised += p.backend->LastFrameStats().rasterised;
    }
    Stats(state, p);
    state.counters["rasterised"] = benchmark::Counter(rasterised, benchmark::Counter::kAvgIterations);
}

void BM_ScreenHome(benchmark::State& state) {
    Quiet quiet;
    Played p;
    p.Wait(1);
    RunFrames(state, p);
}
BENCHMARK(BM_ScreenHome)->Unit(benchmark::kMillisecond);

void BM_ScreenLevelSelection(benchmark::State& state) {
    Quiet quiet;
    Played p;
    p.Wait(0.5f);
    if (!p.Tap("HomeUI/Button_SelectLevel")) return state.SkipWithError("no level selection button");
    p.Wait(1);
    RunFrames(state, p);
}
BENCHMARK(BM_ScreenLevelSelection)->Unit(benchmark::kMillisecond);

void BM_ScreenSkinShop(benchmark::State& state) {
    Quiet quiet;
    Played p;
    p.Wait(0.5f);
    if (!p.Tap("HomeUI/Button_ShopSkin")) return state.SkipWithError("no skin shop button");
    p.Wait(1);
    RunFrames(state, p);
}
BENCHMARK(BM_ScreenSkinShop)->Unit(benchmark::kMillisecond);

void BM_ScreenCoinShop(benchmark::State& state) {
    Quiet quiet;
    Played p;
    p.Wait(0.5f);
    if (!p.Tap("HomeUI/LabelCoin/Button_Plus")) return state.SkipWithError("no coin shop button");
    p.Wait(1);
    RunFrames(state, p);
}
BENCHMARK(BM_ScreenCoinShop)->Unit(benchmark::kMillisecond);

// The busiest shipped level with its HUD, after the opening.
void BM_ScreenBusiestLevel(benchmark::State& state) {
    Quiet quiet;
    Played p;
    p.Wait(0.5f);
    if (auto* home = HomeUI::Instance) home->Deactive();
    FlowScreens::Get().SetHud(true);
    p.game->LoadLevel(BusiestLevel());
    p.Wait(4);
    RunFrames(state, p);
}
BENCHMARK(BM_ScreenBusiestLevel)->Unit(benchmark::kMillisecond);

// The win screen: arg 0 while its coins fly (from 1.1 s after it opens, for
// 0.9 s), arg 1 once they have landed. Each iteration opens the screen anew.
void BM_ScreenWin(benchmark::State& state) {
    Quiet quiet;
    Played p;
    p.Wait(0.5f);
    if (!p.WinFirstLevel()) return state.SkipWithError("the first level was not won");
    const bool during = state.range(0) == 0;
    const int untimed = during ? 66 : 180, timed = during ? 54 : 60;
    for (auto _ : state) {
        state.PauseTiming();
        WinUI::Instance->Deactive();
        WinUI::Instance->Active();
        p.game->world.StepFrames(untimed);
        state.ResumeTiming();
        p.game->world.StepFrames(timed);
    }
    state.counters["frame_ms"] = benchmark::Counter(double(timed), benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
    Stats(state, p);
    state.SetLabel(during ? "during the coin flight" : "after it");
}
BENCHMARK(BM_ScreenWin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From nothing to the first home frame drawn: the window, the whole scene,
// its pictures (the first frame draws them).
void BM_StartToFirstHomeFrame(benchmark::State& state) {
    Quiet quiet;
    for (auto _ : state) {
        auto p = std::make_unique<Played>();
        p->game->world.Step();
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstHomeFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Every screen once, as a player tours them; the process's peak memory and
// the textures held at the end. Run it alone (--benchmark_filter=Tour): the
// peak is the process's.
void BM_TourPeakMemory(benchmark::State& state) {
    Quiet quiet;
    size_t textures = 0, peakTextures = 0;
    bool won = false;
    const LevelFile busiest = BusiestLevel();
    for (auto _ : state) {
        Played p;
        auto step = [&](float s) {
            for (int i = 0; i < int(s * 60); ++i) {
                p.game->world.Step();
                peakTextures = std::max(peakTextures, p.backend->TextureBytes());
            }
        };
        step(0.5f);
        p.Tap("HomeUI/Button_SelectLevel"), step(0.5f);
        p.Tap("SelectLevelUI/Buutton_Back"), step(0.3f);
        p.Tap("HomeUI/Button_Challenge"), step(0.5f);
        p.Tap("MessageUI/Button_Ok"), step(0.5f);  // a new player: challenge is still locked
        p.Tap("HomeUI/Button_Setting"), step(0.5f);
        p.Tap("SettingUI/Button_Close"), step(0.5f);
        p.Tap("HomeUI/Button_ShopSkin"), step(0.6f);
        p.Tap("ShopSkinUI/Button_Tab2"), step(0.5f);
        p.Tap("ShopSkinUI/Button_Tab3"), step(0.5f);
        p.Tap("ShopSkinUI/Button_Home"), step(0.5f);
        p.Tap("HomeUI/LabelCoin/Button_Plus"), step(0.5f);
        p.Tap("ShopCoinUI/Button_Close"), step(0.5f);
        won = p.WinFirstLevel();
        step(4);
        p.Tap("WinUI/Button_Home"), step(1);
        if (auto* home = HomeUI::Instance) home->Deactive();
        FlowScreens::Get().SetHud(true);
        p.game->LoadLevel(busiest);
        step(4);
        textures = p.backend->TextureBytes();
    }
    if (!won) state.SkipWithError("the tour did not reach the win screen");
    state.counters["peak_MB"] = double(PeakRssKb()) / 1024;
    state.counters["textures_end_MB"] = double(textures) / (1 << 20);
    state.counters["textures_peak_MB"] = double(peakTextures) / (1 << 20);
}
BENCHMARK(BM_TourPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
