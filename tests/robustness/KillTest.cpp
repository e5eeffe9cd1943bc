// The game killed at random moments while it plays shipped levels through the
// flow and the player's store: after every kill the store opens as it is (not
// damaged, not replaced) and no progress is lost, whether the run was cut
// during start-up, a move, a win or a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/SqlitePreferenceStore.h"
#include "tests/robustness/Fuzz.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// `wriggle play --number N --hint` on the folder; killed after `killAfter`
// unless it ends first. True when it ran to its end.
bool PlayLevel(const fs::path& dir, int number, std::chrono::microseconds killAfter, bool kill) {
    const std::string n = std::to_string(number), data = dir.string();
    std::vector<const char*> argv = {WRIGGLE_BINARY, "play", "--number", n.c_str(), "--data-dir", data.c_str(), "--hint",
                                     nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, WRIGGLE_BINARY, &files, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    int status = 0;
    if (kill) {
        const auto until = std::chrono::steady_clock::now() + killAfter;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ::kill(pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What must never go back: level states, the unlocked count, the coins.
std::map<std::string, int> Progress(const fs::path& dir, std::string& problem) {
    engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
    problem.clear();
    if (!store.Persistent()) problem = "the store did not open";
    else if (!store.MovedAside().empty()) problem = "the store was judged damaged and replaced";
    else if (!store.SaveProblem().empty()) problem = store.SaveProblem();
    std::map<std::string, int> out;
    for (const auto& [key, value] : store.All())
        if (key.rfind("LOCK_", 0) == 0 || key.rfind("TotalUnlockedLevel_", 0) == 0 || key == "GEM")
            if (auto* i = std::get_if<int>(&value)) out[key] = *i;
    return out;
}

TEST(KillTest, ProgressSurvivesBeingKilledAtAnyMoment) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    robustness::Rng rng(20261223);

    // How long one level takes here, so the kills fall all over a run.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayLevel(dir, 1, {}, false));
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // A few hundred kills on a quick build, fewer on a slow one: about 25 s in all.
    const int kills = std::clamp(int(std::chrono::seconds(50) / std::max(runTime, std::chrono::microseconds(1))), 30, 300);

    std::string problem;
    std::map<std::string, int> last = Progress(dir, problem);
    ASSERT_EQ(problem, "");
    int completed = 0;
    for (int k = 0; k < kills; ++k) {
        const int level = std::max(1, last["TotalUnlockedLevel_RoridAdove"]);
        const auto after = std::chrono::microseconds(rng.Below(int(runTime.count()) + 1));
        completed += PlayLevel(dir, level, after, true);
        const auto now = Progress(dir, problem);
        ASSERT_EQ(problem, "") << "after kill " << k << " at " << after.count() << " us";
        for (const auto& [key, value] : last) {
            auto it = now.find(key);
            ASSERT_TRUE(it != now.end()) << key << " lost after kill " << k;
            ASSERT_GE(it->second, value) << key << " went back after kill " << k;
        }
        last = now;
    }
    // The kills did cut writes: some runs got through and progress moved on.
    EXPECT_GT(last["TotalUnlockedLevel_RoridAdove"], 1) << kills << " kills, " << completed << " runs completed";
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    fs::remove_all(dir);
    std::printf("kills %d, runs completed %d, levels unlocked %d, one run %lld us\n", kills, completed,
                last["TotalUnlockedLevel_RoridAdove"], (long long)runTime.count());
}

}  // namespace
