// wriggle play --level FILE (--moves MOVES | --hint) [--record OUT.json] [--trace] [--number N] [--mode normal|challenge]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Commands.h"
#include "audio/SoundManager.h"
#include "core/LevelFile.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "services/AnalyticsManager.h"
#include "undo_hint/HintManager.h"

namespace {

int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle play: %s\n", message.c_str());
    return 2;
}

const char* kUsage =
    "usage: wriggle play --level FILE (--moves MOVES | --hint) [--record OUT.json] [--trace] [--number N]\n"
    "                    [--mode normal|challenge]\n"
    "  MOVES: U D L R, and Z for one undo\n"
    "  --hint: play the level's recorded solution (after MOVES, if given, as the hint booster does)\n"
    "  --record OUT.json: record the moves played and, on a win, write them to OUT.json as a hint";

}  // namespace

int RunPlay(int argc, char** argv) {
    std::string levelPath, moves, recordPath;
    bool haveLevel = false, haveMoves = false, trace = false, hint = false, record = false;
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
            if (!value(moves)) return Bad("--moves needs the move letters");
            haveMoves = true;
        } else if (a == "--hint") {
            hint = true;
        } else if (a == "--record") {
            if (!value(recordPath) || recordPath.empty()) return Bad("--record needs an output file");
            record = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--number") {
            if (!value(v)) return Bad("--number needs a level number");
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1 || n > 100000) return Bad("--number must be a level number from 1");
            number = int(n);
        } else if (a == "--mode") {
            if (!value(v)) return Bad("--mode needs normal or challenge");
            if (v == "normal") mode = GameMode::RoridAdove;
            else if (v == "challenge") mode = GameMode::Challenge;
            else return Bad("--mode must be normal or challenge");
        } else {
            return Bad("unknown argument '" + a + "'\n" + kUsage);
        }
    }
    if (!haveLevel || (!haveMoves && !hint))
        return Bad(std::string("--level and --moves (or --hint) are required\n") + kUsage);
    // A shown hint becomes the recording itself; a recorded solution comes from played moves.
    if (record && hint) return Bad("--record records the moves given with --moves; it does not go with --hint");
    for (size_t i = 0; i < moves.size(); ++i)
        if (!HeadlessPlayer::IsMoveLetter(moves[i]))
            return Bad("bad move letter '" + std::string(1, moves[i]) + "' at index " + std::to_string(i) +
                       " (letters are U, D, L, R and Z)");

    engine::LogCapture log;
    Game game;
    // The scene configuration (pool sizes) comes with the assets.
    game.world.GetAssets().SetRoot(engine::Assets::FindRoot(argv[0]));
    LevelFile level;
    std::string error;
    if (!ReadLevelFile(levelPath, level, error, game.Capacities())) return Bad(error);

    HeadlessPlayer player(game);
    player.Open(level, number, mode);
    if (record) {
        game.hint->savePath = recordPath;
        game.hint->SetupNewRecord();
    }
    player.PlayAll(moves);
    if (hint) player.PlayHint();
    const PlayResult result = player.Result();
    std::printf("%s\n", result.ToJson().c_str());

    if (trace) {
        for (auto& l : log.debug) std::fprintf(stderr, "debug: %s\n", l.c_str());
        for (auto& l : log.error) std::fprintf(stderr, "error: %s\n", l.c_str());
        for (auto& s : game.sound->requested)
            std::fprintf(stderr, "sound: %s %g %g\n", SFXName(s.sfx), double(s.volume), double(s.delay));
        for (auto& e : game.analytics->requested) std::fprintf(stderr, "event: %s\n", e.c_str());
    }
    if (record) {
        if (result.outcome != "won") {
            std::fprintf(stderr, "wriggle play: the moves did not win the level; %s was not written\n",
                         recordPath.c_str());
            return 1;
        }
        if (!game.hint->lastSaveError.empty()) {
            std::fprintf(stderr, "wriggle play: cannot write the recorded hint: %s\n", game.hint->lastSaveError.c_str());
            return 1;
        }
    }
    return 0;
}
