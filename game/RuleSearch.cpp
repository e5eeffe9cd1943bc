/*
 * Wraps one level's rule state so that a search can play a letter, save the position as a key and
 * return to it. Moves change the current state in place, while the opening state stays fixed
 * because keys are encoded and decoded against it.
 */
#include "game/RuleSearch.h"

RuleSearch::RuleSearch(const LevelFile& level, const std::filesystem::path&) {
    const bool ok = rules::SetUp(level.mapData, level_, start_);
    playable_ = ok && start_.outcome == rules::Outcome::Playing && start_.worm.size() >= 2;
    state_ = start_;
    Key(startKey_);
}

RuleSearch::Outcome RuleSearch::Play(char letter) {
    bool ok = false;
    const rules::Move move = rules::MoveOfLetter(letter, &ok);
    if (!ok || state_.outcome != rules::Outcome::Playing || state_.worm.size() < 2) return Outcome::Refused;
    static constexpr engine::Vec2Int kSteps[5] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // Worked out before the step, which may move the head; y grows downwards, so up is -1.
    const engine::Vec2Int cell = state_.worm[0] + kSteps[int(move)];
    lastCell_ = cell;
    if (!rules::Step(level_, state_, move, &events_)) return Outcome::Refused;
    // A jump leaves the direction of the previous move in place.
    const bool hop = !events_.empty() && events_[0].kind == rules::EventKind::Jumped;
    if (!hop) lastDirection_ = int(move);
    if (state_.outcome == rules::Outcome::Won) return Outcome::Won;
    if (state_.outcome == rules::Outcome::Lost) return Outcome::Lost;
    return Outcome::Moved;
}

bool RuleSearch::Restore(std::string_view key) {
    // Decoding into the scratch state keeps a bad key from leaving the current one half written.
    if (!rules::Decode(level_, start_, key, scratch_)) return false;
    std::swap(state_, scratch_);
    return true;
}

std::vector<std::string> RuleSearch::Rows() const {
    MapData m;
    m.SizeX = level_.sizeX;
    m.SizeY = level_.sizeY;
    m.Data = state_.grid;
    std::vector<std::string> rows;
    for (int y = 0; y < m.SizeY; ++y) rows.push_back(m.RowString(y));
    return rows;
}
