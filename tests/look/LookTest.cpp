// How the worm, the effects and the camera look: piece codes and turns,
// stripes, the teleport joint, effect pools, the "+N" pop-up's life, framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "fx/CameraShake.h"
#include "fx/EffectManager.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Worm.h"
#include "scene/MapPreviewer.h"
#include "scene/SkinArt.h"
#include "tests/mechanisms/MechLevels.h"
#include "tests/support/Levels.h"

using engine::Vec2Int;
using testing_support::PlayFixture;
namespace fs = std::filesystem;

namespace {

// Frames at the game's own rate (the headless player may leave a long fixed step).
void Frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.Step(1.f / 60);
}

// A three-cell worm bent (or not) at (2, 2): head at P, tail at N.
std::vector<std::string> Bend(Vec2Int p, Vec2Int n) {
    std::vector<std::string> rows = {"11111", "10001", "10001", "10001", "11111"};
    rows[size_t(p.y)][size_t(p.x)] = '9';
    rows[2][2] = '3';
    rows[size_t(n.y)][size_t(n.x)] = '3';
    return rows;
}

struct PieceCase {
    const char* name;
    Vec2Int p, n;
    int code, rotationEntry;
    bool corner, secondSet;
};

TEST(WormLook, EveryBendHasItsPieceCodeTurnAndPicture) {
    const Vec2Int right{3, 2}, below{2, 3}, left{1, 2}, above{2, 1};
    const PieceCase cases[] = {
        {"head right, tail below", right, below, 1, 0, true, false},
        {"head below, tail left", below, left, 2, 1, true, false},
        {"head left, tail above", left, above, 3, 2, true, false},
        {"head above, tail right", above, right, 4, 3, true, false},
        {"head below, tail right", below, right, 5, 0, true, true},
        {"head left, tail below", left, below, 6, 1, true, true},
        {"head above, tail left", above, left, 7, 2, true, true},
        {"head right, tail above", right, above, 8, 3, true, true},
        {"head above, tail below", above, below, 9, 4, false, false},
        {"head below, tail above", below, above, 10, 6, false, false},
        {"head right, tail left", right, left, 11, 0, false, false},
        {"head left, tail right", left, right, 12, 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayFixture f(Bend(c.p, c.n));
        Zindle_Worm& w = *f.game.worm;
        ASSERT_EQ(w.SegmentCount(), 2);
        Zindle_WormNode* mid = w.listNode[0];
        EXPECT_EQ(mid->posInCornerCalculate, c.code);
        EXPECT_FLOAT_EQ(mid->rotation, w.listEuler[size_t(c.rotationEntry)]);
        ASSERT_TRUE(w.HasSkinPictures());
        const auto& list = !c.corner ? w.listBodySprite1 : c.secondSet ? w.listCornerSprite3 : w.listCornerSprite1;
        EXPECT_EQ(mid->mainImage->sprite, list[0]);
        // The tail piece is the tail picture, turned by the same table.
        EXPECT_TRUE(w.listNode[1]->tail);
        EXPECT_EQ(w.listNode[1]->mainImage->sprite, w.listTailSprite2[0]);
    }
}

TEST(WormLook, CornerPiecesTurnTheirBendOntoTheirNeighbours) {
    // The corner picture joins below and right at no turn; each entry of the
    // table must carry that bend onto the code's two sides (y up, turns counter-clockwise).
    Zindle_Worm w;
    auto turn = [](Vec2Int d, float deg) {
        int q = ((int(std::lround(deg / 90)) % 4) + 4) % 4;
        for (int i = 0; i < q; ++i) d = {-d.y, d.x};
        return d;
    };
    const Vec2Int R{1, 0}, D{0, -1}, L{-1, 0}, U{0, 1};
    struct { int entry; Vec2Int a, b; } bends[] = {{0, D, R}, {1, D, L}, {2, L, U}, {3, U, R}};
    for (auto& b : bends) {
        Vec2Int x = turn(D, w.listEuler[size_t(b.entry)]), y = turn(R, w.listEuler[size_t(b.entry)]);
        EXPECT_TRUE((x == b.a && y == b.b) || (x == b.b && y == b.a)) << "entry " << b.entry;
    }
}

TEST(WormLook, StripesAlternateAlongTheBodyAndAcrossGrowth) {
    PlayFixture f({"111111111", "133333921", "111111111"});
    Zindle_Worm& w = *f.game.worm;
    ASSERT_EQ(w.SegmentCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w.listNode[size_t(i)]->type, i % 2 == 0 ? 1 : 0) << i;
    // Stripe pictures differ: the two types never show the same body picture.
    EXPECT_NE(w.listBodySprite1[0], w.listBodySprite2[0]);
    f.Play("R");
    ASSERT_EQ(w.SegmentCount(), 6);
    for (int i = 0; i + 1 < 6; ++i) EXPECT_NE(w.listNode[size_t(i)]->type, w.listNode[size_t(i) + 1]->type) << i;
}





// A move started by hand, drawn at the game's frame rate. The first frame
// resets the frame time the headless player's long settling steps leave.
void StartMove(Game& game, void (GameplayController_Zindle::*move)()) {
    game.world.Step(1.f / 60);
    (game.controller->*move)();
}

TEST(WormLook, SegmentsCrawlInPlaceAndJumpWhenTheStepEnds) {
    PlayFixture f({"1111111", "1339001", "1111111"});
    Zindle_Worm& w = *f.game.worm;
    Zindle_WormNode* n = w.listNode[0];
    const auto before = n->node().LocalPosition();
    StartMove(f.game, &GameplayController_Zindle::MoveRight);
    Frames(f.game.world, 4);
    EXPECT_EQ(n->node().LocalPosition(), before);
    EXPECT_GT(n->indexOfSprite, 0);
    EXPECT_EQ(n->mainImage->sprite, w.listBodySprite1[size_t(n->indexOfSprite)]);
    // The joint behind the sliding head crawls on its own frames too.
    EXPECT_TRUE(w.headFakeNode->Shown());
    f.player.SettleNow();
    EXPECT_EQ(n->node().LocalPosition(), f.game.controller->PosMapToWordPoint({3, 1}));
    EXPECT_EQ(n->indexOfSprite, 0);
    EXPECT_FALSE(w.headFakeNode->Shown());
}

TEST(WormLook, TheBodyLeavingATeleportIsMirroredAtTheEntry) {
    // "f" at (4, 1) and its partner "e" at (6, 1) share the wall between them.
    mech_test::Play p({"1111111111", "1339f1e001", "1111110001", "1111110001", "1111111111", "1111111111"});
    ASSERT_EQ(p.Moves("RR"), "playing");
    Zindle_Worm& w = *p.game.worm;
    ASSERT_FALSE(w.nodeFakeNode->Shown());
    StartMove(p.game, &GameplayController_Zindle::MoveRight);  // the first segment leaves the entry
    Frames(p.game.world, 3);
    ASSERT_TRUE(w.nodeFakeNode->Shown());
    EXPECT_EQ(w.nodeFakeNode->CurrentPosInMap, (Vec2Int{4, 1}));
    EXPECT_EQ(w.nodeFakeNode->type, w.listNode[0]->type);
    // It runs from the wall behind the entry to the next segment on the left.
    EXPECT_EQ(w.nodeFakeNode->posInCornerCalculate, 11);
    p.player.SettleNow();
    EXPECT_FALSE(w.nodeFakeNode->Shown());
}

TEST(WormLook, TheHeadShowsTheFaceTheRulesAskFor) {
    PlayFixture f({"111111", "139021", "111111"});
    f.player.perFrame = true;  // faces are short: settle frame by frame
    Zindle_WormHead& head = *f.game.worm->head;
    auto* rig = head.node().GetComponent<WormFaceRig>();
    ASSERT_NE(rig, nullptr);
    Frames(f.game.world, 2);
    EXPECT_EQ(rig->Pose(), "idle");
    // An apple beside the head: the mouth opens towards it.
    f.Play("R");
    Frames(f.game.world, 2);
    EXPECT_EQ(rig->Pose(), "open_mouth");
    // It eats, chomping, then the wall in front makes it squint.
    StartMove(f.game, &GameplayController_Zindle::MoveRight);
    Frames(f.game.world, 2);
    EXPECT_EQ(rig->Pose(), "eat");
    f.player.SettleNow();
    Frames(f.game.world, 40);
    EXPECT_EQ(rig->Pose(), "blocked");
}

// ---- effects

struct Effects {
    PlayFixture f{{"11111", "13901", "11111"}};
    EffectManager& fx() { return *f.game.effects; }
    engine::World& world() { return f.game.world; }
};

TEST(Effects, TwoPopUpsAtOnceUseTwoObjectsAndAFreedOneIsReused) {
    Effects e;
    e.fx().TurnOnAddEffect(10, {0, 0, 0}, AddType::UNDO);
    e.fx().TurnOnAddEffect(1, {1, 0, 0}, AddType::HINT);
    ASSERT_EQ(e.fx().listAddEff.size(), 2u);
    auto* first = dynamic_cast<AddEffect*>(e.fx().listAddEff[0]);
    auto* second = dynamic_cast<AddEffect*>(e.fx().listAddEff[1]);
    EXPECT_EQ(first->textHint->text, "+10");
    EXPECT_EQ(first->mainImage->sprite, e.fx().UndoSprite);
    EXPECT_EQ(second->textHint->text, "+1");
    EXPECT_EQ(second->mainImage->sprite, e.fx().HintSprite);
    Frames(e.world(), int(1.8f * 60));
    e.fx().TurnOnAddEffect(3, {0, 0, 0}, AddType::SKIP);
    EXPECT_EQ(e.fx().listAddEff.size(), 2u);
    EXPECT_EQ(first->textHint->text, "+3");
    EXPECT_EQ(first->mainImage->sprite, e.fx().SkipSprite);
}

TEST(Effects, APopUpHidesAfterOnePointSevenSeconds) {
    Effects e;
    e.fx().TurnOnAddEffect(5, {0, 0, 0}, AddType::HINT);
    auto& pop = e.fx().listAddEff[0];
    auto* node = &dynamic_cast<AddEffect*>(pop)->node();
    Frames(e.world(), 100);  // 1.67 s
    EXPECT_TRUE(node->ActiveSelf());
    EXPECT_FALSE(pop->IsReady());
    Frames(e.world(), 4);  // 1.73 s
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_TRUE(pop->IsReady());
}

TEST(Effects, AnExplosionWhileTheOnlyOneStillPlaysMakesASecond) {
    Effects e;
    ASSERT_EQ(e.fx().listExploreEff.size(), 1u);
    e.fx().ShowExplore({0, 0, 0});
    e.fx().ShowExplore({1, 0, 0});
    EXPECT_EQ(e.fx().listExploreEff.size(), 2u);
    Frames(e.world(), 60);
    e.fx().ShowExplore({2, 0, 0});
    EXPECT_EQ(e.fx().listExploreEff.size(), 2u);
}


TEST(Effects, ARemoteSetsOffAVisibleBlastOverEveryCellOfIt) {
    // The worm takes the remote; the bomb beside the wall goes off.
    PlayFixture f({"11111111", "1390k0K1", "11111111"});
    f.Play("RR");
    auto& list = f.game.effects->listExploreEff;
    ASSERT_FALSE(list.empty());
    auto* boom = dynamic_cast<BaseEffect*>(list[0]);
    EXPECT_EQ(boom->node().WorldPosition(), f.game.controller->PosMapToWordPoint({6, 1}));
    // One burst per cell of the 3 x 3 blast.
    EXPECT_EQ(list.size(), 9u);
}

// ---- camera

struct Extent {
    fs::path path;
    int sizeX = 0, sizeY = 0;
};

std::vector<Extent> ShippedLevels() {
    std::vector<Extent> out;
    for (const char* dir : {"RoridAdove/Easy", "Challenge"}) {
        fs::path d = fs::path(WRIGGLE_ASSETS) / dir;
        if (!fs::is_directory(d)) continue;
        for (const auto& e : fs::directory_iterator(d)) {
            LevelFile level;
            std::string error;
            if (e.path().extension() == ".json" && ReadLevelFile(e.path(), level, error))
                out.push_back({e.path(), level.mapData.SizeX, level.mapData.SizeY});
        }
    }
    return out;
}

TEST(Camera, TheWidestAndTheTallestShippedLevelsShowWholeBetweenTheHudBands) {
    auto levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    auto widest = *std::max_element(levels.begin(), levels.end(), [](auto& a, auto& b) { return a.sizeX < b.sizeX; });
    auto tallest = *std::max_element(levels.begin(), levels.end(), [](auto& a, auto& b) { return a.sizeY < b.sizeY; });
    for (const auto& pick : {widest, tallest}) {
        SCOPED_TRACE(pick.path.string());
        LevelFile level;
        std::string error;
        ASSERT_TRUE(ReadLevelFile(pick.path, level, error)) << error;
        mech_test::Play p(level);
        Frames(p.game.world, 150);  // the opening zoom is over
        CameraShake& rig = *CameraShake::Instance;
        ASSERT_FALSE(rig.cameras.empty());
        engine::Camera& cam = *rig.cameras[0];
        const engine::Vec3 c = rig.cams[0]->WorldPosition();
        // The rig's reference size after the opening (its last zoom step may stop a hair short).
        const float halfH = rig.defaultSize, halfW = halfH * 540.f / 960.f;
        // Every wall cell lies inside the view, and inside the band the HUD leaves free.
        for (int y = 0; y < level.mapData.SizeY; ++y)
            for (int x = 0; x < level.mapData.SizeX; ++x) {
                if (level.mapData.Get(x, y) != ZindleData::VAL_BLOCK) continue;
                engine::Vec3 at = p.gc().PosMapToWordPoint({x, y});
                EXPECT_LE(std::fabs(at.x - c.x) + 0.5f, halfW + 1e-3f) << x << "," << y;
                EXPECT_LE(std::fabs(at.y - c.y) + 0.5f, halfH * CameraShake::kPlayShare + 1e-3f) << x << "," << y;
            }
        // Not zoomed out further than the level needs: eight cells or the level fill the width.
        EXPECT_GE(cam.orthographicSize, 0.89f * rig.defaultSize);
        EXPECT_NEAR(rig.defaultSize, CameraShake::FramingSize(float(level.mapData.SizeX), float(level.mapData.SizeY)),
                    0.6f);
    }
}

// A phone turned mid-level: the screen's shape changes under a running level.
struct TurnablePhone : engine::Platform {
    engine::Vec2 size{540, 960};
    engine::Vec2 ScreenSize() const override { return size; }
};

TEST(Camera, TurningThePhoneMidLevelKeepsTheWholeLevelInView) {
    auto levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    auto widest = *std::max_element(levels.begin(), levels.end(), [](auto& a, auto& b) { return a.sizeX < b.sizeX; });
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ReadLevelFile(widest.path, level, error)) << error;
    // Turned during the opening zoom and again after it.
    for (int turnAt : {20, 150}) {
        SCOPED_TRACE(turnAt);
        mech_test::Play p(level);
        auto phone = std::make_unique<TurnablePhone>();
        TurnablePhone& screen = *phone;
        p.game.world.SetPlatform(std::move(phone));
        screen.size = {312, 390};  // landscape: the game's area letterboxed at its widest shape
        Frames(p.game.world, turnAt);
        CameraShake& rig = *CameraShake::Instance;
        ASSERT_FALSE(rig.cameras.empty());
        const engine::Camera& cam = *rig.cameras[0];
        const float zoom = cam.orthographicSize / rig.defaultSize;
        screen.size = {390, 844};  // portrait, narrower than 9:16
        Frames(p.game.world, 1);
        EXPECT_NEAR(cam.orthographicSize / rig.defaultSize, zoom, 0.02f) << "the view widens at once, zoom and all";
        Frames(p.game.world, 200);
        const engine::Vec3 c = rig.cams[0]->WorldPosition();
        // The rig's reference size (its opening zoom may stop a hair short).
        const float halfH = rig.defaultSize, halfW = halfH * screen.size.x / screen.size.y;
        for (int y = 0; y < level.mapData.SizeY; ++y)
            for (int x = 0; x < level.mapData.SizeX; ++x) {
                if (level.mapData.Get(x, y) != ZindleData::VAL_BLOCK) continue;
                engine::Vec3 at = p.gc().PosMapToWordPoint({x, y});
                EXPECT_LE(std::fabs(at.x - c.x) + 0.5f, halfW + 1e-3f) << x << "," << y;
            }
        // And turned back, the view is as close as the level was framed.
        screen.size = {312, 390};
        Frames(p.game.world, 5);
        EXPECT_NEAR(rig.defaultSize, CameraShake::FramingSize(float(level.mapData.SizeX), float(level.mapData.SizeY)),
                    0.6f);
    }
}

TEST(Camera, ANarrowScreenKeepsTheWidthOfANineBySixteenOne) {
    EXPECT_FLOAT_EQ(CameraShake::FramingSize(8, 3), 9 / (2 * CameraShake::kReferenceAspect));
    EXPECT_GT(CameraShake::FramingSize(15, 5), CameraShake::FramingSize(10, 5));
    EXPECT_GT(CameraShake::FramingSize(8, 20), CameraShake::FramingSize(8, 5));
}

// ---- assets

TEST(Art, EveryPictureAnySkinOrObjectNamesExists) {
    PlayFixture f({"11111", "13901", "11111"});
    const SkinArt& art = SkinArt::Shipped();
    EXPECT_GE(art.wormSkins.size(), 6u);
    EXPECT_GE(art.blockSkins.size(), 3u);
    EXPECT_GE(art.backgrounds.size(), 3u);
    for (const auto& w : art.wormSkins) {
        SCOPED_TRACE(w.name);
        for (const auto* l : {&w.listBodySprite1, &w.listBodySprite2, &w.listTailSprite1, &w.listTailSprite2,
                              &w.listCornerSprite1, &w.listCornerSprite2, &w.listCornerSprite3, &w.listCornerSprite4})
            EXPECT_EQ(l->size(), 8u);
    }
    auto& assets = f.game.world.GetAssets();
    for (const auto& name : art.AllPictures()) EXPECT_TRUE(assets.Exists(name)) << name;
    for (const auto& name : {f.game.effects->HintSprite, f.game.effects->UndoSprite, f.game.effects->SkipSprite})
        EXPECT_TRUE(assets.Exists(name)) << name;
}

TEST(Art, ABrokenSkinsFileGivesWhatCanBeReadAndSaysWhy) {
    engine::LogCapture log;
    EXPECT_TRUE(SkinArt::FromText("not json").wormSkins.empty());
    EXPECT_TRUE(log.HasError("SKINS: skins.json is not a JSON object"));
    SkinArt partial = SkinArt::FromText(R"({"wormSkins": [{"name": "x"}, 3], "backgrounds": [{"name": "b", "BackgroundSprite": "p.svg"}]})");
    EXPECT_TRUE(partial.wormSkins.empty());
    EXPECT_EQ(partial.Background(7), "p.svg");
    EXPECT_EQ(partial.Worm(0), nullptr);
}

}  // namespace
