#include "game/HeadlessPlayer.h"

#include <nlohmann/json.hpp>

#include "gameplay/GameplayController_Zindle.h"
#include "scene/MapPreviewer.h"
#include "undo_hint/HintManager.h"

std::string PlayResult::ToJson() const {
    nlohmann::ordered_json j;
    j["outcome"] = outcome;
    j["rows"] = rows;
    nlohmann::ordered_json w = nlohmann::ordered_json::array();
    for (auto p : worm) w.push_back({p.x, p.y});
    j["worm"] = w;
    j["movesPlayed"] = movesPlayed;
    j["refused"] = refused;
    return j.dump();
}

void HeadlessPlayer::Open(const LevelFile& level, int number, GameMode mode) {
    movesPlayed_ = 0;
    refused_.clear();
    game_.LoadLevel(level, number, mode);
    Settle();
}

bool HeadlessPlayer::Ended() const {
    const auto* gc = game_.controller;
    return gc->reportedWin || gc->reportedLose || !gc->isAlive;
}

int HeadlessPlayer::TimedRoutines() const {
    const auto* gc = game_.controller;
    int n = gc->RunningDropGroups();
    if (gc->isMoving || gc->isMoveSlideBar) ++n;
    if (game_.mapPreviewer && game_.mapPreviewer->IsBusy()) ++n;
    return n;
}

bool HeadlessPlayer::Busy() const { return TimedRoutines() > 0; }

void HeadlessPlayer::Settle() {
    // A level that never settles (it should not happen) is cut off after a
    // generous span of play time.
    const float frame = game_.world.FixedDeltaTime();
    double budget = 600.0;
    // A routine started within a frame takes no time from it (the engine sees
    // to that), so what a large step's routine starts as it ends - a fall, the
    // objects falling with it - runs on in the next frames, and is counted there.
    for (int running; (running = TimedRoutines()) > 0 && !Ended() && budget > 0;) {
        const float dt = !perFrame && running == 1 ? largeStep : frame;
        game_.world.Step(dt);
        budget -= dt;
        ++frames_;
    }
}

bool HeadlessPlayer::Play(char letter) {
    if (Ended()) return false;
    auto* gc = game_.controller;
    const int index = movesPlayed_++;
    bool accepted = false;
    switch (letter) {
        case 'U': gc->MoveUp(); break;
        case 'D': gc->MoveDown(); break;
        case 'L': gc->MoveLeft(); break;
        case 'R': gc->MoveRight(); break;
        case 'Z': accepted = gc->Undo(); break;
        default: break;
    }
    if (letter != 'Z') accepted = gc->isMoving;
    if (!accepted) refused_.push_back(index);
    Settle();
    return accepted;
}

void HeadlessPlayer::PlayAll(std::string_view moves) {
    for (char c : moves) {
        if (Ended()) break;
        Play(c);
    }
}

PlayResult HeadlessPlayer::Result() const {
    PlayResult r;
    const auto* gc = game_.controller;
    r.outcome = gc->reportedWin ? "won" : (gc->reportedLose || !gc->isAlive) ? "lost" : "playing";
    for (int y = 0; y < gc->CurrentMapData.SizeY; ++y) r.rows.push_back(gc->CurrentMapData.RowString(y));
    r.worm = gc->listSnakePosition;
    r.movesPlayed = movesPlayed_;
    r.refused = refused_;
    return r;
}

char HeadlessPlayer::LetterOfDirection(int direction) {
    switch (direction) {
        case 1: return 'U';
        case 2: return 'D';
        case 3: return 'L';
        case 4: return 'R';
        default: return 0;
    }
}

int HeadlessPlayer::PlayHint() {
    auto* hint = game_.hint;
    if (!hint || Ended()) return 0;
    game_.controller->Hint();
    Settle();
    // While a recording runs the shown hint grows by every move: play the steps it had.
    const int steps = int(hint->currentHintData.allStep.size());
    int played = 0;
    while (hint->isShowingHint && !Ended() && played < steps) {
        const int index = hint->currentIndex;
        if (index < 0 || size_t(index) >= hint->currentHintData.allStep.size()) break;
        const char letter = LetterOfDirection(hint->currentHintData.allStep[size_t(index)].Direction);
        if (!letter || !Play(letter)) break;
        ++played;
        // A move that did not take the step (a jump on the spot) would repeat forever.
        if (hint->isShowingHint && hint->currentIndex == index) break;
    }
    return played;
}
