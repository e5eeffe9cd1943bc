#pragma once
// The editor's check: the solver run on a level in a program of its own
// (`wriggle solve`), so the frame loop never waits for it and the running
// game's scene is never touched by the solver's. Polled once a frame; Stop()
// ends it at once. Not available where programs cannot be started (the web).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/LevelFile.h"

class LevelCheckJob {
public:
    static constexpr size_t kMaxStates = 3000000;
    static constexpr size_t kMaxAnalyzedStates = 300000;
    ~LevelCheckJob();
    static bool Available();
    // `program` is the game's own executable.
    bool Start(const LevelFile& level, const std::filesystem::path& program, std::string& error);
    // Reads what the search has said; true while it runs.
    bool Poll();
    void Stop();
    bool Running() const { return pid_ > 0; }

    // While running.
    size_t states = 0, depth = 0;
    double Fraction() const { return double(states) / double(kMaxStates); }
    // When done: true solvable (with `moves` and `hint`), false not, empty when
    // stopped or cut off by the state limit.
    std::optional<bool> solvable;
    bool stopped = false;
    std::string moves;
    HintData hint;
    std::string measures;  // the analyser's, after a solvable result
    bool Measuring() const { return analyzing_ && pid_ > 0; }
    std::string error;

private:
    void Finish(int status);
    bool Spawn(std::vector<std::string> args);
    bool analyzing_ = false;
    std::filesystem::path program_;
    int pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string outText_, errText_;
    std::filesystem::path file_;
};
