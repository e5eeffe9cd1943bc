#include "flow/LevelCheckJob.h"

#include <atomic>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "undo_hint/HintManager.h"

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

bool LevelCheckJob::Available() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

LevelCheckJob::~LevelCheckJob() { Stop(); }

bool LevelCheckJob::Start(const LevelFile& level, const fs::path& program, std::string& error) {
#if defined(__EMSCRIPTEN__)
    (void)level;
    (void)program;
    error = "checking needs the desktop game";
    return false;
#else
    Stop();
    solvable.reset();
    stopped = false;
    moves.clear();
    measures.clear();
    hint = {};
    this->error.clear();
    states = depth = 0;
    outText_.clear();
    errText_.clear();
    static std::atomic<int> counter{0};
    file_ = fs::temp_directory_path() /
            ("wriggle-check-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".json");
    if (!WriteFileAtomically(file_, WriteLevel(level), error)) return false;
    program_ = program;
    analyzing_ = false;
    const std::string file = file_.string(), limit = std::to_string(kMaxStates);
    if (!Spawn({program.string(), "solve", "--level", file, "--max-states", limit, "--write-hint", "--progress"})) {
        std::error_code ec;
        fs::remove(file_, ec);
        error = "cannot start the check";
        return false;
    }
    return true;
#endif
}

#if !defined(__EMSCRIPTEN__)
bool LevelCheckJob::Spawn(std::vector<std::string> args) {
    outText_.clear();
    errText_.clear();
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return false;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return false;
    }
    pid_ = pid;
    out_ = outPipe[0];
    err_ = errPipe[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
    return true;
}
#endif

bool LevelCheckJob::Poll() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    if (pid_ <= 0) return false;
    char buf[4096];
    for (auto [fd, text] : {std::pair{out_, &outText_}, std::pair{err_, &errText_}}) {
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text->append(buf, size_t(n));
    }
    // The last whole progress line.
    const size_t end = errText_.rfind('\n');
    if (end != std::string::npos) {
        const size_t start = errText_.rfind("progress ", end);
        if (start != std::string::npos) {
            std::istringstream line(errText_.substr(start + 9, end - start - 9));
            line >> states >> depth;
        }
        errText_.erase(0, end + 1);
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ssize_t n;
        while ((n = read(out_, buf, sizeof buf)) > 0) outText_.append(buf, size_t(n));
        pid_ = -1;
        Finish(status);
        return pid_ > 0;  // the measures may follow
    }
    return true;
#endif
}

void LevelCheckJob::Finish(int status) {
#if !defined(__EMSCRIPTEN__)
    close(out_);
    close(err_);
    out_ = err_ = -1;
    std::error_code ec;
    const auto j = nlohmann::json::parse(outText_, nullptr, false);
    if (analyzing_) {
        // The measures are extra: without them the check still stands.
        analyzing_ = false;
        if (WIFEXITED(status) && j.is_object() && j.value("complete", false)) {
            char text[256];
            std::snprintf(text, sizeof text, "difficulty %.1f, %d trap steps, greedy player %s, random players win %.0f%%",
                          j.value("difficulty", 0.0), j.value("trapSteps", 0), j.value("greedyWins", false) ? "wins" : "loses",
                          100 * j.value("randomWinRate", 0.0));
            measures = text;
        }
        fs::remove(file_, ec);
        return;
    }
    if (!WIFEXITED(status) || j.is_discarded() || !j.is_object()) {
        error = "the check stopped unexpectedly";
    } else {
        if (j.contains("error") && j["error"].is_string()) error = j["error"].get<std::string>();
        if (j.contains("solvable") && j["solvable"].is_boolean()) solvable = j["solvable"].get<bool>();
        if (j.contains("moves") && j["moves"].is_string()) moves = j["moves"].get<std::string>();
        if (j.contains("states") && j["states"].is_number_unsigned()) states = j["states"].get<size_t>();
        if (solvable == true) {
            LevelFile solved;
            std::string why;
            if (ReadLevelFile(file_, solved, why)) hint = solved.hintData;
            // Then how much thinking it takes, from the analyser.
            analyzing_ = Spawn({program_.string(), "analyze", file_.string(), "--json", "--no-tools", "--max-states",
                                std::to_string(kMaxAnalyzedStates)});
            if (analyzing_) return;
        }
    }
    fs::remove(file_, ec);
#else
    (void)status;
#endif
}

void LevelCheckJob::Stop() {
#if !defined(__EMSCRIPTEN__)
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(out_);
    close(err_);
    out_ = err_ = -1;
    // Stopped while measuring: the solution found stands.
    stopped = !analyzing_;
    analyzing_ = false;
    std::error_code ec;
    fs::remove(file_, ec);
#endif
}
