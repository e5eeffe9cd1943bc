// `wriggle play` on a level holding every mechanism: the printed rows are the
// runtime grid, lit cells, door blocks and covered hazards included.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct CommandResult {
    int status = -1;
    std::string out;
};

CommandResult Wriggle(const std::string& args) {
    CommandResult r;
    FILE* p = popen((std::string(WRIGGLE_BINARY) + " play " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

const std::string kLevel = std::string(WRIGGLE_TEST_DATA) + "/data/levels/mechanisms_all.json";

TEST(PlayCommandMechanisms, EveryCellCodePlaysAndTheGridShowsWhatTheRulesHold) {
    CommandResult r = Wriggle("--level " + kLevel + " --moves RRRRRRU");
    ASSERT_EQ(r.status, 0);
    // Lit cells "7" along both beams, the door blocks "p", the rocks on spikes
    // "y" and in toxic water "z"; the bomb and a rock fell into the worm's old cells.
    EXPECT_EQ(r.out,
              "{\"outcome\":\"playing\",\"rows\":[\"11111111111111\",\"1700A0k0y0z0X1\",\"10000000101Q01\","
              "\"10000009800ij1\",\"10K05333p0L061\",\"1111111111g111\",\"17777777p77771\",\"11111111111111\"],"
              "\"worm\":[[7,3],[7,4],[6,4],[5,4]],\"movesPlayed\":7,\"refused\":[4,5]}\n");
}

TEST(PlayCommandMechanisms, ALevelNeedingMoreTeleportsThanTheSceneHasIsRefused) {
    const std::string path = ::testing::TempDir() + "/ten_teleports.json";
    std::ofstream(path) << R"({"mapData": {"SizeX": 12, "SizeY": 2, "Data": ["39cccccddddd", "111111111111"]}})";
    CommandResult r = Wriggle("--level " + path + " --moves R");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
}

// The whole command line (no "play"), standard error only.
CommandResult WriggleErrors(const std::string& args) {
    CommandResult r;
    FILE* p = popen((std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + WRIGGLE_BINARY + " " + args +
                     " 2>&1 >/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

TEST(PlayCommandMechanisms, EveryPlayerOfALevelFileRefusesWhatTheSceneCannotShowAlike) {
    const std::string path = ::testing::TempDir() + "/fourteen_teleports.json";
    std::ofstream(path) << R"({"mapData": {"SizeX": 16, "SizeY": 2, "Data": ["39cccccccddddddd", "1111111111111111"]}})";
    const std::string expected = path + ": the level has 14 teleports but the scene can show only 8\n";
    EXPECT_EQ(WriggleErrors("play --level " + path + " --moves R").out, "wriggle play: " + expected);
    for (const std::string& args : {"--level " + path + " --play --frames 1", "--level " + path + " --frames 1",
                                    "--level " + path + " --screenshot " + ::testing::TempDir() + "/t.png"}) {
        CommandResult r = WriggleErrors(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "wriggle: " + expected) << args;
    }
}

}  // namespace
