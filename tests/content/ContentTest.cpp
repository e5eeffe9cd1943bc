// The campaign's content, checked on one analysis of every level (the
// level_report fixture runs `wriggle check-levels --analyze` once; every
// check here reads its lines): each level loads, its hint wins and is a
// shortest solution, past the first lessons no greedy player wins and no
// object is idle, no two levels are near copies or share a solution, each
// mechanism's arc comes in order, and the boards fit a phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/LevelFile.h"
#include "flow/Controller.h"
#include "flow/LevelManager.h"
#include "game/LevelGenerator.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One level paired with its report line. A level the report does not mention keeps a null report,
// so call Analysed() before analysis().
struct Level {
    GameMode mode;
    int number = 0;
    LevelFile file;
    json report;  // the check-levels line
    // On a const json, operator[] with an absent key is undefined behaviour, so the key must be
    // known to exist.
    const json& analysis() const { return report["analysis"]; }
    std::string Name() const { return (mode == GameMode::RoridAdove ? "normal " : "challenge ") + std::to_string(number); }
    bool Normal() const { return mode == GameMode::RoridAdove; }
};

// Built on the first call and kept for the whole run, so references and pointers into it stay
// valid across tests. Normal levels come first, then challenge levels, both in rising number.
const std::vector<Level>& All() {
    static const std::vector<Level> all = [] {
        std::map<std::pair<std::string, int>, json> lines;
        std::ifstream in(WRIGGLE_LEVEL_REPORT);
        for (std::string line; std::getline(in, line);) {
            // The false turns off exceptions: text that is not JSON parses to a discarded value,
            // which is_object() rejects, so other output among the report lines is skipped.
            json j = json::parse(line, nullptr, false);
            // If two lines name the same mode and level, the later one wins.
            if (j.is_object() && j.contains("mode")) lines[{j["mode"].get<std::string>(), j["level"].get<int>()}] = j;
        }
        std::ifstream scene(fs::path(WRIGGLE_ASSETS) / "scene.json");
        // totalLevels is indexed by the numeric value of GameMode. at() throws when the list is
        // too short instead of reading past its end.
        const auto totals = json::parse(scene).at("totalLevels").get<std::vector<int>>();
        std::vector<Level> out;
        for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge})
            for (int n = 1; n <= totals.at(size_t(mode)); ++n) {
                Level l{mode, n, {}, {}};
                std::string error;
                // A level that cannot be read is a non-fatal failure and still joins the list, so
                // the rest get checked. An ASSERT would not compile here, because the lambda
                // returns a value.
                if (!ReadLevelFile(fs::path(WRIGGLE_ASSETS) / LevelManager::LevelAssetName(n, mode), l.file, error))
                    ADD_FAILURE() << error;
                // The two words must match the "mode" values of the report, or the lookup misses
                // and the level counts as missing.
                auto it = lines.find({mode == GameMode::RoridAdove ? "normal" : "challenge", n});
                if (it != lines.end()) l.report = it->second;
                out.push_back(std::move(l));
            }
        return out;
    }();
    return all;
}

// The contains() test must come first: it returns false on a null report, and analysis() then runs
// on an object that has the key.
bool Analysed(const Level& l) { return l.report.contains("analysis") && l.analysis().is_object(); }

// Where each mechanism is first met, and the codes that show it.
struct Intro {
    const char* name;
    int level;
    std::u16string codes;  // empty: reversed gravity
};
// Matching is case-sensitive: "cdef" and "CDEF" are two teleport families, and "qrst" is the laser
// while "QRST" is the slide bar.
const Intro kIntros[] = {
    {"spike", 7, u"ghij"},    {"rock", 11, u"5"},           {"vip", 17, u"8"},       {"net", 21, u"A"},
    {"toxic", 26, u"6"},      {"teleport", 31, u"cdef"},    {"teleport2", 36, u"CDEF"}, {"door", 41, u"lmno"},
    {"laser", 51, u"qrst"},   {"bomb", 60, u"K"},           {"slidebar", 66, u"QRST"}, {"reversed", 101, u""},
};
// One matching cell is enough. An entry without codes is read from the map's gravity flag instead.
bool Shows(const LevelFile& f, const Intro& m) {
    if (m.codes.empty()) return f.mapData.IsGravityReversed;
    return std::any_of(f.mapData.Data.begin(), f.mapData.Data.end(),
                       [&](char16_t c) { return m.codes.find(c) != std::u16string::npos; });
}

// The normal level whose pass opens challenge level n.
int MilestoneOf(int n) {
    // Row 1 holds the last challenge number of a block and row 0 the normal level that opens it.
    // The first column whose bound reaches n wins, so row 1 must rise from left to right.
    for (int k = 0; k < Controller::kColumns; ++k)
        if (n <= Controller::levelChallengeUnlock[1][k]) return Controller::levelChallengeUnlock[0][k];
    // A number above the bounds searched gets the milestone at index 9.
    return Controller::levelChallengeUnlock[0][9];
}

// Takes a copy, so sorting leaves the caller's list alone. An even count averages the two middle
// values: 1, 2, 3, 10 gives 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TEST(Content, EveryLevelLoadsAndItsHintWinsInTheFewestMoves) {
    for (const Level& l : All()) {
        // This must stop the test, since value() below throws on a report that is not an object.
        // The default of false then makes a line without "ok" fail.
        ASSERT_TRUE(l.report.is_object()) << l.Name() << " is missing from " << WRIGGLE_LEVEL_REPORT;
        EXPECT_TRUE(l.report.value("ok", false)) << l.Name() << ": " << l.report.value("error", std::string());
        EXPECT_TRUE(Analysed(l)) << l.Name();
    }
}

TEST(Content, FromLevelThirtyOneNoGreedyPlayerWins) {
    // Challenge levels have their own numbering, so they are judged by milestone. The bound is 30
    // and not 31 because passing level 30 opens the block that is played next to level 31. A
    // missing "greedyWins" defaults to true and fails.
    for (const Level& l : All())
        if (Analysed(l) && (l.Normal() ? l.number >= 31 : MilestoneOf(l.number) >= 30))
            EXPECT_FALSE(l.analysis().value("greedyWins", true)) << l.Name() << " is won by heading for the portal";
}

TEST(Content, NoObjectIsIdle) {
    for (const Level& l : All()) {
        if (!Analysed(l)) continue;
        // The report tells for each object how the level fares without it. A solution as short or
        // shorter means the object adds nothing; other outcomes pass.
        for (const json& t : l.analysis()["tools"])
            EXPECT_NE(t["without"], "same-or-shorter")
                << l.Name() << ": the " << t["tool"].get<std::string>() << " at " << t["cell"].dump() << " is not needed";
    }
}

TEST(Content, NoTwoLevelsAreNearCopiesOrShareASolution) {
    const auto& all = All();
    std::map<std::string, std::string> solutions;
    for (const Level& l : all) {
        // Levels without a solution string are left out, or two of them would count as sharing the
        // empty one.
        if (!Analysed(l) || l.analysis()["moves"].get<std::string>().empty()) continue;
        // emplace keeps the first owner of a solution, so the message names the earliest level
        // that has it.
        auto [it, fresh] = solutions.emplace(l.analysis()["moves"].get<std::string>(), l.Name());
        EXPECT_TRUE(fresh) << l.Name() << " has the shortest solution of " << it->second;
    }
    // Serves both as the limit handed to CellDistance and as the bound: a distance of 6 fails, 7
    // passes.
    constexpr int kNear = 6;
    // Compares each pair once, also across the two modes.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const int d = levelgen::CellDistance(all[i].file, all[j].file, kNear);
            EXPECT_GT(d, kNear) << all[j].Name() << " differs from " << all[i].Name() << " in " << d
                                << " cells (mirrored or shifted)";
        }
}

TEST(Content, EachMechanismIsMetAtItsLevelAndStaysForAnArc) {
    // Pointers into the static list of All(), which does not change after it is built.
    std::map<int, const Level*> normal;
    for (const Level& l : All())
        if (l.Normal()) normal[l.number] = &l;
    for (const Intro& m : kIntros) {
        for (auto& [n, l] : normal)
            if (n < m.level) EXPECT_FALSE(Shows(l->file, m)) << l->Name() << " shows the " << m.name << " before level " << m.level;
        // Without this stop, normal[m.level] would insert a null pointer for a missing level and
        // the next line would follow it.
        ASSERT_TRUE(normal.count(m.level));
        EXPECT_TRUE(Shows(normal[m.level]->file, m)) << "level " << m.level << " teaches the " << m.name;
        int arc = 0;
        // Counts the levels that show the mechanism among six, starting with the one that teaches
        // it: for the spike, levels 7 to 12. The count() test comes first so that operator[] does
        // not insert a null pointer.
        for (int n = m.level; n < m.level + 6; ++n) arc += normal.count(n) && Shows(normal[n]->file, m);
        EXPECT_GE(arc, 3) << "the " << m.name << " is in " << arc << " of levels " << m.level << "-" << m.level + 5;
    }
    // A challenge level uses only what the player has met by its milestone.
    for (const Level& l : All())
        if (!l.Normal())
            for (const Intro& m : kIntros)
                if (m.level > MilestoneOf(l.number))
                    EXPECT_FALSE(Shows(l.file, m)) << l.Name() << " shows the " << m.name << ", met only at level " << m.level;
}

TEST(Content, BoardsFitAPhone) {
    for (const Level& l : All()) {
        // Normal levels up to 100 stay within 12 x 10. Later normal levels and all challenge
        // levels may reach 16 x 12.
        const bool early = l.Normal() && l.number <= 100;
        EXPECT_LE(l.file.mapData.SizeX, early ? 12 : 16) << l.Name();
        EXPECT_LE(l.file.mapData.SizeY, early ? 10 : 12) << l.Name();
    }
}

// The depth the late levels promise, on the band's medians.
TEST(Content, PastLevelThirtyRandomPlayersRarelyWinAndTheLastBandRunsDeep) {
    std::vector<double> random, moves, traps;
    for (const Level& l : All()) {
        if (!Analysed(l) || !l.Normal()) continue;
        if (l.number >= 31) random.push_back(l.analysis()["randomWinRate"].get<double>());
        if (l.number >= 201) {
            moves.push_back(l.analysis()["length"].get<double>());
            // A trapSteps that is not a number counts as 0, so the level stays in the sample and
            // pulls the median down.
            traps.push_back(l.analysis()["trapSteps"].is_number() ? l.analysis()["trapSteps"].get<double>() : 0);
        }
    }
    // Medians leave room for a few unusual levels; the band as a whole must keep the promise.
    EXPECT_LE(Median(random), 0.01);
    EXPECT_GE(Median(moves), 40);
    EXPECT_GE(Median(traps), 4);
}

TEST(Content, TheLastBandHasRoomToThinkIn) {
    std::vector<double> states;
    for (const Level& l : All())
        if (Analysed(l) && l.Normal() && l.number >= 201) states.push_back(l.analysis()["states"].get<double>());
    EXPECT_GE(Median(states), 20000);
}

TEST(Content, ChallengeBlocksAreHarderThanTheLevelsAroundTheirMilestone) {
    std::map<int, std::vector<double>> blocks;
    std::map<int, double> normal;
    for (const Level& l : All()) {
        if (!Analysed(l)) continue;
        const double d = l.analysis()["difficulty"].get<double>();
        if (l.Normal()) normal[l.number] = d;
        else blocks[MilestoneOf(l.number)].push_back(d);
    }
    for (auto& [milestone, ds] : blocks) {
        // Up to eleven levels, the milestone itself among them; numbers without an analysis are
        // skipped. If their median is 10, the block's median must reach 13.
        std::vector<double> around;
        for (int n = milestone - 5; n <= milestone + 5; ++n)
            if (normal.count(n)) around.push_back(normal[n]);
        EXPECT_GE(Median(ds), 1.3 * Median(around)) << "the block of level " << milestone;
    }
}

// The shape of each mode's end and of its milestones: the finale is the
// hardest level of its mode, the last ten outrank the ten before them, and
// a level that opens a challenge block outranks every level within five of it.
TEST(Content, FinalesAndMilestonesStandAboveTheirNeighbours) {
    std::map<GameMode, std::map<int, double>> d;
    for (const Level& l : All())
        if (Analysed(l)) d[l.mode][l.number] = l.analysis()["difficulty"].get<double>();
    for (auto& [mode, levels] : d) {
        // The two windows below need twenty levels: with 250 as the last, they cover 241-250 and
        // 231-240.
        if (levels.size() < 20) continue;
        const int last = levels.rbegin()->first;
        // The bound allows equality because the finale, the highest analysed number, is also
        // compared with itself.
        for (auto& [n, v] : levels) EXPECT_LE(v, levels[last]) << "level " << n << " is harder than the finale " << last;
        std::vector<double> end, before;
        for (int n = last - 9; n <= last; ++n) end.push_back(levels[n]);
        for (int n = last - 19; n <= last - 10; ++n) before.push_back(levels[n]);
        EXPECT_GT(Median(end), Median(before)) << "the last ten of mode " << int(mode);
    }
    auto& normal = d[GameMode::RoridAdove];
    for (int k = 0; k < Controller::kColumns; ++k) {
        const int m = Controller::levelChallengeUnlock[0][k];
        // Skips milestones without an analysis; operator[] would otherwise add them with
        // difficulty 0.
        if (!normal.count(m)) continue;
        for (int n = m - 5; n <= m + 5; ++n)
            if (n != m && normal.count(n))
                EXPECT_GT(normal[m], normal[n]) << "the milestone " << m << " against level " << n;
    }
}

}  // namespace
