/*
 * Runs one level from set-up to result without a screen, stepping the game's world by hand. The
 * level is opened by the game controller, the moves go in through HeadlessPlayer, and the flow
 * then gets time to pay out and report. The JSON is assembled only after that, from the play
 * result, the store and the events sent. Each wait has a time limit, so a stalled flow cannot hang
 * the run.
 */
#include "game/FlowPlayer.h"

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "core/LevelMap.h"
#include "engine/Log.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "flow/SaveProblemNotice.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "services/AnalyticsManager.h"

namespace {
// A step with no known direction becomes a letter the player refuses.
char Letter(int direction) {
    const char letter = HeadlessPlayer::LetterOfDirection(direction);
    return letter ? letter : '?';
}

// Frames until `done` holds, at most `seconds` of game time.
template <class F>
void RunUntil(Game& game, double seconds, F done) {
    // Counts 60 steps to the second, so 30 seconds are at most 1800 steps. The condition is tested
    // before each step, and running out of time is not reported: callers have to look at the state
    // themselves.
    for (int i = 0; i < int(seconds * 60) && !done(); ++i) game.world.Step();
}
}  // namespace

bool PlayThroughFlow(const FlowPlayOptions& options, std::string& json, std::string& error, std::string* trace,
                     std::string* saveProblem, std::string* setAside) {
    // Created before the game so that messages from its construction are captured too.
    engine::LogCapture log;
    GameOptions gameOptions;
    gameOptions.assets = options.assets;
    gameOptions.dataFolder = options.dataFolder;
    Game game(gameOptions);
    auto& gc = *game.gameController;
    auto& lm = *game.levelManager;

    gc.SetUp(options.number, options.mode);
    RunUntil(game, 30, [&] { return !gc.IsSettingUp(); });
    // A missing level map is the sign of a failed set-up; the level manager's own message is
    // preferred when it has one.
    if (!lm.selectedLevelMap) {
        error = lm.lastError.empty() ? "level " + std::to_string(options.number) + " could not be set up" : lm.lastError;
        return false;
    }
    RunUntil(game, 30, [&] { return !game.controller->isMoving; });  // the opening

    std::string moves = options.moves;
    // The recorded steps replace options.moves entirely.
    if (options.useHint) {
        moves.clear();
        for (const auto& step : static_cast<ZindleLevelMap*>(lm.selectedLevelMap)->hintData.allStep)
            moves += Letter(step.Direction);
        if (moves.empty()) {
            error = LevelManager::LevelAssetName(options.number, options.mode) + " has no recorded solution";
            return false;
        }
    }
    HeadlessPlayer player(game);
    player.PlayAll(moves);
    const PlayResult result = player.Result();

    // Let the flow finish the level (its report comes a second after the win,
    // the screen half a second later), and wait until every event has been sent.
    if (result.outcome == "won") RunUntil(game, 10, [&] { return gc.loadedLevelCount == 0; });
    if (result.outcome == "lost") RunUntil(game, 10, [&] { return gc.isLevelDone; });
    // The extra 1.3 seconds add about 78 frames to the flow's own delay. A level still in play has
    // no ending to wait for.
    if (result.outcome != "playing") game.world.StepFrames(int((gc.timeWaitShowWin + 1.3) * 60));
    // Read after the wait above, once the flow has had its time to pay.
    const int earned = gc.currentEarnedCoin;
    RunUntil(game, 60, [&] { return game.analytics->sendingCount == 0; });

    // The ordered JSON type keeps the play result's fields first and the added ones in the order
    // written here.
    auto out = nlohmann::ordered_json::parse(result.ToJson());
    out["earnedCoins"] = earned;
    out["coins"] = PrefInfo::ReadCount("GEM", 0);
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const auto& e : game.analytics->sent) events.push_back(e.name);
    out["events"] = events;
    if (const std::string keptAs = game.world.Prefs().SetAside(); !keptAs.empty()) {
        out["progressSetAside"] = keptAs;
        out["notice"] = SaveProblemNotice::ResetText(keptAs);
    }
    json = out.dump();

    // Appends to the caller's string, grouped by kind and not by time.
    if (trace) {
        for (auto& l : log.debug) *trace += "debug: " + l + "\n";
        for (auto& l : log.error) *trace += "error: " + l + "\n";
        for (auto& s : game.sound->requested)
            *trace += std::string("sound: ") + SFXName(s.sfx) + " " + std::to_string(s.volume) + " " +
                      std::to_string(s.delay) + "\n";
        for (auto& e : game.analytics->sent) *trace += "event: " + e.name + "\n";
    }
    // Asked for last, after all the steps that could write progress.
    if (saveProblem) *saveProblem = game.world.Prefs().SaveProblem();
    if (setAside) *setAside = game.world.Prefs().SetAside();
    return true;
}
