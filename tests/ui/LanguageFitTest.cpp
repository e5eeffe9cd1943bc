// Every screen in every language and both text sizes, opened by a UI script:
// a label that leaves its box fails the run. Each run leaves one contact
// sheet of its screens (in WRIGGLE_SHEETS_DIR when set, e.g. docs/languages).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Captions.h"

namespace fs = std::filesystem;

namespace {

class LanguageFit : public ::testing::TestWithParam<std::string> {};

int RunScript(const fs::path& dir, const std::string& script, std::string& err) {
    const fs::path file = dir / "run.txt", errFile = dir / "stderr.txt";
    std::ofstream(file) << script;
    const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(WRIGGLE_BINARY) + "' --script '" +
                            file.string() + "' --data-dir '" + (dir / "data").string() + "' 2> '" + errFile.string() + "'";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST_P(LanguageFit, EveryScreenFitsInBothTextSizes) {
    const std::string code = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("wriggle-fit-" + code + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ifstream tmpl(fs::path(WRIGGLE_TEST_DATA) / "ui" / "scripts" / "every_screen_fits.txt");
    ASSERT_TRUE(tmpl);
    const std::string screens((std::istreambuf_iterator<char>(tmpl)), {});
    // One run: the normal size, then the larger text over the same screens.
    const std::string script = "language " + code + "\n" + screens + "textsize large\n" + screens + "sheet sheet.png 9\n";
    std::string err;
    EXPECT_EQ(RunScript(dir, script, err), 0) << err;
    // Every caption the screens show has its translation.
    EXPECT_EQ(err.find("CAPTION MISSING"), std::string::npos) << err;
    EXPECT_EQ(err.find("CAPTIONS "), std::string::npos) << err;
    if (const char* out = std::getenv("WRIGGLE_SHEETS_DIR"); out && *out) {
        fs::create_directories(out);
        fs::copy_file(dir / "sheet.png", fs::path(out) / ("screens_" + code + ".png"), fs::copy_options::overwrite_existing);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFit, ::testing::Values("en", "es", "fr", "de", "pt_BR", "it", "ru", "ja", "zh_CN", "ko"),
                         [](const auto& info) { return info.param; });

// Each comfort setting on, applied in the middle of a level, kept over a
// restart, and off again (with the controls' reset to defaults).
TEST(ComfortSettings, AreAppliedMidLevelSurviveARestartAndTurnOff) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-comfort-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto script = [](const char* name) {
        std::ifstream f(fs::path(WRIGGLE_TEST_DATA) / "ui" / "scripts" / name);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    };
    std::string err;
    ASSERT_EQ(RunScript(dir, script("access_set.txt"), err), 0) << err;
    EXPECT_EQ(RunScript(dir, script("access_kept.txt"), err), 0) << err;
    fs::remove_all(dir);
}
