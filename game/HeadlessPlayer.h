#pragma once
// Plays a level by move letters on a headless game, settling after the
// opening and after every letter: what `wriggle play`, the tests and the
// benchmark use.
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Math.h"
#include "game/Game.h"

struct PlayResult {
    std::string outcome;  // "won", "lost" or "playing"
    std::vector<std::string> rows;
    std::vector<engine::Vec2Int> worm;
    int movesPlayed = 0;
    std::vector<int> refused;
    std::string ToJson() const;
};

class HeadlessPlayer {
public:
    explicit HeadlessPlayer(Game& game) : game_(game) {}

    // Time given to one frame while settling. Large frames are used only while
    // a single timed routine runs, where only its end matters; whenever two
    // run side by side the player steps at the normal frame time.
    float largeStep = 10.f;
    // Step every frame at the normal frame time (the reference behaviour).
    bool perFrame = false;

    // Starts the level and settles its opening.
    void Open(const LevelFile& level, int number = 1, GameMode mode = GameMode::RoridAdove);
    // Plays one letter (U, D, L, R, Z) and settles; false when it was refused.
    // Letters after the level has ended are not played.
    bool Play(char letter);
    // Plays every letter, stopping at the end of the level.
    void PlayAll(std::string_view moves);
    // Uses the hint booster (restarting the level when a move was made) and
    // plays the shown steps until the hint is over, a step is refused or the
    // level ends. Returns the number of steps played.
    int PlayHint();
    static char LetterOfDirection(int direction);
    static bool IsMoveLetter(char c) { return c == 'U' || c == 'D' || c == 'L' || c == 'R' || c == 'Z'; }

    bool Ended() const;
    // Steps the world until nothing of the rules runs any more.
    void SettleNow() { Settle(); }
    PlayResult Result() const;
    int FramesStepped() const { return frames_; }

private:
    void Settle();
    bool Busy() const;
    int TimedRoutines() const;
    Game& game_;
    int movesPlayed_ = 0;
    std::vector<int> refused_;
    int frames_ = 0;
};
