// wriggle play --level FILE (--moves MOVES | --hint) [--record OUT.json] [--trace] [--number N] [--mode normal|challenge]
// wriggle play --number N [--mode normal|challenge] [--data-dir DIR] --moves MOVES|--hint [--trace]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Commands.h"
#include "audio/SoundManager.h"
#include "core/LevelFile.h"
#include "engine/Log.h"
#include "engine/Desktop.h"
#include "game/FlowPlayer.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "game/PlayableLevel.h"
#include "services/AnalyticsManager.h"
#include "undo_hint/HintManager.h"

namespace {

// The player's store was unreadable, set aside and started afresh.
constexpr int kExitProgressSetAside = 3;

// Gives 2 for bad arguments and for levels or folders that cannot be used, so that callers can
// return it directly.
int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle play: %s\n", message.c_str());
    return 2;
}

const char* kUsage =
    "usage: wriggle play --level FILE (--moves MOVES | --hint) [--record OUT.json] [--trace] [--number N]"
    " [--mode normal|challenge] (MOVES: U D L R, Z undoes one; --hint plays the recorded solution, after MOVES"
    " through the hint booster; --record writes the moves of a win as a hint file)"
    " or wriggle play --number N [--mode normal|challenge] [--data-dir DIR] --moves MOVES|--hint [--trace]";

}  // namespace

// Plays moves without a window, by one of two routes. A number without a level goes through
// PlayThroughFlow and the player's store; a level file is played in a Game built here. With both
// given, the file is played and the number is only passed on to Open.
int RunPlay(int argc, char** argv) {
    std::string levelPath, moves, recordPath;
    bool haveLevel = false, haveMoves = false, trace = false, haveNumber = false, useHint = false, record = false;
    std::string dataDir;
    int number = 1;
    GameMode mode = GameMode::RoridAdove;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--level") {
            if (!value(levelPath)) return Bad("--level needs a file");
            haveLevel = true;
        } else if (a == "--moves") {
            // An empty string still counts as given, because the flag and not the text is tested
            // later.
            if (!value(moves)) return Bad("--moves needs the move letters");
            haveMoves = true;
        } else if (a == "--hint") {
            useHint = true;
        } else if (a == "--record") {
            if (!value(recordPath) || recordPath.empty()) return Bad("--record needs an output file");
            record = true;
        } else if (a == "--data-dir") {
            if (!value(dataDir) || dataDir.empty()) return Bad("--data-dir needs a folder");
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--number") {
            if (!value(v)) return Bad("--number needs a level number");
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // The empty check is needed because strtol leaves end at the terminator for an empty
            // string too. An overflowing number is clamped to the largest long and so fails the
            // upper limit.
            if (v.empty() || *end || n < 1 || n > 100000) return Bad("--number must be a level number from 1");
            number = int(n);
            haveNumber = true;
        } else if (a == "--mode") {
            if (!value(v)) return Bad("--mode needs normal or challenge");
            if (v == "normal") mode = GameMode::RoridAdove;
            else if (v == "challenge") mode = GameMode::Challenge;
            else return Bad("--mode must be normal or challenge");
        } else {
            return Bad("unknown argument '" + a + "'; " + kUsage);
        }
    }
    // This route wants exactly one of --moves and --hint: the two flags are equal when both or
    // neither were given, and that is refused.
    if (!haveLevel && haveNumber) {
        // By number, through the game flow and the player's store.
        if (haveMoves == useHint) return Bad(std::string("give either --moves or --hint; ") + kUsage);
        if (record) return Bad(std::string("--record goes with --level; ") + kUsage);
        // The letters are checked before the flow starts, so a typing error ends the command
        // before the player's store is involved.
        for (size_t i = 0; i < moves.size(); ++i)
            if (!HeadlessPlayer::IsMoveLetter(moves[i]))
                return Bad("bad move letter '" + std::string(1, moves[i]) + "' at index " + std::to_string(i) +
                           " (letters are U, D, L, R and Z)");
        FlowPlayOptions options;
        options.number = number;
        options.mode = mode;
        options.assets = engine::Assets::FindRoot(argv[0]);
        // The default folder is asked for only when none was given, and it may come back empty,
        // which the next line refuses.
        options.dataFolder = dataDir.empty() ? engine::DefaultDataFolder() : std::filesystem::path(dataDir);
        if (options.dataFolder.empty()) return Bad("no data folder (give --data-dir DIR)");
        options.useHint = useHint;
        options.moves = moves;
        std::string json, error, traceText, saveProblem, setAside;
        if (!PlayThroughFlow(options, json, error, trace ? &traceText : nullptr, &saveProblem, &setAside))
            return Bad(error);
        // The result is printed before the store is looked at, so a storage problem changes the
        // exit status but does not hide how the play went.
        std::printf("%s\n", json.c_str());
        if (trace) std::fprintf(stderr, "%s", traceText.c_str());
        // Tested before the save problem, so status 3 wins over status 1 when both texts are
        // filled.
        if (!setAside.empty()) {
            std::fprintf(stderr, "wriggle play: the saved progress could not be read; it was kept as %s\n",
                         setAside.c_str());
            return kExitProgressSetAside;
        }
        if (!saveProblem.empty()) {
            std::fprintf(stderr, "wriggle play: progress cannot be saved: %s\n", saveProblem.c_str());
            return 1;
        }
        return 0;
    }
    if (!dataDir.empty()) return Bad(std::string("--data-dir goes with --number, not --level; ") + kUsage);
    // Unlike the route by number, a level file may have both --moves and --hint: the moves are
    // played first and the hint carries on from there.
    if (!haveLevel || (!haveMoves && !useHint))
        return Bad(std::string("--level and --moves are required (or --hint); ") + kUsage);
    // A shown hint becomes the recording itself; a recorded solution comes from played moves.
    if (record && useHint) return Bad("--record records the moves given with --moves; it does not go with --hint");
    for (size_t i = 0; i < moves.size(); ++i)
        if (!HeadlessPlayer::IsMoveLetter(moves[i]))
            return Bad("bad move letter '" + std::string(1, moves[i]) + "' at index " + std::to_string(i) +
                       " (letters are U, D, L, R and Z)");

    // The scene configuration (pool sizes) comes with the assets; the level is
    // read, and refused, before anything is built.
    const auto assetsRoot = engine::Assets::FindRoot(argv[0]);
    LevelFile level;
    std::string error;
    if (!ReadPlayableLevel(levelPath, assetsRoot, level, error)) return Bad(error);
    // Refused here because a hint without steps would leave nothing to play.
    if (useHint && level.hintData.allStep.empty()) return Bad(levelPath + ": the level has no recorded solution");

    // Declared before the game, so it exists while the game is built and is destroyed after it.
    engine::LogCapture log;
    Game game;
    // The root has to be set before Open, which puts the level into this game.
    game.world.GetAssets().SetRoot(assetsRoot);

    HeadlessPlayer player(game);
    player.Open(level, number, mode);
    // Recording is set up between opening the level and playing the first move, so that it covers
    // all the moves. The path is stored before the new record is started.
    if (record) {
        game.hint->savePath = recordPath;
        game.hint->SetupNewRecord();
    }
    // With --hint alone the moves are empty and the hint starts from the opening position.
    player.PlayAll(moves);
    if (useHint) player.PlayHint();
    const PlayResult result = player.Result();
    std::printf("%s\n", result.ToJson().c_str());

    // The trace goes to stderr, so stdout holds just the JSON line and can be parsed.
    if (trace) {
        for (auto& l : log.debug) std::fprintf(stderr, "debug: %s\n", l.c_str());
        for (auto& l : log.error) std::fprintf(stderr, "error: %s\n", l.c_str());
        for (auto& s : game.sound->requested)
            std::fprintf(stderr, "sound: %s %g %g\n", SFXName(s.sfx), double(s.volume), double(s.delay));
        for (auto& e : game.analytics->requested) std::fprintf(stderr, "event: %s\n", e.c_str());
    }
    if (record) {
        // Only a win counts as a recording, so any other outcome gives status 1. Without --record,
        // a play that is not won still returns 0, and the outcome must be read from the JSON.
        if (result.outcome != "won") {
            std::fprintf(stderr, "wriggle play: the moves did not win the level; %s was not written\n",
                         recordPath.c_str());
            return 1;
        }
        // A win alone is not enough: the hint manager keeps a failed save as text, which has to be
        // turned into an exit status here.
        if (!game.hint->lastSaveError.empty()) {
            std::fprintf(stderr, "wriggle play: cannot write the recorded hint: %s\n", game.hint->lastSaveError.c_str());
            return 1;
        }
    }
    return 0;
}
