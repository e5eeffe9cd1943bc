// The shipped campaign's content rules: every counted level exists and loads,
// none repeats another (mirrored or upside down with gravity reversed), past
// the tutorial none is won by walking straight to the portal, every cell code
// appears somewhere, the early levels fit a phone, every challenge block opened
// by a milestone has its levels, and the difficulty table lists every level.
// (That each hint wins is ShippedLevels; that it is a shortest solution is
// `wriggle check-levels` in CI.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/LevelFile.h"
#include "core/ZindleData.h"
#include "flow/Controller.h"
#include "flow/LevelManager.h"
#include "game/LevelGenerator.h"

namespace fs = std::filesystem;

namespace {

struct Shipped {
    GameMode mode;
    int number;
    LevelFile level;
    std::string Name() const { return LevelManager::LevelAssetName(number, mode); }
};

std::vector<int> Totals() {
    std::ifstream in(fs::path(WRIGGLE_ASSETS) / "scene.json");
    const auto j = nlohmann::json::parse(in);
    return j.at("totalLevels").get<std::vector<int>>();
}

const std::vector<Shipped>& All() {
    static const std::vector<Shipped> all = [] {
        std::vector<Shipped> out;
        const auto totals = Totals();
        for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge})
            for (int n = 1; n <= totals.at(size_t(mode)); ++n) {
                Shipped s{mode, n, {}};
                std::string error;
                if (ReadLevelFile(fs::path(WRIGGLE_ASSETS) / LevelManager::LevelAssetName(n, mode), s.level, error))
                    out.push_back(std::move(s));
                else
                    ADD_FAILURE() << error;
            }
        return out;
    }();
    return all;
}

constexpr int kTutorialLevels = 2;  // right only, then right and up: no way to turn back yet

TEST(Campaign, CountsTheFullCampaignAndEveryCountedLevelLoads) {
    const auto totals = Totals();
    EXPECT_EQ(totals.at(0), 275);
    EXPECT_EQ(totals.at(1), 70);
    EXPECT_EQ(All().size(), size_t(totals.at(0) + totals.at(1)));
    // No stray files beyond the counts (they would never be played).
    for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge}) {
        const fs::path first = fs::path(WRIGGLE_ASSETS) / LevelManager::LevelAssetName(1, mode);
        size_t files = 0;
        for (auto& e : fs::directory_iterator(first.parent_path()))
            if (e.path().extension() == ".json") ++files;
        EXPECT_EQ(files, size_t(totals.at(size_t(mode)))) << first.parent_path();
    }
}

TEST(Campaign, NoTwoLevelsAreTheSamePuzzle) {
    std::map<std::string, std::string> seen;
    for (const auto& s : All()) {
        const std::string key = levelgen::CanonicalKey(s.level);
        auto [it, fresh] = seen.emplace(key, s.Name());
        EXPECT_TRUE(fresh) << s.Name() << " repeats " << it->second;
    }
}

TEST(Campaign, PastTheTutorialNoLevelIsAStraightWalkToThePortal) {
    for (const auto& s : All()) {
        if (s.mode == GameMode::RoridAdove && s.number <= kTutorialLevels) continue;
        ASSERT_FALSE(s.level.hintData.allStep.empty()) << s.Name();
        EXPECT_FALSE(levelgen::IsStraightWalk(s.level)) << s.Name() << " is won by walking straight to the portal";
    }
}

// The first levels' move buttons are gated (right; right and up; no down yet):
// their hints use only what the player can press.
TEST(Campaign, TheFirstLevelsAreWonWithTheButtonsTheyOffer) {
    const std::pair<int, std::string> allowed[] = {{1, "R"}, {2, "RU"}, {3, "LRU"}};
    for (const auto& s : All())
        for (const auto& [n, letters] : allowed)
            if (s.mode == GameMode::RoridAdove && s.number == n)
                for (const auto& step : s.level.hintData.allStep)
                    EXPECT_NE(letters.find(" UDLR"[step.Direction]), std::string::npos) << s.Name();
}

TEST(Campaign, EveryCellCodeAppearsInSomeLevel) {
    std::set<char16_t> used;
    bool reversed = false, openDoor = false, closedDoor = false, horizontalBar = false, verticalBar = false;
    for (const auto& s : All()) {
        used.insert(s.level.mapData.Data.begin(), s.level.mapData.Data.end());
        reversed |= s.level.mapData.IsGravityReversed;
        for (bool c : s.level.mapData.listOpenDoorStateClose) (c ? closedDoor : openDoor) = true;
        for (bool h : s.level.mapData.listSlideBarDirectionHorzontal) (h ? horizontalBar : verticalBar) = true;
    }
    // Codes a level file holds (lit cells, covered hazards and door blocks are made in play).
    for (char16_t c : std::u16string(u"1239X568AKkghijqrstcdefCDEFLMNOQRSTlmno"))
        EXPECT_TRUE(used.count(c)) << "no level uses the code '" << char(c) << "'";
    EXPECT_TRUE(reversed) << "no level reverses gravity";
    EXPECT_TRUE(openDoor && closedDoor) << "doors starting open and closed";
    EXPECT_TRUE(verticalBar) << "a vertical slide bar";
}

// A door or button listed at a cell that holds something else works unseen.
TEST(Campaign, EveryListedDoorAndButtonStandsOnItsOwnCode) {
    for (const auto& s : All()) {
        const MapData& d = s.level.mapData;
        for (auto p : d.listOpenDoorPos)
            EXPECT_TRUE(ZindleData::Matches(ZindleData::VALS_DOOR1, d.Get(p))) << s.Name() << " door at " << p.x << "," << p.y;
        for (auto p : d.listButtonOpenDoorPos)
            EXPECT_TRUE(ZindleData::Matches(ZindleData::VALS_BUTTON1, d.Get(p))) << s.Name() << " button at " << p.x << "," << p.y;
        const bool barButtons = std::any_of(d.Data.begin(), d.Data.end(),
                                            [](char16_t c) { return ZindleData::Matches(ZindleData::VALS_BUTTON2, c); });
        EXPECT_EQ(barButtons, !d.listSlideBarPos.empty()) << s.Name() << ": slide bars and their buttons come together";
    }
}

TEST(Campaign, TheFirstHundredNormalLevelsFitAPhone) {
    for (const auto& s : All())
        if (s.mode == GameMode::RoridAdove && s.number <= 100) {
            EXPECT_LE(s.level.mapData.SizeX, 16) << s.Name();
            EXPECT_LE(s.level.mapData.SizeY, 12) << s.Name();
        }
}

TEST(Campaign, EveryMilestoneOpensABlockOfRealLevels) {
    const auto totals = Totals();
    for (int k = 0; k < Controller::kColumns; ++k) {
        const int milestone = Controller::levelChallengeUnlock[0][k];
        if (milestone > totals.at(0)) break;
        const int last = Controller::levelChallengeUnlock[1][k];
        EXPECT_LE(last, totals.at(1)) << "the block of normal level " << milestone;
    }
    // After the last milestone block every remaining challenge level opens
    // (GetMaxLevel reaches past the list), so none of the 70 is out of reach.
    EXPECT_GE(totals.at(0), 190);
}

TEST(Campaign, TheDifficultyTableListsEveryLevel) {
    std::ifstream in(fs::path(WRIGGLE_ASSETS).parent_path() / "docs" / "levels.csv");
    ASSERT_TRUE(in) << "docs/levels.csv";
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("mode,number,size,mechanisms,length,states,deadShare", 0), 0u) << line;
    std::set<std::pair<std::string, int>> rows;
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::string mode, number;
        std::getline(s, mode, ',');
        std::getline(s, number, ',');
        rows.insert({mode, std::stoi(number)});
    }
    for (const auto& s : All())
        EXPECT_TRUE(rows.count({s.mode == GameMode::RoridAdove ? "normal" : "challenge", s.number})) << s.Name();
}

}  // namespace
