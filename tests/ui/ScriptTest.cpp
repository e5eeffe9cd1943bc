// The screens driven as a player meets them: UI scripts run by the real
// program off-screen, each with a fresh data folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {
// Runs the real program as a child process in a throwaway folder and judges it by exit status and
// error text. Script text is first written to a file, then takes the same path as a stored script:
// a shell command whose error output is read back once the child has ended. Status 0 is a pass;
// the failure table expects 2 for a script that cannot be read or understood, 3 for a button that
// cannot be pressed and 4 for an unmet expectation. Runs that share a sandbox share its data
// folder, so a second run acts as a restart.
struct Sandbox {
    fs::path path;
    explicit Sandbox(const std::string& tag) {
        // The process id keeps test processes running side by side apart. Within one process the
        // tag has to do that, as a second live sandbox with the same tag would wipe the first.
        path = fs::temp_directory_path() / ("wriggle-ui-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Sandbox() { fs::remove_all(path); }
    fs::path Data() const { return path / "data"; }

    // Runs a script (a file of tests/ui/scripts, or text) and gives its exit status.
    int Run(const fs::path& script, std::string* err = nullptr, const std::string& extra = "") const {
        const fs::path errFile = path / "stderr.txt";
        // The cd makes relative names in a script, such as home.png, land in the sandbox, so the
        // binary and script paths must also hold from there. extra stays outside the quotes so
        // that --size 900x500 arrives as two arguments.
        std::string cmd = "cd '" + path.string() + "' && '" + std::string(WRIGGLE_BINARY) + "' --script '" +
                          script.string() + "' --data-dir '" + Data().string() + "' " + extra + " 2> '" +
                          errFile.string() + "'";
        int rc = std::system(cmd.c_str());
        if (err) {
            std::ifstream in(errFile);
            err->assign(std::istreambuf_iterator<char>(in), {});
        }
        // A child killed by a signal gives -1, which matches no status the tests expect, so a
        // crash cannot pass for a scripted failure.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    int RunText(const std::string& text, std::string* err = nullptr, const std::string& extra = "") const {
        const fs::path file = path / "script.txt";
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the child opens the file.
        std::ofstream(file) << text;
        return Run(file, err, extra);
    }
};

fs::path Script(const std::string& name) { return fs::path(WRIGGLE_TEST_DATA) / "ui" / "scripts" / name; }
}  // namespace

TEST(UiScripts, TheShippedScreenScriptsPass) {
    for (const char* name : {"home_and_dialogs.txt", "select_level.txt", "keyboard.txt", "skin_shop.txt", "editor.txt"}) {
        Sandbox box(std::string("s") + name);
        std::string err;
        EXPECT_EQ(box.Run(Script(name), &err), 0) << name << ": " << err;
    }
}

TEST(UiScripts, SettingsAreStoredAndSurviveARestart) {
    Sandbox box("settings");
    std::string err;
    ASSERT_EQ(box.Run(Script("settings_off.txt"), &err), 0) << err;
    ASSERT_EQ(box.Run(Script("settings_kept.txt"), &err), 0) << err;
    const fs::path prefs = box.path / "prefs.json";
    std::string cmd = "'" + std::string(WRIGGLE_BINARY) + "' prefs --data-dir '" + box.Data().string() + "' > '" +
                      prefs.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(prefs);
    // With exceptions off, bad JSON gives a discarded value, which the is_object check below turns
    // into a test failure.
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object()) << j;
    // Looking for a digit in the dumped text works for a number and a quoted string alike, and the
    // word absent holds no digit, so a missing key fails.
    auto value = [&](const char* key) { return j.contains(key) ? j[key].dump() : std::string("absent"); };
    EXPECT_NE(value("SoundOn").find('0'), std::string::npos) << value("SoundOn");
    EXPECT_NE(value("Music").find('1'), std::string::npos) << value("Music");
    EXPECT_NE(value("Vibration").find('0'), std::string::npos) << value("Vibration");
}

TEST(UiScripts, AFingerPressesTheButtonUnderItInALetterboxedWindow) {
    // Wider than the game's widest shape and taller than its tallest: bars at
    // the sides, then above and below. A finger mapped twice lands outward.
    for (const char* size : {"900x500", "300x900", "1024x768"}) {
        Sandbox box(std::string("letterbox") + size);
        std::string err;
        EXPECT_EQ(box.RunText("touch HomeUI/Button_Setting\nwait 0.5\nexpect on SettingUI\n"
                              "touch SettingUI/Button_Close\nwait 0.5\nexpect off SettingUI\n"
                              "touch HomeUI/Button_SelectLevel\nwait 0.5\nexpect on SelectLevelUI\n",
                              &err, std::string("--size ") + size),
                  0)
            << size << ": " << err;
    }
}

TEST(UiScripts, FailuresSayWhichLineAndEndWithTheirStatus) {
    struct Case {
        const char* script;
        int status;
        const char* says;
    } cases[] = {
        {"tap HomeUI/Button_Nothing\n", 3, "no button HomeUI/Button_Nothing"},
        {"tap SelectLevelUI/Next\n", 3, "hidden"},
        {"tap HomeUI/Button_Setting\nwait 0.4\ntap HomeUI/Button_PlayNow\n", 3, "covered"},
        {"expect on SelectLevelUI\n", 4, "expected SelectLevelUI on, but it is off"},
        {"expect text HomeUI/Logo/Title WORM\n", 4, "reads \"WRIGGLE\""},
        {"jump 3\n", 2, "unknown command jump"},
        {"wait x\n", 2, "wait needs seconds"},
        {"key Q\n", 2, "key needs"},
    };
    for (const auto& c : cases) {
        // The tag can repeat because each round's sandbox is removed before the next is made.
        Sandbox box("fail");
        std::string err;
        EXPECT_EQ(box.RunText(c.script, &err), c.status) << c.script;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.script << " said: " << err;
        EXPECT_NE(err.find("script.txt:"), std::string::npos) << err;
    }
    Sandbox box("missing");
    EXPECT_EQ(box.Run(box.path / "none.txt"), 2);
}

TEST(UiScripts, ShotsAndDumpsAreWritten) {
    Sandbox box("dump");
    std::string err;
    ASSERT_EQ(box.RunText("shot home.png\ndump home.json\n", &err), 0) << err;
    EXPECT_TRUE(fs::exists(box.path / "home.png"));
    std::ifstream in(box.path / "home.json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["panels"], nlohmann::json::array({"HomeUI"})) << "start-up shows exactly the home screen";
    // Stays false when the button is not listed at all, so an empty list fails too.
    bool play = false;
    for (auto& b : j["buttons"])
        if (b["path"] == "HomeUI/Button_PlayNow") play = b["pressable"].get<bool>() && b["rect"].size() == 4;
    EXPECT_TRUE(play) << j["buttons"];
    bool title = false;
    for (auto& l : j["labels"]) title = title || (l["path"] == "HomeUI/Logo/Title" && l["text"] == "WRIGGLE");
    EXPECT_TRUE(title) << j["labels"];
}
