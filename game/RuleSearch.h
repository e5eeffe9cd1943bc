#pragma once
// The play rules in search mode: a rules-only scene (no flow, store, sound,
// analytics, hints, HUD or camera) playing one level with the very controller,
// mechanisms and settling of `wriggle play`. Between moves only the rule
// state is captured and restored, as a compact key: the grid's changes
// against the opening grid, the worm, the mechanisms' switches and, while a
// VIP apple is left, the tail cell of the state before the last move (where
// the apple's second segment goes).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Math.h"

class Game;
class HeadlessPlayer;

class RuleSearch {
public:
    // Opens the level and settles its opening. `assets` gives the scene
    // configuration (pool sizes); empty: the built-in sizes.
    explicit RuleSearch(const LevelFile& level, const std::filesystem::path& assets = {});
    ~RuleSearch();
    RuleSearch(const RuleSearch&) = delete;
    RuleSearch& operator=(const RuleSearch&) = delete;

    enum class Outcome { Refused, Moved, Won, Lost };

    // False when the opening already ended the level (or it has no worm).
    bool Playable() const { return playable_; }
    // Plays one letter (U, D, L, R) from the current state and settles.
    // A move that changes nothing (a jump on the spot) reports Moved.
    Outcome Play(char letter);
    // The current settled state as a key; Restore(key) brings it back.
    void Key(std::string& out) const;
    std::string Key() const {
        std::string k;
        Key(k);
        return k;
    }
    void Restore(std::string_view key);
    const std::string& StartKey() const { return startKey_; }

    // The last accepted move's hint step: the cell the head moved into and
    // the direction number (1 up, 2 down, 3 left, 4 right).
    engine::Vec2Int LastStepCell() const;
    int LastStepDirection() const;

    Game& game() { return *game_; }
    // The grid rows and the worm now, as `wriggle play` reports them.
    std::vector<std::string> Rows() const;
    std::vector<engine::Vec2Int> Worm() const;

private:
    void Settle();
    bool Ended() const;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<Game> game_;
    bool playable_ = false;
    std::string startKey_;
    // The opening grid with the worm's cells empty.
    std::vector<char16_t> base_;
    int sizeX_ = 0;
    bool hasTeleports_ = false;
    bool hasVip_ = false;
    // Scratch, reused from move to move.
    mutable std::vector<char16_t> scratch_;
    mutable std::string diff_;
    std::vector<engine::Vec2Int> snake_;
    std::vector<engine::Vec2Int> rockCells_, bombCells_, remoteCells_;
    // Loose-object cells of the opening grid; with the changed cells they
    // give the cells of every rock, bomb and remote trigger.
    std::vector<uint32_t> baseLoose_;
};
