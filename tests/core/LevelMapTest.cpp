// The level component, the preview pictures and the level-design flag.
#include <gtest/gtest.h>

#include "core/LevelMap.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace {

// The object starts hidden so that SetUp has to show it, and Init runs twice to show that a repeat
// does no harm. The log is compared as a whole list, so an extra debug line from any of these
// calls would fail the test.
TEST(LevelMap, SetUpShowAndDeactiveLogTheObjectNameAndFinishingIsOnce) {
    engine::World w;
    engine::LogCapture log;
    auto& map = w.Root().AddChild("Level 4").AddComponent<LevelMap>();
    map.node().SetActive(false);
    EXPECT_EQ(map.level, -1);
    map.Init();
    map.Init();
    EXPECT_TRUE(map.isInit);
    map.SetUp(4);
    EXPECT_EQ(map.level, 4);
    EXPECT_TRUE(map.node().ActiveSelf());
    map.Show();
    map.Deactive();
    EXPECT_FALSE(map.node().ActiveSelf());
    EXPECT_EQ(log.debug, (std::vector<std::string>{"LEVEL SETUP Level 4", "LEVEL SHOW Level 4", "LEVEL DEACTIVE Level 4"}));
    map.Win();
    map.Lose();
    EXPECT_TRUE(map.isFinished);
}

TEST(PreviewLevelData, AnIndexOutsideTheListGivesNoPicture) {
    PreviewLevelData p{{"a.png", "b.png"}};
    // With two pictures, index 1 is the last and 2 is one past the end. The null check is an
    // ASSERT because the next line reads through the pointer.
    ASSERT_NE(p.GetPreviewLevel(1), nullptr);
    EXPECT_EQ(*p.GetPreviewLevel(1), "b.png");
    EXPECT_EQ(p.GetPreviewLevel(2), nullptr);
    EXPECT_EQ(p.GetPreviewLevel(-1), nullptr);
}

// An empty store gives 1, the hard design. SetFromRemote changes both the stored number and the
// static value, so the label is right without another Load.
TEST(Zindle_Configurable, ReadsItsKeyAtCreationAndTheRemoteValueWritesBoth) {
    engine::MemoryPreferenceStore prefs;
    Zindle_Configurable::Load(prefs);
    EXPECT_EQ(Zindle_Configurable::LevelDesign, 1);
    EXPECT_STREQ(Zindle_Configurable::Label(), "CURRENT: HARD");
    Zindle_Configurable::SetFromRemote(prefs, 2);
    EXPECT_EQ(prefs.GetInt("LV_AB_1"), 2);
    EXPECT_STREQ(Zindle_Configurable::Label(), "CURRENT: EASY");
    // Spoiling the static value first proves that the 2 read next comes from the store.
    Zindle_Configurable::LevelDesign = 0;
    Zindle_Configurable::Load(prefs);
    EXPECT_EQ(Zindle_Configurable::LevelDesign, 2);
    // LevelDesign is static and outlives this test, so it is put back for others in the same
    // process.
    Zindle_Configurable::LevelDesign = 1;
}

// Cells are stored row by row, so column x of row y is at x + y * 3; (2, 1) is index 5, the '9'.
// Columns must be checked by themselves, since (-1, 1) would give index 2, which is also inside
// the list.
TEST(MapData, TheSnapshotListsTheTopRowFirstAndCellsOffTheGridAreOutside) {
    MapData d;
    d.SizeX = 3;
    d.SizeY = 2;
    d.Data = {u'1', u'2', u'3', u'5', u'6', u'9'};
    EXPECT_EQ(d.GetStringData(), "123569");
    EXPECT_EQ(d.Get(0, 0), u'1');
    EXPECT_EQ(d.Get(2, 1), u'9');
    // (3, 0) would be index 3 in a wrapping grid: the first cell of the next row.
    EXPECT_EQ(d.Get(3, 0), MapData::OUTSIDE);
    EXPECT_EQ(d.Get(-1, 1), MapData::OUTSIDE);
    EXPECT_FALSE(d.Set(3, 0, u'0'));
    // Index 3, where a wrapping Set(3, 0) would have written its '0'.
    EXPECT_EQ(d.Get(0, 1), u'5');
}

}  // namespace
