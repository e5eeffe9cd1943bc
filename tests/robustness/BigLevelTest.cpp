// The largest grid a level may have, full of loose rocks: one move lets every
// rock fall, each held one as a group of its own. The move settles on a small
// stack (the fall is a loop, whatever the number of rocks) and every rock ends
// where gravity puts it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "core/LevelLimits.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "tests/robustness/Fuzz.h"

namespace {

// Rocks fill the upper three quarters of every column right of the worm's
// ledge and hang over empty space above the floor.
LevelFile RockLevel(int side) {
    std::vector<std::string> g(size_t(side), std::string(size_t(side), '0'));
    for (int y = 0; y < side; ++y) g[size_t(y)][0] = g[size_t(y)][size_t(side - 1)] = '1';
    for (int x = 0; x < side; ++x) g[size_t(side - 2)][size_t(x)] = '1';
    g[1][1] = '3';
    g[1][2] = '9';
    g[2][1] = g[2][2] = '1';
    for (int x = 4; x < side - 1; ++x)
        for (int y = 1; y < side * 3 / 4; ++y) g[size_t(y)][size_t(x)] = '5';
    LevelFile level;
    level.mapData.SizeX = level.mapData.SizeY = side;
    for (auto& row : g)
        for (char c : row) level.mapData.Data.push_back(char16_t(c));
    return level;
}

// Runs `f` on a thread with a 1 MB stack: a fall that recursed once per rock
// would overflow it.
template <class F>
void OnSmallStack(F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1u << 20);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(BigLevel, EveryRockOfTheLargestGridFallsInOneMove) {
    robustness::QuietLog quiet;
    const int side = kMaxLevelSide;
    const LevelFile level = RockLevel(side);
    Game game;
    HeadlessPlayer player(game);
    player.Open(level);
    bool played = false;
    OnSmallStack([&] { played = player.Play('U'); });
    ASSERT_TRUE(played);
    const PlayResult r = player.Result();
    EXPECT_EQ(r.outcome, "playing");
    // Each rock column now stands on the floor, as tall as it hung.
    const int height = side * 3 / 4 - 1;
    for (int x = 4; x < side - 1; ++x)
        for (int y = 0; y < side - 2; ++y)
            ASSERT_EQ(r.rows[size_t(y)][size_t(x)], y >= side - 2 - height ? '5' : '0') << "column " << x << " row " << y;
    EXPECT_EQ(game.controller->RunningDropGroups(), 0);
    EXPECT_TRUE(game.controller->listDropObj.empty());
}

}  // namespace
