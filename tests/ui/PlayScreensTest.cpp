// The play screen, the end screens and the coin shop as a player meets them:
// UI scripts on the real program, each with a fresh data folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/Levels.h"
#include "engine/SqlitePreferenceStore.h"
#include "services/ads/Purchases.h"

namespace fs = std::filesystem;

namespace {
// The folder name holds the script's name and the process id, so test processes running side by
// side do not share data. Leftovers under the same name are removed first, and the destructor
// deletes the folder again, even after a failed check.
struct PlayBox {
    fs::path path;
    explicit PlayBox(const std::string& tag) {
        path = fs::temp_directory_path() / ("wriggle-play-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~PlayBox() { fs::remove_all(path); }
    testing_support::PlayLevelAssets assets;
    // Runs the program to its end, returns its exit code and puts its stderr into err, which the
    // test prints on failure. The working folder is the box, so files written under relative names
    // land there. Without shipped, --assets points to the fixture's levels.
    int Run(const std::string& script, std::string& err, const std::string& extra = "", bool shipped = false) const {
        const fs::path errFile = path / "stderr.txt";
        const fs::path file = fs::path(WRIGGLE_TEST_DATA) / "ui" / "scripts" / script;
        const std::string cmd = "cd '" + path.string() + "' && '" + std::string(WRIGGLE_BINARY) + "' --script '" +
                                file.string() + "' --data-dir '" + (path / "data").string() + "' " +
                                (shipped ? std::string() : "--assets '" + assets.dir.string() + "' ") + extra + " 2> '" +
                                errFile.string() + "'";
        const int rc = std::system(cmd.c_str());
        std::ifstream in(errFile);
        err.assign(std::istreambuf_iterator<char>(in), {});
        // A program ended by a signal has no exit code. It gives -1, which cannot pass for the 0
        // of a good run.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

// The cases below fill these fields by position, so a new field belongs at the end, with a
// default.
struct ScriptCase {
    const char* script;
    const char* extra;
    bool shippedLevels = false;  // the campaign's own levels instead of the fixture's
    const char* fullHintBarKey = nullptr;  // stored at 80 % before the run (a gift one win away)
    const char* playFile = nullptr;        // played with --level FILE --play (a file of tests/data/play_levels)
    bool noTestStore = false;  // the test store switched off as in a release build (debug builds default it on)
};
class PlayScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(PlayScripts, Pass) {
    // The tag is the script's name up to the dot: play_mouse.txt gives play_mouse.
    PlayBox box(std::string(GetParam().script).substr(0, std::string(GetParam().script).find('.')));
    if (GetParam().fullHintBarKey) {
        // The value is written to the same data folder the program gets with --data-dir. The inner
        // scope destroys the store before the program starts.
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(box.path / "data"));
        store.SetFloat(GetParam().fullHintBarKey, 80);
    }
    if (GetParam().noTestStore) {
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(box.path / "data"));
        // This must be stored before the run too, because the script starts with the program.
        store.SetInt(LocalTestStore::SETTING_KEY, 0);
    }
    std::string err, extra = GetParam().extra;
    if (GetParam().playFile)
        extra += " --level '" + std::string(WRIGGLE_TEST_DATA) + "/data/play_levels/" + GetParam().playFile + "' --play";
    EXPECT_EQ(box.Run(GetParam().script, err, extra, GetParam().shippedLevels), 0) << err;
}
INSTANTIATE_TEST_SUITE_P(Screens, PlayScripts,
                         ::testing::Values(ScriptCase{"play_mouse.txt", ""}, ScriptCase{"play_keyboard.txt", ""},
                                           ScriptCase{"play_touch.txt", ""},
                                           ScriptCase{"play_mouse_shipped.txt", "", true},
                                           ScriptCase{"keys_follow_pad.txt", "", true},
                                           ScriptCase{"offers_without_store.txt", "", true, nullptr, nullptr, true},
                                           ScriptCase{"offers_with_test_store.txt", "--test-store", true},
                                           ScriptCase{"win_feedback.txt", "", false, "HINT_PROGRESS_VALUE"},
                                           ScriptCase{"play_file.txt", "", false, nullptr, "Level 1.json"},
                                           ScriptCase{"locked_page.txt", "", true},
                                           ScriptCase{"skin_worn.txt", "", true}),
                         [](const auto& info) {
                             // Googletest allows no dot in a test name, so the extension is cut
                             // off. Names must also be unique, so a script can be listed only
                             // once.
                             std::string n = info.param.script;
                             return n.substr(0, n.find('.'));
                         });
}  // namespace
