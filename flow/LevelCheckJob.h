#pragma once
// The editor's check: the solver on a level, then the analyser's measures,
// run in the game's own process a slice at a time (a few milliseconds a
// frame), so it works wherever the game does, the browser too, and no frame
// waits for it. Stop() ends it at once and frees what the search held.
// The searches live above this layer; the game attaches them.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/HintData.h"
#include "core/LevelFile.h"

class LevelCheckJob {
public:
    static constexpr size_t kMaxStates = 3000000;
    static constexpr size_t kMaxAnalyzedStates = 300000;
    // What the solver may hold at once, beside the game, on a phone: a level
    // needing more is too large to check, as one with too many positions.
    static constexpr size_t kMaxHeldBytes = size_t(64) << 20;

    // One search in slices, as the game provides it.
    class Search {
    public:
        virtual ~Search() = default;
        // About `seconds` more of it; true once it has ended.
        virtual bool Advance(double seconds) = 0;
        size_t states = 0, depth = 0;  // while it runs; states also at the end
        size_t heldBytes = 0;          // while it runs: the most it held, by the byte budget's count
        // At the end. The solver's: solvable (empty: the state bound came
        // first), moves, hint, error. The analyser's: measures (empty when it
        // could not see the whole graph).
        std::optional<bool> solvable;
        bool heldBytesReached = false;  // the byte budget, not the state bound, came first
        std::string moves, error, measures;
        HintData hint;
    };
    using MakeSearch =
        std::function<std::unique_ptr<Search>(const LevelFile& level, size_t maxStates, size_t maxHeldBytes)>;
    static void Attach(MakeSearch solve, MakeSearch measure);
    // A solver is attached.
    static bool Available();

    LevelCheckJob() = default;
    LevelCheckJob(const LevelCheckJob&) = delete;
    LevelCheckJob& operator=(const LevelCheckJob&) = delete;

    bool Start(const LevelFile& level, std::string& error);
    // About `seconds` more of the check; true while it runs.
    bool Step(double seconds);
    void Stop();
    bool Running() const { return bool(search_); }

    // While running.
    size_t states = 0, depth = 0, heldBytes = 0;
    // How near the check is to a bound: whichever of positions and bytes comes first.
    double Fraction() const {
        const double byStates = double(states) / double(kMaxStates);
        const double byBytes = maxHeldBytes > 0 ? double(heldBytes) / double(maxHeldBytes) : 0.0;
        return byStates > byBytes ? byStates : byBytes;
    }
    // The solver's byte budget for the next Start.
    size_t maxHeldBytes = kMaxHeldBytes;
    // When done: true solvable (with `moves` and `hint`), false not, empty when
    // stopped or cut off by the state limit or the byte budget (then
    // `heldBytesReached`, and `states` says how far it got).
    std::optional<bool> solvable;
    bool heldBytesReached = false;
    bool stopped = false;
    std::string moves;
    HintData hint;
    std::string measures;  // the analyser's, after a solvable result
    bool Measuring() const { return measuring_ && search_; }
    std::string error;

private:
    LevelFile level_;
    std::unique_ptr<Search> search_;
    bool measuring_ = false;
};
