// wriggle check-levels [--mode normal|challenge|all] [--jobs N] [--margin M] [--max-seconds S] [--assets DIR]
// Solves every shipped level and checks its stored hint. Levels are checked
// in separate processes (the game's managers are one per process), each a
// `wriggle check-levels --one FILE --number N --mode M`.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "core/GameMode.h"
#include "core/LevelFile.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "flow/LevelManager.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "game/PlayableLevel.h"
#include "game/Solver.h"
#include "undo_hint/HintManager.h"
#include "app/AnalysisJson.h"
#include "game/LevelAnalysis.h"

extern char** environ;

namespace {

int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle check-levels: %s\n", message.c_str());
    return 2;
}

const char* kUsage =
    "usage: wriggle check-levels [--mode normal|challenge|all] [--jobs N] [--margin M] [--max-seconds S]"
    " [--assets DIR] [--analyze] [--out FILE]"
    " (M: how many moves a stored hint may be longer than the shortest solution, default 0;"
    " S: the search time allowed per level, default 60; --analyze adds each level's analysis;"
    " --out writes the level lines to FILE instead of standard output)";

struct Job {
    std::string mode;  // "normal" or "challenge"
    int number = 0;
    std::string file;
};

// Checks one level in this process and returns its report line.
nlohmann::ordered_json CheckOne(const Job& job, const std::filesystem::path& assets, int margin, double maxSeconds,
                                bool analyze) {
    nlohmann::ordered_json j;
    j["mode"] = job.mode;
    j["level"] = job.number;
    LevelFile level;
    std::string error;
    if (!ReadPlayableLevel(job.file, assets, level, error)) {
        j["ok"] = false;
        j["error"] = error;
        return j;
    }
    SolveResult r;
    nlohmann::ordered_json analysis;
    if (analyze) {
        // The full graph gives the shortest solution too: one search serves both.
        AnalyzeLimits al;
        al.assets = assets;
        al.maxSeconds = maxSeconds;
        const LevelAnalysis a = AnalyzeLevel(level, al);
        r.solvable = a.solvable;
        r.moves = a.moves;
        r.states = a.states;
        r.error = a.solvable == true ? std::string() : a.error;
        analysis = AnalysisJson(a);
    } else {
        SolveLimits limits;
        limits.assets = assets;
        limits.maxSeconds = maxSeconds;
        r = SolveLevel(level, limits);
    }
    const int hintLength = int(level.hintData.allStep.size());
    bool hintWins = false;
    if (hintLength > 0) {
        engine::LogSink quiet = engine::SetLogSink(nullptr);
        {
            GameOptions options;
            options.assets = assets;
            Game game(options);
            HeadlessPlayer player(game);
            player.Open(level, job.number, job.mode == "challenge" ? GameMode::Challenge : GameMode::RoridAdove);
            player.PlayHint();
            hintWins = player.Result().outcome == "won";
        }
        engine::SetLogSink(std::move(quiet));
    }
    j["solvable"] = r.solvable ? nlohmann::ordered_json(*r.solvable) : nlohmann::ordered_json();
    j["length"] = r.moves.size();
    j["hintLength"] = hintLength;
    j["hintWins"] = hintWins;
    j["states"] = r.states;
    j["seconds"] = r.seconds;
    std::string why;
    const int shortest = int(r.moves.size());
    if (r.solvable != true) why = r.solvable ? "unsolvable" : "the search hit its time limit";
    else if (hintLength == 0) why = "no stored hint";
    else if (!hintWins) why = "the stored hint does not win";
    else if (hintLength > shortest + margin)
        why = "the stored hint is " + std::to_string(hintLength - shortest) + " moves longer than the shortest solution";
    j["ok"] = why.empty();
    if (!why.empty()) j["error"] = why;
    if (!r.error.empty()) j["error"] = r.error;
    if (analyze) j["analysis"] = analysis;
    return j;
}

struct Running {
    pid_t pid = -1;
    int fd = -1;
    std::string out;
    size_t index = 0;
};

}  // namespace

int RunCheckLevels(int argc, char** argv) {
    std::string modeArg = "all", one, oneMode = "normal";
    int jobs = int(std::min(6u, std::max(1u, std::thread::hardware_concurrency())));
    int margin = 0, oneNumber = 0;
    double maxSeconds = 60;
    bool analyze = false;
    std::string outPath;
    std::filesystem::path assets = engine::Assets::FindRoot(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        auto number = [&](int lo, int hi, int& out) {
            if (!value(v)) return false;
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < lo || n > hi) return false;
            out = int(n);
            return true;
        };
        if (a == "--mode") {
            if (!value(modeArg) || (modeArg != "normal" && modeArg != "challenge" && modeArg != "all"))
                return Bad("--mode must be normal, challenge or all");
        } else if (a == "--jobs") {
            if (!number(1, 256, jobs)) return Bad("--jobs needs a number of processes from 1");
        } else if (a == "--margin") {
            if (!number(0, 100000, margin)) return Bad("--margin needs a number of moves");
        } else if (a == "--max-seconds") {
            if (!value(v)) return Bad("--max-seconds needs a number of seconds");
            char* end = nullptr;
            maxSeconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(maxSeconds > 0)) return Bad("--max-seconds needs a number of seconds");
        } else if (a == "--assets") {
            if (!value(v) || v.empty()) return Bad("--assets needs a folder");
            assets = v;
        } else if (a == "--analyze") {
            analyze = true;
        } else if (a == "--out") {
            if (!value(outPath) || outPath.empty()) return Bad("--out needs a file");
        } else if (a == "--one") {
            if (!value(one)) return Bad("--one needs a level file");
        } else if (a == "--number") {
            if (!number(1, 1000000, oneNumber)) return Bad("--number needs a level number");
        } else {
            return Bad("unknown argument '" + a + "'; " + kUsage);
        }
    }
    if (!one.empty()) {
        const Job job{modeArg == "challenge" ? "challenge" : "normal", oneNumber, one};
        std::printf("%s\n", CheckOne(job, assets, margin, maxSeconds, analyze).dump().c_str());
        return 0;
    }

    // The shipped levels: as many of each mode as the scene counts.
    std::vector<Job> list;
    {
        engine::LogSink quiet = engine::SetLogSink(nullptr);
        GameOptions options;
        options.assets = assets;
        Game game(options);
        engine::SetLogSink(std::move(quiet));
        for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge}) {
            const std::string name = mode == GameMode::RoridAdove ? "normal" : "challenge";
            if (modeArg != "all" && modeArg != name) continue;
            const int total = game.levelManager ? game.levelManager->GetTotalLevel(mode) : 0;
            for (int n = 1; n <= total; ++n)
                list.push_back({name, n, (assets / LevelManager::LevelAssetName(n, mode)).string()});
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const bool terminal = isatty(2);
    std::vector<nlohmann::ordered_json> reports(list.size());
    std::vector<Running> running;
    size_t next = 0, done = 0, states = 0;
    std::string self = "/proc/self/exe";
    auto launch = [&](size_t index) {
        const Job& job = list[index];
        int pipeFd[2];
        if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
        const std::string number = std::to_string(job.number), margins = std::to_string(margin),
                          seconds = std::to_string(maxSeconds);
        std::vector<std::string> args = {argv[0] ? argv[0] : "wriggle", "check-levels", "--one", job.file, "--number",
                                          number, "--mode", job.mode, "--margin", margins, "--max-seconds", seconds, "--assets", assets.string()};
        if (analyze) args.push_back("--analyze");
        std::vector<char*> cargs;
        for (auto& s : args) cargs.push_back(s.data());
        cargs.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, cargs.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFd[1]);
        if (rc != 0) {
            close(pipeFd[0]);
            return false;
        }
        running.push_back({pid, pipeFd[0], {}, index});
        return true;
    };
    auto finish = [&](Running& r) {
        int status = 0;
        waitpid(r.pid, &status, 0);
        close(r.fd);
        auto j = nlohmann::ordered_json::parse(r.out, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            j = nlohmann::ordered_json::object();
            j["mode"] = list[r.index].mode;
            j["level"] = list[r.index].number;
            j["ok"] = false;
            j["error"] = WIFSIGNALED(status) ? "the checking process died by signal " + std::to_string(WTERMSIG(status))
                                             : "the checking process failed";
        }
        if (j.contains("states") && j["states"].is_number()) states += j["states"].get<size_t>();
        reports[r.index] = j;
        ++done;
        if (terminal) {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\r%zu/%zu levels, %.0f states/s   ", done, list.size(),
                         t > 0 ? double(states) / t : 0.0);
        }
    };
    while (done < list.size()) {
        while (running.size() < size_t(jobs) && next < list.size()) {
            if (!launch(next)) {
                reports[next] = {{"mode", list[next].mode}, {"level", list[next].number}, {"ok", false},
                                 {"error", std::string("cannot start a checking process: ") + std::strerror(errno)}};
                ++done;
            }
            ++next;
        }
        if (running.empty()) continue;
        std::vector<pollfd> fds;
        for (auto& r : running) fds.push_back({r.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        for (size_t i = running.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].out.append(buf, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            finish(running[i]);
            running.erase(running.begin() + long(i));
        }
    }
    if (terminal && !list.empty()) std::fprintf(stderr, "\r%60s\r", "");

    int failed = 0;
    std::string lines;
    for (auto& j : reports) {
        if (!j.value("ok", false)) ++failed;
        lines += j.dump() + "\n";
    }
    if (outPath.empty()) {
        std::fputs(lines.c_str(), stdout);
    } else {
        std::string writeError;
        if (!WriteFileAtomically(outPath, lines, writeError)) {
            std::fprintf(stderr, "wriggle check-levels: cannot write %s: %s\n", outPath.c_str(), writeError.c_str());
            return 2;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nlohmann::ordered_json summary;
    summary["levels"] = list.size();
    summary["failed"] = failed;
    summary["states"] = states;
    summary["seconds"] = seconds;
    std::printf("%s\n", summary.dump().c_str());
    return failed ? 1 : 0;
}
