// wriggle check-levels [--mode normal|challenge|all] [--jobs N] [--margin M] [--max-seconds S] [--assets DIR]
// Solves every shipped level and checks its stored hint. The searches play
// the pure rules on several threads; the hints are played in a game here.
// `--one FILE --number N --mode M` checks one level.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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

// number stays 0 when --one is used without --number; jobs from the shipped list count from 1.
struct Job {
    std::string mode;  // "normal" or "challenge"
    int number = 0;
    std::string file;
};

// One level's search: the pure rules only, so searches run side by side.
struct Searched {
    // While this is false, only readError has a meaning and Report looks at nothing else here.
    bool read = false;
    std::string readError;
    LevelFile level;
    SolveResult r;
    nlohmann::ordered_json analysis;
};

// Runs on several threads at once, so it may only read its arguments and write to its own result.
// Anything that needs a Game or the log sink belongs in Report, which runs on the main thread. The
// level is returned along with the result because Report plays the hint stored in it.
Searched SearchOne(const Job& job, const std::filesystem::path& assets, double maxSeconds, bool analyze) {
    Searched s;
    if (!ReadPlayableLevel(job.file, assets, s.level, s.readError)) return s;
    s.read = true;
    if (analyze) {
        // The full graph gives the shortest solution too: one search serves both.
        AnalyzeLimits al;
        al.assets = assets;
        al.maxSeconds = maxSeconds;
        const LevelAnalysis a = AnalyzeLevel(s.level, al);
        // The analysis is copied into a SolveResult so that Report can judge both kinds of search
        // in the same way.
        s.r.solvable = a.solvable;
        s.r.moves = a.moves;
        s.r.states = a.states;
        // Report lets the search's error replace its own reason. An error beside a found solution
        // is therefore dropped here, or a passing level would show one; the analysis JSON still
        // holds it.
        s.r.error = a.solvable == true ? std::string() : a.error;
        s.analysis = AnalysisJson(a);
    } else {
        SolveLimits limits;
        limits.assets = assets;
        limits.maxSeconds = maxSeconds;
        s.r = SolveLevel(s.level, limits);
    }
    return s;
}

// The stored hint played in a game, and the level's report line.
nlohmann::ordered_json Report(const Job& job, const Searched& s, const std::filesystem::path& assets, int margin,
                              bool analyze) {
    nlohmann::ordered_json j;
    j["mode"] = job.mode;
    j["level"] = job.number;
    if (!s.read) {
        j["ok"] = false;
        j["error"] = s.readError;
        return j;
    }
    const SolveResult& r = s.r;
    const LevelFile& level = s.level;
    const int hintLength = int(level.hintData.allStep.size());
    bool hintWins = false;
    if (hintLength > 0) {
        // The sink is shared by the whole program: it is swapped for none while the hint plays and
        // put back afterwards. This is one reason hints are played one at a time.
        engine::LogSink quiet = engine::SetLogSink(nullptr);
        {
            // The inner block destroys the player and the game before the sink comes back, so
            // whatever they log while closing stays silent too.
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
    // The first reason that applies wins, and the order matters: without a solution, shortest is 0
    // and the length comparison would mean nothing. With a hint of 14 moves, a shortest solution
    // of 11 and margin 2, 14 > 13 fails the level as "3 moves longer".
    std::string why;
    const int shortest = int(r.moves.size());
    if (r.solvable != true) why = r.solvable ? "unsolvable" : "the search hit its time limit";
    else if (hintLength == 0) why = "no stored hint";
    else if (!hintWins) why = "the stored hint does not win";
    else if (hintLength > shortest + margin)
        why = "the stored hint is " + std::to_string(hintLength - shortest) + " moves longer than the shortest solution";
    j["ok"] = why.empty();
    if (!why.empty()) j["error"] = why;
    // The search's own message is more exact than the general reason, so it replaces it. ok has
    // already been decided and does not change.
    if (!r.error.empty()) j["error"] = r.error;
    if (analyze) j["analysis"] = s.analysis;
    return j;
}

nlohmann::ordered_json CheckOne(const Job& job, const std::filesystem::path& assets, int margin, double maxSeconds,
                                bool analyze) {
    return Report(job, SearchOne(job, assets, maxSeconds, analyze), assets, margin, analyze);
}

}  // namespace

int RunCheckLevels(int argc, char** argv) {
    std::string modeArg = "all", one, oneMode = "normal";
    // hardware_concurrency may return 0 when the count is unknown, so the inner max gives at least
    // one thread; the default never goes above six.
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
        // Writes out only on success, so a refused value leaves the default alone. A number too
        // large for long comes back from strtol as its limit, which is above every hi used here
        // and is refused like any other.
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
            if (!number(1, 256, jobs)) return Bad("--jobs needs a number of threads from 1");
        } else if (a == "--margin") {
            if (!number(0, 100000, margin)) return Bad("--margin needs a number of moves");
        } else if (a == "--max-seconds") {
            if (!value(v)) return Bad("--max-seconds needs a number of seconds");
            char* end = nullptr;
            maxSeconds = std::strtod(v.c_str(), &end);
            // The negated comparison refuses NaN as well as zero and negative times.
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
    // Checks one file on this thread and prints its report line. It returns 0 whatever the
    // verdict, so a caller has to read "ok" in the output. Any mode but challenge, including the
    // default all, counts as normal.
    if (!one.empty()) {
        const Job job{modeArg == "challenge" ? "challenge" : "normal", oneNumber, one};
        std::printf("%s\n", CheckOne(job, assets, margin, maxSeconds, analyze).dump().c_str());
        return 0;
    }

    // The shipped levels: as many of each mode as the scene counts.
    std::vector<Job> list;
    {
        // This game is built only to ask its level manager how many levels each mode has. The sink
        // is put back right after the constructor, and the game itself is gone at the end of the
        // block, before any search starts.
        engine::LogSink quiet = engine::SetLogSink(nullptr);
        GameOptions options;
        options.assets = assets;
        Game game(options);
        engine::SetLogSink(std::move(quiet));
        for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge}) {
            const std::string name = mode == GameMode::RoridAdove ? "normal" : "challenge";
            if (modeArg != "all" && modeArg != name) continue;
            // Without a level manager the total is 0 and the mode adds no jobs.
            const int total = game.levelManager ? game.levelManager->GetTotalLevel(mode) : 0;
            for (int n = 1; n <= total; ++n)
                list.push_back({name, n, (assets / LevelManager::LevelAssetName(n, mode)).string()});
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const bool terminal = isatty(2);
    // One slot per level, sized in advance, keeps the output in level order whatever order the
    // searches finish in.
    std::vector<nlohmann::ordered_json> reports(list.size());
    size_t done = 0, states = 0;
    // The searches run on `jobs` threads (they need no game); each level's
    // hint is then played here, one game at a time, in level order.
    std::vector<Searched> searched(list.size());
    // ready[i] tells that searched[i] is complete. Both are written by workers under the mutex,
    // and the vectors must not be resized while workers run.
    std::vector<char> ready(list.size(), 0);
    // Hands each level index to exactly one worker.
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::thread> workers;
#if defined(__EMSCRIPTEN__)
    const size_t threads = 0;  // no threads in the browser build: searched in turn below
#else
    // Zero threads means that the loop below searches each level itself just before reporting it.
    // There are never more threads than levels, so an empty list starts none.
    const size_t threads = jobs > 1 ? std::min(list.size(), size_t(jobs)) : 0;
#endif
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // Every worker leaves by drawing an index past the end. With 3 levels and 2 threads
            // the counter stops at 5.
            for (size_t i; (i = next.fetch_add(1)) < list.size();) {
                // The long search runs without the lock; the mutex is held only to hand over the
                // result. Searching under it would make the workers take turns.
                Searched one = SearchOne(list[i], assets, maxSeconds, analyze);
                std::lock_guard<std::mutex> lock(mutex);
                searched[i] = std::move(one);
                ready[i] = 1;
                cv.notify_all();
            }
        });
    // Goes through the levels in order even when later ones are finished first: if level 2 is done
    // before level 1, its result waits in its slot.
    for (size_t i = 0; i < list.size(); ++i) {
        if (threads == 0) {
            searched[i] = SearchOne(list[i], assets, maxSeconds, analyze);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is tested before sleeping and after every wake-up. A result that is
            // already there passes at once, and a notification for another level just sends this
            // thread back to waiting.
            cv.wait(lock, [&] { return ready[i] != 0; });
        }
        // Runs without the lock: once ready[i] is set, no worker touches slot i again, and the
        // others can hand in results while the hint plays.
        reports[i] = Report(list[i], searched[i], assets, margin, analyze);
        // The report has copied what it needs, so the level and its analysis are released now
        // instead of piling up over the whole list.
        searched[i] = Searched{};
        // A level that could not be read has no "states" key. Testing with contains first also
        // keeps the [] operator from adding a null entry to the report.
        if (reports[i].contains("states") && reports[i]["states"].is_number()) states += reports[i]["states"].get<size_t>();
        ++done;
        if (terminal) {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\r%zu/%zu levels, %.0f states/s   ", done, list.size(),
                         t > 0 ? double(states) / t : 0.0);
        }
    }
    // Each thread must be joined before the vector goes, since destroying a joinable std::thread
    // ends the program. All results have been taken by now, so the workers only have to run out of
    // indices.
    for (auto& w : workers) w.join();
    // Overwrites the progress line with 60 blanks and returns to its start, so the next terminal
    // output begins on a clean line.
    if (terminal && !list.empty()) std::fprintf(stderr, "\r%60s\r", "");

    int failed = 0;
    std::string lines;
    for (auto& j : reports) {
        // A report without "ok" counts as failed.
        if (!j.value("ok", false)) ++failed;
        lines += j.dump() + "\n";
    }
    if (outPath.empty()) {
        std::fputs(lines.c_str(), stdout);
    } else {
        std::string writeError;
        // When the file cannot be written the command returns 2 and prints no summary.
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
    // The summary goes to standard output even with --out, which moves only the level lines. The
    // exit code is 1 if any level failed and 0 otherwise, also for an empty list.
    std::printf("%s\n", summary.dump().c_str());
    return failed ? 1 : 0;
}
