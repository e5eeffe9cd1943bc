// wriggle: the game, and its command-line tools as subcommands.
#include <cstdio>
#include <cstring>

#include "app/Commands.h"
#ifdef WRIGGLE_WEB
#include "engine/web/Browser.h"
#endif

// Picks the tool by the first argument and returns its result as the exit code.
int main(int argc, char** argv) {
#ifdef WRIGGLE_WEB
    // Comes before the dispatch, so it is in force for whichever command runs.
    engine::web::PersistStoreWrites();
#endif
    // Each tool gets the arguments shifted by one, with its own name as argv[0]: "wriggle sounds
    // --list" reaches RunSounds with argc 2 and "sounds", "--list".
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return RunPlay(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "prefs") == 0) return RunPrefs(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "generate") == 0) return RunGenerate(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "art") == 0) return RunArt(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "solve") == 0) return RunSolve(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "analyze") == 0) return RunAnalyze(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "check-levels") == 0) return RunCheckLevels(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "import") == 0) return RunImport(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "export") == 0) return RunExport(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "code") == 0) return RunCode(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "sounds") == 0) return RunSounds(argc - 1, argv + 1);
    // Taken with no arguments or with a first word that matches no tool. The arguments are passed
    // unshifted.
    return RunGame(argc, argv);
}
