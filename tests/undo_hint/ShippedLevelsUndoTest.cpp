// Every shipped level, played by its own solution: each undo on the way back
// gives exactly the level as it was before that step, the restored level
// plays on to the win, and the hint booster wins it from the start and after
// stray moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/LevelFile.h"
#include "tests/undo_hint/UndoFixtures.h"

using undo_test::Play;
using undo_test::Look;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> ShippedLevels() {
    std::vector<fs::path> files;
    for (const char* folder : {"RoridAdove/Easy", "Challenge"}) {
        const fs::path dir = fs::path(WRIGGLE_ASSETS) / folder;
        if (!fs::is_directory(dir)) continue;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".json") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

char Letter(int direction) { return "?UDLR"[std::clamp(direction, 0, 4)]; }

LevelFile Read(const fs::path& file) {
    LevelFile level;
    std::string error;
    EXPECT_TRUE(ReadLevelFile(file.string(), level, error)) << error;
    return level;
}

TEST(ShippedLevelsUndo, EachUndoGivesTheLevelBeforeItsStepAndTheLevelPlaysOn) {
    const auto files = ShippedLevels();
    ASSERT_GE(files.size(), 12u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string() + " in " + file.parent_path().filename().string());
        const LevelFile level = Read(file);
        const auto& steps = level.hintData.allStep;
        ASSERT_GE(steps.size(), 1u);
        Play p(level);
        // Every step but the winning one, remembering the level before each.
        std::vector<std::string> before;
        for (size_t s = 0; s + 1 < steps.size(); ++s) {
            before.push_back(Look(p));
            ASSERT_TRUE(p.player.Play(Letter(steps[s].Direction))) << "step " << s;
            ASSERT_FALSE(p.player.Ended()) << "step " << s;
        }
        const size_t back = std::min<size_t>(before.size(), UndoManager::kMaxStates);
        for (size_t i = 0; i < back; ++i) {
            const size_t s = before.size() - 1 - i;
            ASSERT_TRUE(p.player.Play('Z')) << "undo of step " << s;
            ASSERT_EQ(Look(p), before[s]) << "undo of step " << s;
        }
        EXPECT_FALSE(p.player.Play('Z'));  // nothing older is kept
        for (size_t s = before.size() - back; s < steps.size(); ++s)
            ASSERT_TRUE(p.player.Play(Letter(steps[s].Direction))) << "step " << s << " after the undos";
        EXPECT_EQ(p.player.Result().outcome, "won");
    }
}

TEST(ShippedLevelsUndo, TheHintBoosterWinsFromTheStartAndAfterStrayMoves) {
    for (const fs::path& file : ShippedLevels()) {
        SCOPED_TRACE(file.filename().string() + " in " + file.parent_path().filename().string());
        const LevelFile level = Read(file);
        for (const char* stray : {"", "L", "UR"}) {
            Play p(level);
            p.Moves(stray);
            if (p.player.Ended()) continue;  // a stray move that ends the level leaves nothing to hint
            EXPECT_EQ(p.player.PlayHint(), int(level.hintData.allStep.size())) << "after '" << stray << "'";
            EXPECT_EQ(p.player.Result().outcome, "won") << "after '" << stray << "'";
            EXPECT_FALSE(p.game.hint->isShowingHint);
        }
    }
}

}  // namespace
