/*
 * Runs the built command-line program as a child process and checks the JSON it prints for play
 * and prefs. The runs share one data folder, so coins and unlocked levels carry over and the order
 * of the runs matters. The last runs pass bad arguments and must fail without output or any change
 * to the balance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace {
struct Run {
    int status = 0;
    std::string out;
};
// Only standard output is captured, so messages on the error stream cannot break the JSON parse.
// The status is the raw pclose value, good for comparing with zero but not an exit code.
Run Wriggle(const std::string& args) {
    const std::string cmd = std::string(WRIGGLE_BINARY) + " " + args + " 2>/dev/null";
    Run r;
    FILE* pipe = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    r.status = pclose(pipe);
    return r;
}
}  // namespace

TEST(PlayByNumber, PlaysThroughTheFlowAndTheStoreInTheDataFolder) {
    const auto dir = std::filesystem::temp_directory_path() / ("wriggle-play-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string data = " --data-dir " + dir.string();

    auto first = nlohmann::json::parse(Wriggle("play --number 1 --hint" + data).out);
    EXPECT_EQ(first["outcome"], "won");
    EXPECT_EQ(first["earnedCoins"], 30);
    EXPECT_EQ(first["coins"], 30);
    EXPECT_EQ(first["events"], (nlohmann::json{"LEVEL_0_001", "LEVEL_WIN_0_001"}));

    auto again = nlohmann::json::parse(Wriggle("play --number 1 --mode normal --hint" + data).out);
    // Winning level 1 again pays 5 instead of 30, so the balance goes from 30 to 35.
    EXPECT_EQ(again["earnedCoins"], 5);
    EXPECT_EQ(again["coins"], 35);

    auto undone = nlohmann::json::parse(Wriggle("play --number 1 --moves RRZRR" + data).out);
    EXPECT_EQ(undone["outcome"], "playing") << "one move taken back: one short of the portal";
    EXPECT_EQ(undone["refused"], nlohmann::json::array());

    auto lost = nlohmann::json::parse(Wriggle("play --number 2 --moves RRRL" + data).out);
    EXPECT_EQ(lost["outcome"], "playing");
    // Counted from zero, position 3 in RRRL is the closing L.
    EXPECT_EQ(lost["refused"], nlohmann::json{3});
    EXPECT_EQ(lost["earnedCoins"], 0);

    auto prefs = nlohmann::json::parse(Wriggle("prefs" + data).out);
    // 2 marks a passed level and 1 an open one: winning level 1 opened level 2.
    EXPECT_EQ(prefs["LOCK_1_RoridAdove"]["value"], 2);
    EXPECT_EQ(prefs["LOCK_2_RoridAdove"]["value"], 1);
    EXPECT_EQ(prefs["TotalUnlockedLevel_RoridAdove"]["value"], 2);
    EXPECT_EQ(prefs["GEM"]["value"], 35);

    // In turn: an unknown level, neither hint nor moves, both at once, and an unknown move letter.
    for (const char* args : {"play --number 999 --hint", "play --number 1", "play --number 1 --hint --moves R",
                             "play --number 1 --moves X"}) {
        auto r = Wriggle(std::string(args) + data);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    auto after = nlohmann::json::parse(Wriggle("prefs" + data).out);
    EXPECT_EQ(after["GEM"], prefs["GEM"]) << "a refused run keeps the progress";
    std::filesystem::remove_all(dir);
}
