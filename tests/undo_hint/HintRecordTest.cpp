// Recording solutions and the hint file a win writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "tests/undo_hint/UndoFixtures.h"

using undo_test::Play;
namespace fs = std::filesystem;

namespace {

// Plays short levels with recording switched on and compares the hint file a win leaves, byte for
// byte, with the expected JSON. A Recording points the game at its own temporary folder and starts
// a record; applied moves are then added to it, undo takes them off again, and the winning move
// writes the file. The failure cases break that folder before play and check that the record
// outlives the failed save. The last tests check the JSON text alone, then the same recording
// through the command line, where the program runs as a separate process.
const std::vector<std::string> kWalk = {"11111111", "10000001", "1000000X", "13390201", "11111111"};
// Each step holds the cell the head enters and the direction taken. In kWalk the head 9 starts at
// x 3, y 3; three moves right enter x 4, 5 and 6, up (1) lowers y to 2, and right (4) enters the X
// at x 7.
const char* kWalkSolution =
    "{\"allStep\":[{\"PositionMapX\":4,\"PositionMapY\":3,\"Direction\":4},"
    "{\"PositionMapX\":5,\"PositionMapY\":3,\"Direction\":4},{\"PositionMapX\":6,\"PositionMapY\":3,\"Direction\":4},"
    "{\"PositionMapX\":6,\"PositionMapY\":2,\"Direction\":1},{\"PositionMapX\":7,\"PositionMapY\":2,\"Direction\":4}]}";

struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name) {
        path = fs::path(::testing::TempDir()) / ("undo_hint_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Recording {
    // Declared before p, so the folder exists before the game is built and is removed only after
    // the game is gone.
    TempDir dir;
    Play p;
    explicit Recording(const std::string& name, LevelFile level = mech_test::Level(kWalk)) : dir(name), p(level) {
        p.game.world.App().dataFolder = dir.path;
        p.game.hint->SetupNewRecord();
    }
    fs::path File(int level = 1) const { return dir.path / ("HintData" + std::to_string(level) + ".txt"); }
};

TEST(HintRecord, AWinWritesTheMovesInTheExactForm) {
    Recording r("exact");
    ASSERT_EQ(r.p.Moves("RRRUR"), "won");
    EXPECT_EQ(Slurp(r.File()), kWalkSolution);
    EXPECT_EQ(r.dir.Files(), (std::vector<std::string>{"HintData1.txt"}));  // no temporary left
    // Saved: a new recording starts, still on.
    EXPECT_TRUE(r.p.game.hint->isRecording);
    EXPECT_TRUE(r.p.game.hint->currentHintData.allStep.empty());
}

TEST(HintRecord, TheFileIsNamedByTheLevelNumberAndReplacesALongerOne) {
    Recording r("replace");
    r.p.player.Open(mech_test::Level(kWalk), 12);
    // 4000 bytes is far longer than the solution, so writing over the start of the old file would
    // leave a tail of x and fail the exact comparison.
    std::ofstream(r.File(12)) << std::string(4000, 'x');
    ASSERT_EQ(r.p.Moves("RRRUR"), "won");
    EXPECT_EQ(Slurp(r.File(12)), kWalkSolution);
}

TEST(HintRecord, NoRecordingWritesNothing) {
    Recording r("off");
    r.p.game.hint->isRecording = false;
    ASSERT_EQ(r.p.Moves("RRRUR"), "won");
    EXPECT_TRUE(r.dir.Files().empty());
}

struct FailCase {
    const char* name;
    std::function<void(Recording&)> breakIt;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class HintWriteFails : public ::testing::TestWithParam<FailCase> {};

// A write that cannot be made keeps the recording, says why, leaves any file
// that was there as it was and lets the game go on.
TEST_P(HintWriteFails, KeepsTheRecordingAndTheOldFile) {
    Recording r(GetParam().name);
    GetParam().breakIt(r);
    engine::LogCapture log;
    ASSERT_EQ(r.p.Moves("RRRUR"), "won");
    EXPECT_TRUE(r.p.gc().reportedWin);
    bool said = false;
    for (auto& l : log.error) said = said || l.rfind("HINT: SAVE FAILED", 0) == 0;
    EXPECT_TRUE(said);
    EXPECT_FALSE(r.p.game.hint->lastSaveError.empty());
    EXPECT_EQ(HintJson(r.p.game.hint->currentHintData), kWalkSolution);
    // The next win can still save it.
    fs::remove_all(r.dir.path);
    fs::create_directories(r.dir.path);
    // Three of the four cases cleared this path or pointed it elsewhere. SaveHint then writes the
    // record kept from the failed win; no move is played again.
    r.p.game.world.App().dataFolder = r.dir.path;
    EXPECT_TRUE(r.p.game.hint->SaveHint());
    EXPECT_EQ(Slurp(r.File()), kWalkSolution);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintWriteFails,
    ::testing::Values(FailCase{"NoDataFolder", [](Recording& r) { r.p.game.world.App().dataFolder.clear(); }},
                      FailCase{"MissingFolder",
                               [](Recording& r) { r.p.game.world.App().dataFolder = r.dir.path / "gone"; }},
                      FailCase{"FolderIsAFile",
                               [](Recording& r) {
                                   std::ofstream(r.dir.path / "file") << "x";
                                   r.p.game.world.App().dataFolder = r.dir.path / "file";
                               }},
                      // The file's place is taken by a folder holding something: it cannot be replaced.
                      FailCase{"TargetIsAFolder",
                               [](Recording& r) {
                                   fs::create_directories(r.File() / "kept");
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HintRecord, AFailedReplaceLeavesNoTemporaryBehind) {
    Recording r("leftovers");
    fs::create_directories(r.File() / "kept");
    engine::LogCapture quiet;
    ASSERT_EQ(r.p.Moves("RRRUR"), "won");
    // The one name is the blocking folder itself; a temporary left beside it would show up as a
    // second.
    EXPECT_EQ(r.dir.Files(), (std::vector<std::string>{"HintData1.txt"}));
    EXPECT_TRUE(fs::is_directory(r.File() / "kept"));
}

// A write cut short (here by a file size limit) never replaces the good file.
TEST(HintFileWrite, AWriteCutShortLeavesTheOldFileWhole) {
    TempDir dir("cut");
    const fs::path file = dir.path / "HintData1.txt";
    std::ofstream(file) << kWalkSolution;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the size limit raises SIGXFSZ, which kills the process by default; ignored, it lets
    // the write fail with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, so it can be raised again without privileges. With 64 bytes
    // allowed, the 1000 byte text is cut partway.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = WriteFileAtomically(file, std::string(1000, 'x'), error);
    // Both settings are put back before the checks, as the limit also covers files the test
    // program itself writes, such as a redirected log.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(Slurp(file), kWalkSolution);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"HintData1.txt"}));
}

TEST(HintRecord, AnUndoneMoveLeavesTheRecording) {
    Recording r("undo");
    // Each Z takes back the step into x 5, so the record shrinks and grows again until it holds
    // the usual five steps: x 4, 5, 6, up, right.
    ASSERT_EQ(r.p.Moves("RRZRZRRUR"), "won");
    EXPECT_EQ(Slurp(r.File()), kWalkSolution);
}

TEST(HintRecord, ARestartedAttemptRecordsFromItsStart) {
    Recording r("restart");
    r.p.Moves("RU");
    r.p.gc().Replay();
    ASSERT_EQ(r.p.Moves("RRRUR"), "won");
    EXPECT_EQ(Slurp(r.File()), kWalkSolution);
}

// While recording, the hint booster makes the shown hint the record: the moves
// that follow are added to it, and a win saves it with them.
TEST(HintRecord, WhileAHintIsShownTheHintIsTheRecord) {
    LevelFile level = mech_test::Level(kWalk);
    // Two steps from the hint plus the five played to win make the seven in the saved file, so the
    // first two cells appear twice.
    level.hintData.allStep = {{4, 3, 4}, {5, 3, 4}};
    Recording r("shown", level);
    r.p.gc().Hint();
    EXPECT_EQ(r.p.game.hint->currentHintData.allStep.size(), 2u);
    r.p.Moves("R");
    ASSERT_EQ(r.p.game.hint->currentHintData.allStep.size(), 3u);
    EXPECT_EQ(r.p.game.hint->currentHintData.allStep[2], HintStep(4, 3, 4));
    ASSERT_EQ(r.p.Moves("RRUR"), "won");
    EXPECT_EQ(Slurp(r.File()),
              "{\"allStep\":[{\"PositionMapX\":4,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":5,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":4,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":5,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":6,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":6,\"PositionMapY\":2,\"Direction\":1},"
              "{\"PositionMapX\":7,\"PositionMapY\":2,\"Direction\":4}]}");
}

TEST(HintRecord, ATeleportCrossingRecordsTheBlockedCellBeyondTheEntry) {
    // The worm moves right from x 2 to the teleport f at x 4; its partner e is at x 6, behind the
    // wall at x 5. The step sought names that wall cell, one on from the entry, and not the cell
    // where the worm comes out.
    Recording r("teleport", mech_test::Level({"1111111111", "1000000001", "1390f1e00X", "1111111111"}));
    ASSERT_EQ(r.p.Moves("RRRRRR"), "won");
    const std::string saved = Slurp(r.File());
    EXPECT_NE(saved.find("{\"PositionMapX\":5,\"PositionMapY\":2,\"Direction\":4}"), std::string::npos) << saved;
}

TEST(HintJsonText, EmptyAndNegativeValues) {
    HintData d;
    EXPECT_EQ(HintJson(d), "{\"allStep\":[]}");
    d.RecordStep({-1, 12}, 3);
    EXPECT_EQ(HintJson(d), "{\"allStep\":[{\"PositionMapX\":-1,\"PositionMapY\":12,\"Direction\":3}]}");
}

// The command line a level designer records a solution with.
struct CommandRun {
    int status;
    std::string out;
};

CommandRun Wriggle(const std::string& args) {
    CommandRun r{-1, ""};
    FILE* p = popen((std::string(WRIGGLE_BINARY) + " play " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Reading to the end first keeps the child from blocking on a full pipe while pclose waits for
    // it.
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

TEST(PlayCommandRecord, RecordsAWinningSolutionThatHintPlaysBack) {
    TempDir dir("cli");
    const fs::path level = dir.path / "walk.json";
    std::ofstream(level) << R"({"mapData": {"SizeX": 8, "SizeY": 5,
        "Data": ["11111111", "10000001", "1000000X", "13390201", "11111111"]}})";
    const fs::path out = dir.path / "solution.json";
    // Z takes back x 5, the next two R reach x 6, and the third meets the wall at x 7 and is
    // refused. Neither the undone nor the refused move is in the file.
    CommandRun rec = Wriggle("--level " + level.string() + " --record " + out.string() + " --moves RRZRRRUR");
    EXPECT_EQ(rec.status, 0);
    EXPECT_EQ(Slurp(out), kWalkSolution);

    const fs::path withHint = dir.path / "walk_hint.json";
    std::ofstream(withHint) << R"({"mapData": {"SizeX": 8, "SizeY": 5,
        "Data": ["11111111", "10000001", "1000000X", "13390201", "11111111"]}, "hintData": )"
                            << Slurp(out) << "}";
    // The stray U and L are played first, so the hint has to start the level over before its
    // recorded steps can win.
    CommandRun played = Wriggle("--level " + withHint.string() + " --moves UL --hint");
    EXPECT_EQ(played.status, 0);
    EXPECT_NE(played.out.find("\"outcome\":\"won\""), std::string::npos) << played.out;

    CommandRun noSolution = Wriggle("--level " + level.string() + " --hint");
    EXPECT_EQ(noSolution.status, 2);
    EXPECT_TRUE(noSolution.out.empty());

    const fs::path none = dir.path / "none.json";
    // Two moves right stop at x 5, short of the portal, so the run ends unwon with status 1 and no
    // file is written.
    CommandRun lost = Wriggle("--level " + level.string() + " --record " + none.string() + " --moves RR");
    EXPECT_EQ(lost.status, 1);
    EXPECT_FALSE(fs::exists(none));
}

}  // namespace
