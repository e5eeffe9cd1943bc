// The editor's model: every change one undo step, the lists following the
// cells, and nothing saved that the level reader would refuse.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/LevelEdit.h"
#include "flow/MyLevels.h"

namespace fs = std::filesystem;
using engine::Vec2Int;

namespace {

// Puts the grid into one string, rows parted by "/", so two states compare at once. It covers the
// cells, not the lists.
std::string Rows(const LevelEdit& e) {
    std::string s;
    for (int y = 0; y < e.Height(); ++y) s += e.Map().RowString(y) + (y + 1 < e.Height() ? "/" : "");
    return s;
}

TEST(LevelEdit, ANewLevelIsPlayableAsItStands) {
    LevelEdit e;
    LevelFile level;
    std::string error;
    EXPECT_TRUE(e.Validate(level, error)) << error;
    // Setting up the starting level must not count as a change to undo.
    EXPECT_FALSE(e.CanUndo());
    // Dividing by 2.f keeps the half for odd heights: 9 rows give -4.5, where integer division
    // would give -4.
    EXPECT_EQ(e.Map().mapOffset.y, -e.Height() / 2.f);
}

TEST(LevelEdit, UndoAndRedoWalkEveryChangeAndADragIsOneStep) {
    LevelEdit e;
    const std::string start = Rows(e);
    EXPECT_TRUE(e.Paint(5, 6, u'2'));
    const std::string apple = Rows(e);
    EXPECT_FALSE(e.Paint(5, 6, u'2')) << "no change, no step";
    // The three paints up to EndStroke count as one change, so a single Undo below returns to the
    // grid with the apple.
    e.BeginStroke();
    for (int x = 4; x <= 6; ++x) e.Paint(x, 3, u'1');
    e.EndStroke();
    EXPECT_TRUE(e.Undo());
    EXPECT_EQ(Rows(e), apple);
    EXPECT_TRUE(e.Undo());
    EXPECT_EQ(Rows(e), start);
    // Two changes were made and two undone. A third success would mean the repeated paint had left
    // a step behind.
    EXPECT_FALSE(e.Undo());
    EXPECT_TRUE(e.Redo());
    EXPECT_EQ(Rows(e), apple);
    e.Paint(1, 1, u'5');
    EXPECT_FALSE(e.CanRedo()) << "a new change drops what was undone";
}

TEST(LevelEdit, ASecondHeadMovesTheHead) {
    LevelEdit e;
    e.Paint(6, 6, u'9');
    // A new level already has a head, so painting another must clear the old cell for the count to
    // stay at one.
    int heads = 0;
    for (char16_t c : e.Map().Data) heads += c == u'9';
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(e.Cell(6, 6), u'9');
}

TEST(LevelEdit, DoorsAndButtonsJoinTheirListsAndLeaveThemWhenPaintedOver) {
    LevelEdit e;
    e.Paint(5, 1, u'm');  // door A
    e.Paint(6, 1, u'm');  // door B
    e.Paint(4, 6, u'M');  // button 0 -> door A
    e.Paint(7, 6, u'M');  // button 1 -> door B
    // The lists run side by side in painting order: button i works door i, and entry i of the
    // closed states belongs to that door.
    EXPECT_EQ(e.Map().listOpenDoorPos, (std::vector<Vec2Int>{{5, 1}, {6, 1}}));
    EXPECT_EQ(e.Map().listOpenDoorStateClose, (std::vector<bool>{true, true}));
    EXPECT_EQ(e.DoorOfButton({4, 6}), std::optional<Vec2Int>(Vec2Int{5, 1}));
    // Joined by tapping: the first button now works door B.
    EXPECT_TRUE(e.LinkButtonToDoor({4, 6}, {6, 1}));
    EXPECT_EQ(e.DoorOfButton({4, 6}), std::optional<Vec2Int>(Vec2Int{6, 1}));
    // Linking swaps: door B was taken by button 1, so that button gets door A in exchange and no
    // door is left without one.
    EXPECT_EQ(e.DoorOfButton({7, 6}), std::optional<Vec2Int>(Vec2Int{5, 1}));
    EXPECT_TRUE(e.ToggleDoorClosed(6, 1));
    // The swap moved door B to index 0, so its state is the first entry although it was painted
    // second.
    EXPECT_EQ(e.Map().listOpenDoorStateClose, (std::vector<bool>{false, true}));
    e.Erase(6, 1);
    // Erasing the door removes its position and its state together; removing one alone would shift
    // the states onto the wrong doors.
    EXPECT_EQ(e.Map().listOpenDoorPos, (std::vector<Vec2Int>{{5, 1}}));
    EXPECT_EQ(e.Map().listOpenDoorStateClose, (std::vector<bool>{true}));
    LevelFile level;
    std::string error;
    EXPECT_TRUE(e.Validate(level, error)) << error;
}

TEST(LevelEdit, ThreeTeleportsOfAFamilyAreListedAndPairedByTapping) {
    LevelEdit e;
    e.Paint(2, 2, u'c');
    e.Paint(7, 2, u'd');
    EXPECT_TRUE(e.Map().listTeleportPos.empty()) << "two of a family pair by the grid";
    EXPECT_EQ(e.PartnerOfTeleport({2, 2}), std::optional<Vec2Int>(Vec2Int{7, 2}));
    e.Paint(2, 4, u'e');
    e.Paint(7, 4, u'f');
    // With more than two of a family the grid no longer tells which belong together, so all four
    // are listed, the first two included.
    ASSERT_EQ(e.Map().listTeleportPos.size(), 4u);
    EXPECT_TRUE(e.PairTeleports({2, 2}, {7, 4}));
    EXPECT_EQ(e.PartnerOfTeleport({2, 2}), std::optional<Vec2Int>(Vec2Int{7, 4}));
    // Pairing (2, 2) with (7, 4) parts both from their old partners, and the two left over become
    // a pair.
    EXPECT_EQ(e.PartnerOfTeleport({7, 2}), std::optional<Vec2Int>(Vec2Int{2, 4}));
    // The direction text holds one character for each listed position.
    EXPECT_EQ(e.Map().TeleportDirection.size(), e.Map().listTeleportPos.size());
    EXPECT_FALSE(e.PairTeleports({2, 2}, {2, 2}));
    LevelFile level;
    std::string error;
    EXPECT_TRUE(e.Validate(level, error)) << error;
}

TEST(LevelEdit, TheGridGrowsAndShrinksWithinItsLimitsAndTheListsMove) {
    LevelEdit e;
    e.Paint(5, 1, u'm');
    EXPECT_TRUE(e.Resize(0, true));  // a row on top
    EXPECT_EQ(e.Height(), 9);
    // The new top row pushes everything down by one, so the door goes from y 1 to 2. Taking off
    // the left column later moves its x from 5 to 4.
    EXPECT_EQ(e.Map().listOpenDoorPos, (std::vector<Vec2Int>{{5, 2}}));
    EXPECT_EQ(e.Map().mapOffset.y, -4.5f);
    EXPECT_TRUE(e.Resize(2, false));  // a column off the left
    EXPECT_EQ(e.Width(), 9);
    EXPECT_EQ(e.Map().listOpenDoorPos, (std::vector<Vec2Int>{{4, 2}}));
    LevelEdit small;
    // Relies on Resize returning false at the limit; that is what ends both loops.
    while (small.Resize(3, false)) {
    }
    EXPECT_EQ(small.Width(), LevelEdit::kMinSide);
    while (small.Resize(3, true)) {
    }
    EXPECT_EQ(small.Width(), LevelEdit::kMaxSide);
}

TEST(LevelEdit, SlideBarsLieInOneRowOrColumnAndToggle) {
    LevelEdit e;
    // The ends differ in both x and y, so they share neither a row nor a column.
    EXPECT_FALSE(e.ToggleSlideBar({2, 2}, {4, 3}));
    EXPECT_TRUE(e.ToggleSlideBar({2, 2}, {5, 2}));
    EXPECT_EQ(e.Map().listSlideBarDirectionHorzontal, (std::vector<bool>{true}));
    // The same two ends in the other order mean the same bar, so the second call removes it.
    EXPECT_TRUE(e.ToggleSlideBar({5, 2}, {2, 2}));
    EXPECT_TRUE(e.Map().listSlideBarPos.empty());
}

TEST(LevelEdit, ACheckHoldsUntilTheNextChange) {
    LevelEdit e;
    HintData h;
    h.allStep = {{4, 6, 4}};
    e.SetHint(h);
    EXPECT_TRUE(e.Checked());
    e.Paint(5, 3, u'5');
    EXPECT_FALSE(e.Checked());
    // The hint was found for the old grid, so a change drops it. Undo restores it with the cells,
    // which makes the hint part of the undo step.
    EXPECT_TRUE(e.Level().hintData.allStep.empty());
    e.Undo();
    EXPECT_TRUE(e.Checked()) << "undo brings the checked level back";
}

TEST(MyLevels, SavesListsLoadsAndDeletesAndRefusesWhatTheReaderWould) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-mylevels-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    LevelEdit e;
    // An empty name asks Save for a new one, which it writes back: "My level 1", then "My level
    // 2".
    std::string name, error;
    ASSERT_TRUE(MyLevels::Save(dir, name, e.Level(), error)) << error;
    EXPECT_EQ(name, "My level 1");
    std::string second;
    ASSERT_TRUE(MyLevels::Save(dir, second, e.Level(), error)) << error;
    EXPECT_EQ(second, "My level 2");
    auto list = MyLevels::List(dir);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].checked);
    // No head: refused, and the saved file stays as it was.
    LevelEdit broken = e;
    broken.Erase(3, 6);
    // The name is still "My level 1", so a Save that wrote before checking would replace the good
    // file.
    EXPECT_FALSE(MyLevels::Save(dir, name, broken.Level(), error));
    EXPECT_FALSE(error.empty());
    LevelFile back;
    ASSERT_TRUE(MyLevels::Load(dir, "My level 1", back, error)) << error;
    EXPECT_EQ(WriteLevel(back), WriteLevel(e.Level()));
    // Only its own names reach the folder.
    std::string outside = "../escape";
    // A name with a path in it must be refused, or Save and Delete could touch files outside the
    // folder.
    EXPECT_FALSE(MyLevels::Save(dir, outside, e.Level(), error));
    EXPECT_FALSE(MyLevels::Delete(dir, "../My level 1"));
    EXPECT_TRUE(MyLevels::Delete(dir, "My level 1"));
    EXPECT_EQ(MyLevels::List(dir).size(), 1u);
    fs::remove_all(dir);
}

}  // namespace
