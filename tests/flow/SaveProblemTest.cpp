// A run whose progress is not being kept says so once, where the player looks:
// the message dialog in the game, a line and the exit status in the tools.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/SqlitePreferenceStore.h"
#include "flow/FlowScreens.h"
#include "flow/PrefInfo.h"
#include "flow/SaveProblemNotice.h"
#include "game/Game.h"
#include "ui/MessageUI.h"

namespace fs = std::filesystem;

namespace {
// Owns its folder for one test: emptied and created at the start, removed at the end even when an
// assertion returns early.
struct Folder {
    fs::path path;
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() / ("wriggle-save-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(SaveProblem, AReadOnlyStoreShowsTheProgressAndTheMessageOnce) {
    Folder dir("game");
    { engine::SqlitePreferenceStore(engine::SqlitePreferenceStore::FileIn(dir.path)).SetInt("GEM", 1234); }
    // Compared again after the game has been destroyed, so a write made while it shuts down would
    // be noticed too.
    const std::string bytes = Bytes(engine::SqlitePreferenceStore::FileIn(dir.path));
    engine::LogCapture log;
    {
        GameOptions options;
        options.assets = WRIGGLE_ASSETS;
        options.dataFolder = dir.path;
        options.readOnlyStore = true;
        Game game(options);
        // The default is 0, so 1234 can only come from the file: a read-only store is still read.
        EXPECT_EQ(PrefInfo::ReadCount("GEM", 0), 1234) << "the stored coins, not an empty store";
        game.world.StepFrames(3);
        ASSERT_TRUE(game.saveNotice->Shown());
        // The checks below go through this pointer, so a missing dialog has to stop the test here.
        ASSERT_NE(MessageUI::Instance, nullptr);
        EXPECT_TRUE(FlowScreens::Get().IsMessageShown());
        EXPECT_EQ(MessageUI::Instance->titleText->text, SaveProblemNotice::TITLE);
        // Later changes that are not kept raise no second dialog.
        MessageUI::Instance->Button_Ok();
        // The dialog was closed just before, so one seen after these 60 frames would be a second
        // one.
        PrefInfo::Store().SetInt("GEM", 5);
        game.world.StepFrames(60);
        EXPECT_FALSE(FlowScreens::Get().IsMessageShown());
    }
    EXPECT_EQ(Bytes(engine::SqlitePreferenceStore::FileIn(dir.path)), bytes);
}

// A store that starts failing long after start-up (the notice has long had
// nothing to do) is still told at once, in the next frame.
TEST(SaveProblem, AWriteThatFailsLateIsToldInTheNextFrame) {
    GameOptions options;
    options.assets = WRIGGLE_ASSETS;
    Game game(options);
    game.world.StepFrames(120);
    ASSERT_FALSE(game.saveNotice->Shown());
    // The game must have installed this handler; the test then calls it directly in place of a
    // disk that really fails.
    ASSERT_TRUE(game.world.Prefs().onSaveProblem);
    game.world.Prefs().onSaveProblem("the disk is full");
    game.world.StepFrames(1);
    ASSERT_TRUE(game.saveNotice->Shown());
    EXPECT_EQ(MessageUI::Instance->titleText->text, SaveProblemNotice::TITLE);
}

TEST(SaveProblem, PlayByNumberSaysProgressIsNotKeptAndFails) {
    Folder dir("play");
    { engine::SqlitePreferenceStore(engine::SqlitePreferenceStore::FileIn(dir.path)).SetInt("GEM", 1234); }
    fs::create_directory(dir.path / "prefs.db-shm");  // every write fails, for root too
    // Standard error goes to a file while the pipe carries only the JSON, so one run gives both
    // for checking.
    const std::string cmd = std::string(WRIGGLE_BINARY) + " play --number 1 --hint --data-dir " + dir.path.string() +
                            " 2>" + (dir.path / "err.txt").string();
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int rc = pclose(pipe);
    // A tool killed by a signal gives -1, which cannot be mistaken for the expected exit status 1.
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    auto j = nlohmann::json::parse(out);
    EXPECT_EQ(j["outcome"], "won");
    // The 1234 stored coins plus 30 gained in the run make 1264, although nothing can be written
    // back.
    EXPECT_EQ(j["coins"], 1234 + 30) << "read from the file, counted for the run";
    EXPECT_EQ(Bytes(dir.path / "err.txt").rfind("wriggle play: progress cannot be saved: prefs.db cannot be written", 0), 0u)
        << Bytes(dir.path / "err.txt");
}

TEST(SaveProblem, ADamagedStoreSetAsideIsToldOnceInTheMessageDialog) {
    Folder dir("reset");
    // An SQLite file starts with a fixed header, which 8192 equal bytes do not have, so the store
    // exists and has contents but cannot be read as a database.
    std::ofstream(engine::SqlitePreferenceStore::FileIn(dir.path), std::ios::binary) << std::string(8192, '\x5a');
    engine::LogCapture log;
    GameOptions options;
    options.assets = WRIGGLE_ASSETS;
    options.dataFolder = dir.path;
    Game game(options);
    // This is a bare file name, not a path, so it is joined to the folder below. Only its
    // beginning is fixed here; the rest is taken from the game.
    const std::string keptAs = game.world.Prefs().SetAside();
    ASSERT_EQ(keptAs.rfind("prefs.db.corrupt-", 0), 0u) << keptAs;
    EXPECT_TRUE(fs::exists(dir.path / keptAs)) << "the old file is kept";
    game.world.StepFrames(3);
    // The reset notice has a flag of its own, apart from Shown(), because a store that was
    // replaced can save again and must not also raise the notice about progress that is not kept.
    ASSERT_TRUE(game.saveNotice->ResetShown());
    ASSERT_NE(MessageUI::Instance, nullptr);
    EXPECT_TRUE(FlowScreens::Get().IsMessageShown());
    EXPECT_EQ(MessageUI::Instance->titleText->text, SaveProblemNotice::RESET_TITLE);
    EXPECT_EQ(MessageUI::Instance->messageText->text, "Your saved progress could not be read. It was kept as " +
                                                          keptAs + " and a new game started.");
    // Closed first, so a dialog found after the next 60 frames would have been opened anew.
    MessageUI::Instance->Button_Ok();
    game.world.StepFrames(60);
    EXPECT_FALSE(FlowScreens::Get().IsMessageShown()) << "told once";
    EXPECT_FALSE(game.saveNotice->Shown()) << "the fresh store saves: nothing else to say";
}

TEST(SaveProblem, PlayByNumberOnADamagedStoreSaysSoInItsJsonAndExitsThree) {
    Folder dir("play-reset");
    std::ofstream(engine::SqlitePreferenceStore::FileIn(dir.path), std::ios::binary) << std::string(8192, '\x5a');
    const std::string cmd = std::string(WRIGGLE_BINARY) + " play --number 1 --hint --data-dir " + dir.path.string() +
                            " 2>" + (dir.path / "err.txt").string();
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int rc = pclose(pipe);
    // The level is won all the same; 3 sets a replaced store apart from the 1 given when progress
    // cannot be saved.
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 3);
    auto j = nlohmann::json::parse(out);
    EXPECT_EQ(j["outcome"], "won");
    // The empty default lets a missing entry fail the next check, which prints the whole output,
    // instead of throwing here.
    const std::string keptAs = j.value("progressSetAside", "");
    EXPECT_EQ(keptAs.rfind("prefs.db.corrupt-", 0), 0u) << out;
    EXPECT_EQ(j.value("notice", ""), SaveProblemNotice::ResetText(keptAs));
    // Searched anywhere in the text, so other lines may come before it. The name must be the same
    // one the JSON gave.
    EXPECT_NE(Bytes(dir.path / "err.txt").find("it was kept as " + keptAs), std::string::npos)
        << Bytes(dir.path / "err.txt");
}
