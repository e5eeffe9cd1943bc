// `wriggle solve` and `wriggle check-levels` as a designer runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the built wriggle binary through a shell and judges it by its exit status, its output and
// the level file it rewrites. Each test makes a temporary folder, fills it with small level files
// through Level and Write, starts commands through Shell, reads most of the output as JSON and
// removes the folder at the end.
struct Ran {
    int status = -1;
    std::string out;
};

Ran Shell(const std::string& command) {
    Ran r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Reading to the end comes first, since a child facing a full pipe would wait for a reader.
    // pclose then waits for the child and gives a wait status, from which the exit code has to be
    // taken.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Level files have a space in their names, so the shell needs the quotes; p itself must hold no
// single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

fs::path TempDir(const std::string& name) {
    // The process id keeps test processes that run side by side apart, and remove_all clears what
    // an earlier run with the same id left.
    fs::path d = fs::temp_directory_path() / ("wriggle-tools-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A level in the file form with a hint of the given letters (cells are not
// checked by the players; the directions are).
std::string Level(const std::vector<std::string>& rows, const std::string& hint) {
    json j;
    j["mapData"] = {{"SizeX", rows[0].size()}, {"SizeY", rows.size()}, {"Data", rows}};
    json steps = json::array();
    for (char c : hint) {
        // Any letter but U, D and L becomes 4, the code for right: "RR" gives two steps of 4.
        const int d = c == 'U' ? 1 : c == 'D' ? 2 : c == 'L' ? 3 : 4;
        steps.push_back({{"PositionMapX", 0}, {"PositionMapY", 0}, {"Direction", d}});
    }
    j["hintData"] = {{"allStep", steps}};
    return j.dump();
}

// In kOpen the 9 is at column 2 and the X at column 4, so RR is the shortest win; kWalled has a
// wall at column 3 between them.
const std::vector<std::string> kOpen = {"1111111", "1000001", "1390X01", "1111111"};
const std::vector<std::string> kWalled = {"1111111", "1391X01", "1111111"};

TEST(CheckLevels, ReportsEveryLevelAndFailsOnBadOnes) {
    const fs::path assets = TempDir("check");
    // Announces four normal levels and one challenge level, while four files are written in all,
    // so the absent one must still show up as a fifth record.
    Write(assets / "scene.json", R"({"totalLevels": [4, 1]})");
    Write(assets / "RoridAdove/Easy/Level 1.json", Level(kOpen, "RR"));
    Write(assets / "RoridAdove/Easy/Level 2.json", Level(kOpen, "URR"));  // one move longer
    Write(assets / "RoridAdove/Easy/Level 3.json", Level(kOpen, "R"));    // does not win
    // Level 4 is missing.
    Write(assets / "Challenge/Level 1.json", Level(kWalled, "RR"));
    const std::string cmd = std::string("'") + WRIGGLE_BINARY + "' check-levels --jobs 2 --assets " + Quote(assets);

    const Ran run = Shell(cmd + " 2>/dev/null");
    EXPECT_EQ(run.status, 1) << run.out;
    // Two jobs may finish in either order, so the records are looked up by mode and number, not by
    // place.
    std::map<std::string, json> byLevel;
    json summary;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const json j = json::parse(line);
        if (j.contains("levels")) summary = j;
        else byLevel[j["mode"].get<std::string>() + std::to_string(j["level"].get<int>())] = j;
    }
    ASSERT_EQ(byLevel.size(), 5u) << run.out;
    EXPECT_EQ(summary["levels"], 5);
    // These are normal 2, whose hint has 3 moves against 2, normal 3, whose hint doesn't win,
    // normal 4, which has no file, and the walled challenge level.
    EXPECT_EQ(summary["failed"], 4);
    const json& good = byLevel["normal1"];
    EXPECT_EQ(good["ok"], true);
    EXPECT_EQ(good["solvable"], true);
    EXPECT_EQ(good["length"], 2);
    EXPECT_EQ(good["hintLength"], 2);
    EXPECT_EQ(good["hintWins"], true);
    EXPECT_GT(good["states"].get<int>(), 1);
    EXPECT_EQ(byLevel["normal2"]["ok"], false);
    EXPECT_EQ(byLevel["normal2"]["hintWins"], true);
    EXPECT_EQ(byLevel["normal3"]["hintWins"], false);
    EXPECT_EQ(byLevel["normal3"]["ok"], false);
    EXPECT_EQ(byLevel["normal4"]["ok"], false);
    EXPECT_NE(byLevel["normal4"]["error"].get<std::string>().find("Level 4.json"), std::string::npos);
    EXPECT_EQ(byLevel["challenge1"]["solvable"], false);
    EXPECT_EQ(byLevel["challenge1"]["ok"], false);

    // A margin of one move lets the longer hint pass; one mode alone.
    const Ran normal = Shell(cmd + " --mode normal --margin 1 2>/dev/null");
    // 3 moves are within 2 plus the margin of 1, so of the four normal levels just 3 and 4 still
    // fail. Searching the raw text also pins the order of the keys.
    EXPECT_NE(normal.out.find(R"("level":2,"solvable":true,"length":2,"hintLength":3,"hintWins":true)"),
              std::string::npos)
        << normal.out;
    EXPECT_EQ(normal.out.find("challenge"), std::string::npos);
    EXPECT_NE(normal.out.find(R"({"levels":4,"failed":2)"), std::string::npos) << normal.out;
    fs::remove_all(assets);
}

TEST(Analyze, PrintsTheMeasuresAndRefusesBadFilesInOneLine) {
    const fs::path dir = TempDir("analyze");
    const fs::path good = dir / "good.json", broken = dir / "broken.json", walled = dir / "walled.json";
    Write(good, Level(kOpen, ""));
    Write(broken, R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["39"]}})");
    Write(walled, Level(kWalled, ""));
    const std::string bin = std::string("'") + WRIGGLE_BINARY + "'";

    const Ran run = Shell(bin + " analyze " + Quote(good) + " --json 2>/dev/null");
    ASSERT_EQ(run.status, 0);
    const json j = json::parse(run.out);
    EXPECT_EQ(j["complete"], true);
    EXPECT_EQ(j["moves"], "RR");
    EXPECT_EQ(j["greedyWins"], true);
    EXPECT_TRUE(j["trapSteps"].is_number());
    EXPECT_TRUE(j["difficulty"].is_number());
    // The table for people names the file and its measures.
    const Ran table = Shell(bin + " analyze " + Quote(good) + " 2>/dev/null");
    EXPECT_NE(table.out.find("greedy player"), std::string::npos) << table.out;

    for (const fs::path& bad : {broken, dir / "missing.json"}) {
        // The order of the redirections matters: stderr is first sent to the pipe and then stdout
        // alone is thrown away, so r.out holds the error text.
        const Ran r = Shell(bin + " analyze " + Quote(bad) + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_NE(r.out.find(bad.filename().string()), std::string::npos) << r.out;
    }
    // Unsolvable is a measure, not an error.
    const Ran stuck = Shell(bin + " analyze " + Quote(walled) + " --json 2>/dev/null");
    EXPECT_EQ(stuck.status, 0);
    EXPECT_EQ(json::parse(stuck.out)["solvable"], false);
    // Past the bound it says where it stopped.
    const Ran bounded = Shell(bin + " analyze " + Quote(good) + " --max-states 2 --json 2>/dev/null");
    const json b = json::parse(bounded.out);
    EXPECT_EQ(b["complete"], false);
    EXPECT_NE(b["stopped"].get<std::string>().find("2 states"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Solve, PrintsTheSolutionAndWritesItAsTheHint) {
    const fs::path dir = TempDir("solve");
    const fs::path file = dir / "level.json";
    Write(file, Level(kOpen, ""));
    const std::string bin = std::string("'") + WRIGGLE_BINARY + "'";

    const Ran all = Shell(bin + " solve --all --level " + Quote(file) + " 2>/dev/null");
    ASSERT_EQ(all.status, 0);
    const json j = json::parse(all.out);
    EXPECT_EQ(j["solvable"], true);
    EXPECT_EQ(j["moves"], "RR");
    EXPECT_EQ(j["length"], 2);
    EXPECT_GT(j["states"].get<int>(), 2);
    EXPECT_TRUE(j["deadEnds"].is_number());
    EXPECT_TRUE(j["seconds"].is_number());

    // solvable has three values: null means the search stopped before it knew, unlike the false of
    // a level without a solution.
    const Ran limited = Shell(bin + " solve --max-states 1 --level " + Quote(file) + " 2>/dev/null");
    EXPECT_TRUE(json::parse(limited.out)["solvable"].is_null()) << limited.out;
    EXPECT_EQ(json::parse(limited.out)["stoppedBy"], "states") << limited.out;
    // The bound of the editor's check on what the search holds; none is below its first depth's needs.
    const Ran held = Shell(bin + " solve --all --max-held 0 --level " + Quote(file) + " 2>/dev/null");
    EXPECT_EQ(json::parse(held.out)["solvable"], true) << held.out;
    EXPECT_EQ(Shell(bin + " solve --max-held lots --level " + Quote(file) + " 2>/dev/null").status, 2);

    ASSERT_EQ(Shell(bin + " solve --write-hint --level " + Quote(file) + " >/dev/null 2>&1").status, 0);
    std::ifstream in(file);
    const json written = json::parse(in);
    ASSERT_EQ(written["hintData"]["allStep"].size(), 2u);
    // The 9 starts at column 2 of row 2, so the first R leads to {3, 2}: the hint stores the cell
    // the step goes to, and 4 is right.
    EXPECT_EQ(written["hintData"]["allStep"][0], json({{"PositionMapX", 3}, {"PositionMapY", 2}, {"Direction", 4}}));
    const Ran played = Shell(bin + " play --hint --level " + Quote(file) + " 2>/dev/null");
    EXPECT_EQ(json::parse(played.out)["outcome"], "won") << played.out;

    // No solution: the file is left as it was.
    const fs::path walled = dir / "walled.json";
    Write(walled, Level(kWalled, ""));
    // Level gives the same text for the same input, so a second call stands for what Write put in
    // the file.
    const std::string before = Level(kWalled, "");
    // Status 1 is for a level without a solution, 2 for input that can't be used, such as a
    // missing file or a bound that is no number.
    EXPECT_EQ(Shell(bin + " solve --write-hint --level " + Quote(walled) + " >/dev/null 2>&1").status, 1);
    std::ifstream w(walled);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(w), {}), before);
    EXPECT_EQ(Shell(bin + " solve --level " + Quote(dir / "missing.json") + " 2>/dev/null").status, 2);
    fs::remove_all(dir);
}

}  // namespace
