#pragma once
// The play rules in search mode: the rule state of one level and the pure
// step the game plays (rules/), with the state's compact encoding as the key.
// Nothing is drawn, waited for or stored.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Math.h"
#include "rules/Rules.h"

class RuleSearch {
public:
    // Opens the level and settles its opening. `assets` is accepted for the
    // callers that pass the scene configuration; the rules need none.
    explicit RuleSearch(const LevelFile& level, const std::filesystem::path& assets = {});
    RuleSearch(const RuleSearch&) = delete;
    RuleSearch& operator=(const RuleSearch&) = delete;

    enum class Outcome { Refused, Moved, Won, Lost };

    // False when the opening already ended the level (or it has no worm).
    bool Playable() const { return playable_; }
    // Plays one letter (U, D, L, R) from the current state and settles.
    // A move that changes nothing (a jump on the spot) reports Moved.
    Outcome Play(char letter);
    // The current settled state as a key; Restore(key) brings it back.
    void Key(std::string& out) const { rules::Encode(level_, start_, state_, out); }
    std::string Key() const {
        std::string k;
        Key(k);
        return k;
    }
    // False (the state left as it was) for a key that is not of this level.
    bool Restore(std::string_view key);
    const std::string& StartKey() const { return startKey_; }

    // The last accepted move's hint step: the cell the head moved into and
    // the direction number (1 up, 2 down, 3 left, 4 right).
    engine::Vec2Int LastStepCell() const { return lastCell_; }
    int LastStepDirection() const { return lastDirection_; }

    // The grid rows and the worm now, as `wriggle play` reports them.
    std::vector<std::string> Rows() const;
    std::vector<engine::Vec2Int> Worm() const { return state_.worm; }

    const rules::RuleLevel& Level() const { return level_; }
    const rules::RuleState& State() const { return state_; }
    // Puts a state taken from State() back (the search's quick restore).
    void SetState(const rules::RuleState& s) { state_ = s; }
    const rules::RuleState& Start() const { return start_; }

private:
    rules::RuleLevel level_;
    rules::RuleState start_, state_, scratch_;
    bool playable_ = false;
    std::string startKey_;
    engine::Vec2Int lastCell_{0, 0};
    int lastDirection_ = 0;
    rules::Events events_;
};
