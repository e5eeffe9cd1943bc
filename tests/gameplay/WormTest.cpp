// The worm's pictures: pieces, facing, crawl frames, growth, faces, skins.
#include <gtest/gtest.h>

#include "../support/Levels.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Worm.h"

using testing_support::PlayFixture;
using engine::Vec2Int;

namespace {

TEST(Worm, AStraightWormFacesRightWithStraightPiecesAndATail) {
    PlayFixture f({"11111111", "13333901", "11111111"});
    f.Play("R");
    Zindle_Worm& w = *f.game.worm;
    EXPECT_FLOAT_EQ(w.head->node().transform.localEulerAngles.z, w.listEuler[0]);
    ASSERT_EQ(w.SegmentCount(), 4);
    // Code 11 is the straight piece with its neighbour towards the head on the right and the other
    // side on the left; the tail piece carries it as well.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.listNode[size_t(i)]->posInCornerCalculate, 11) << i;
    EXPECT_TRUE(w.listNode[3]->tail);
    EXPECT_FALSE(w.listNode[2]->tail);
    // Stripes alternate from the first segment, which is type 1.
    EXPECT_EQ(w.listNode[0]->type, 1);
    EXPECT_EQ(w.listNode[1]->type, 0);
}

// Both maps bend at (1, 2) between the cell above and the cell to the right. With the head above,
// the code is 4; with the head on the right, the same bend run the other way, it is 8.
TEST(Worm, ACornerIsCodeFourOneWayAndEightTheOther) {
    {
        PlayFixture f({"1111", "1901", "1331", "1111"});
        auto* n = f.game.worm->listNode[0];
        EXPECT_EQ(n->CurrentPosInMap, (Vec2Int{1, 2}));
        EXPECT_EQ(n->posInCornerCalculate, 4);
        EXPECT_FLOAT_EQ(n->rotation, f.game.worm->listEuler[3]);
    }
    PlayFixture f({"1111", "1301", "1391", "1111"});
    EXPECT_EQ(f.game.worm->listNode[0]->posInCornerCalculate, 8);
}

TEST(Worm, CrawlFramesFollowTheStepsProgress) {
    PlayFixture f({"1111111", "1339001", "1111111"});
    auto* n = f.game.worm->listNode[0];
    // The segment is driven by hand, without stepping the world. Frames run from 0 to 7, and the
    // expected values fit progress times seven cut to a whole number: 3.5 gives 3, and a full step
    // gives 7.
    n->SetupMoveNewPos(Vec2Int{3, 1});
    n->MoveToPos(0.5f);
    EXPECT_EQ(n->indexOfSprite, 3);
    n->MoveToPos(1.f);
    EXPECT_EQ(n->indexOfSprite, 7);
}

TEST(Worm, EatingShowsOneMoreSegmentOnTheOldTailCell) {
    PlayFixture f({"1111111", "1339201", "1111111"});
    f.Play("R");
    Zindle_Worm& w = *f.game.worm;
    // currentNodeCount includes the head while listNode does not, so with four cells listNode[2]
    // is the last segment.
    EXPECT_EQ(w.currentNodeCount, 4);
    EXPECT_EQ(w.listNode[2]->CurrentPosInMap, (Vec2Int{1, 1}));
    EXPECT_TRUE(w.listNode[2]->tail);
    EXPECT_TRUE(w.listNode[2]->Shown());
    // Each picture stands on its cell once the step is drawn.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.listNode[size_t(i)]->node().LocalPosition(),
                  f.game.controller->PosMapToWordPoint(f.game.controller->listSnakePosition[size_t(i) + 1]));
}

TEST(Worm, AWallAheadBeatsAnAppleBeside) {
    PlayFixture f({"11111", "10201", "13391", "11111"});
    EXPECT_EQ(f.game.worm->head->currentAnim, kAnimBlocked);
    PlayFixture g({"111111", "100201", "133901", "111111"});
    EXPECT_EQ(g.game.worm->head->currentAnim, kAnimOpenMouth);
}

TEST(Worm, ASkinChangeShowsAtTheNextPictureRefresh) {
    PlayFixture f({"1111111", "1333901", "1111111"});
    // static keeps the skin alive while currentSkin can hand out its address, and lets the lambda
    // below use it without a capture.
    static WormSkinData skin;
    for (int i = 0; i < 8; ++i) {
        skin.listBodySprite1.push_back("body1_" + std::to_string(i));
        skin.listBodySprite2.push_back("body2_" + std::to_string(i));
        skin.listTailSprite1.push_back("tail1_" + std::to_string(i));
        skin.listTailSprite2.push_back("tail2_" + std::to_string(i));
    }
    skin.headSprite = "head.png";
    Zindle_Worm::currentSkin = [] { return &skin; };
    Zindle_Worm& w = *f.game.worm;
    w.SetupSkin();
    w.UpdateSprite();
    // Segment types run 1, 0, 1 from the head, so the pictures come from the first set, the second
    // and the first again; a worm at rest shows frame 0.
    EXPECT_EQ(w.listNode[0]->mainImage->sprite, "body1_0");
    EXPECT_EQ(w.listNode[1]->mainImage->sprite, "body2_0");
    EXPECT_EQ(w.listNode[2]->mainImage->sprite, "tail1_0");
    EXPECT_EQ(w.head->mainImage->sprite, "head.png");
    EXPECT_EQ(w.GetSpriteBody(1, 8), "");  // beyond the list: no picture
    // currentSkin belongs to the class, not to one worm, so it is cleared to keep this skin out of
    // tests that run later in the same process.
    Zindle_Worm::currentSkin = nullptr;
}

}  // namespace
