// Pictures drawn at the size they are rasterised, under a texture budget,
// and shapes filled with smooth edges.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/sdl/ShapeRaster.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/TextureCache.h"

using namespace engine;
using namespace engine::sdl;
namespace fs = std::filesystem;

namespace {
// Checks how the SDL back end makes, keeps and draws pictures, from its parts up to whole frames.
// The texture cache, the raster sizer, the SVG rewriting and the convex fills are driven directly,
// so their results can be worked out by hand. The SdlPictures tests then build a Screen over a
// TempDir of generated SVGs, step the world and read the back end's statistics, texture bytes or
// pixels. FakeTexture makes up addresses that must never be dereferenced; the cache tests pass a
// callback that only records them, so they need no renderer.
SDL_Texture* FakeTexture(int i) { return reinterpret_cast<SDL_Texture*>(uintptr_t(0x1000 + i * 16)); }
}  // namespace

TEST(TextureCache, PastTheBudgetTheLeastRecentlyDrawnGoButNeverThisFramesPictures) {
    std::vector<SDL_Texture*> destroyed;
    // A texture costs width x height x 4 bytes, here 40,000, so a, b and c together meet the
    // budget of 120,000 exactly. Each EndFrame closes a frame and leaves what it drew open to
    // eviction later.
    TextureCache cache([&](SDL_Texture* t) { destroyed.push_back(t); }, 100 * 100 * 4 * 3);  // three 100x100
    cache.Put("a", {FakeTexture(1), 100, 100});
    cache.EndFrame();
    cache.Put("b", {FakeTexture(2), 100, 100});
    cache.EndFrame();
    cache.Put("c", {FakeTexture(3), 100, 100});
    cache.EndFrame();
    EXPECT_TRUE(destroyed.empty()) << "at the budget nothing goes";
    ASSERT_NE(cache.Find("a"), nullptr);  // drawn again: now the newest
    // Four textures make 160,000 bytes. Dropping b leaves 120,000, still above nine tenths of the
    // budget (108,000), so c goes too and 80,000 remain. Without the Find above, a would have been
    // the oldest and gone first.
    cache.Put("d", {FakeTexture(4), 100, 100});
    cache.EndFrame();
    ASSERT_EQ(destroyed.size(), 2u) << "down to nine tenths of the budget";
    EXPECT_EQ(destroyed[0], FakeTexture(2));
    EXPECT_EQ(destroyed[1], FakeTexture(3));
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_NE(cache.Find("d"), nullptr);
    EXPECT_EQ(cache.Bytes(), size_t(2 * 100 * 100 * 4));

    // One frame drawing more than the budget keeps all it draws.
    destroyed.clear();
    // Six new pictures and d, which the Find above touched after the last EndFrame, make seven, or
    // 280,000 bytes against 120,000. Only a was neither put nor found in this frame, so it alone
    // goes and the cache stays over its budget.
    for (int i = 0; i < 6; ++i) cache.Put("big" + std::to_string(i), {FakeTexture(10 + i), 100, 100});
    cache.EndFrame();
    EXPECT_EQ(destroyed, std::vector<SDL_Texture*>{FakeTexture(1)}) << "d was looked up, so drawn, this frame";
    EXPECT_EQ(cache.Count(), 7u);
}

TEST(TextureCache, AReplacedPictureFreesTheOldTextureAndAFailedOneCostsNothing) {
    std::vector<SDL_Texture*> destroyed;
    TextureCache cache([&](SDL_Texture* t) { destroyed.push_back(t); });
    cache.Put("a", {FakeTexture(1), 10, 10});
    cache.Put("a", {FakeTexture(2), 20, 10});
    // An entry with no texture adds no bytes, yet Find returns it. A null from Find therefore
    // means never tried, and an empty entry means tried and failed.
    cache.Put("missing", {});
    EXPECT_EQ(destroyed, std::vector<SDL_Texture*>{FakeTexture(1)});
    EXPECT_EQ(cache.Bytes(), size_t(20 * 10 * 4));
    ASSERT_NE(cache.Find("missing"), nullptr) << "a failure is remembered, not retried every frame";
    cache.Clear();
    // The second is the 20 x 10 texture still held under a. The null texture of the failed entry
    // must not reach the callback, or there would be three.
    EXPECT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(RasterSizer, AtRestExactWhileChangingRoundedUntilItRestsAgain) {
    RasterSizer sizer;
    auto choose = [&](uint64_t frame, int w, int h) { return sizer.Choose("pic", w, h, frame); };
    EXPECT_TRUE(choose(1, 100, 50).exact) << "new on screen: exact at once";
    EXPECT_TRUE(choose(2, 100, 50).exact);
    // The expected sizes fit a step of an eighth of the power of two below each side: 64 / 8 = 8
    // takes 103 to 104 and 107 to 112, and 32 / 8 = 4 takes 51 to 52 and 53 to 56.
    auto got = choose(3, 103, 51);
    EXPECT_FALSE(got.exact) << "growing: rounded up to steps of 1/8";
    EXPECT_EQ(got.w, 104);
    EXPECT_EQ(got.h, 52);
    got = choose(4, 107, 53);
    EXPECT_EQ(got.w, 112);
    EXPECT_EQ(got.h, 56);
    // The size last changed in frame 4, so the answers stay rounded up to frame 4 + kRestFrames -
    // 1, and the first exact one comes in frame 4 + kRestFrames, the value the loop leaves behind.
    uint64_t frame = 5;
    for (; frame < 4 + RasterSizer::kRestFrames; ++frame) EXPECT_FALSE(choose(frame, 107, 53).exact) << frame;
    got = choose(frame, 107, 53);
    EXPECT_TRUE(got.exact) << "at rest again";
    EXPECT_EQ(got.w, 107);
    EXPECT_EQ(got.h, 53);
    EXPECT_TRUE(choose(frame + 40, 30, 30).exact) << "back after a while: new again";
    // Two copies of one picture at two sizes, new together, both exact.
    EXPECT_TRUE(sizer.Choose("icon", 40, 40, 100).exact);
    // A sizer that remembered just one size for a name would see 40 and 80 as a change at every
    // call, and neither copy would ever be exact.
    EXPECT_TRUE(sizer.Choose("icon", 80, 80, 100).exact);
    EXPECT_TRUE(sizer.Choose("icon", 40, 40, 101).exact);
    EXPECT_TRUE(sizer.Choose("icon", 80, 80, 101).exact);
}

TEST(RasterSizer, ManyTilesAtRestAfterAZoomThroughHundredsOfSizes) {
    RasterSizer sizer;
    uint64_t frame = 1;
    // The height differs from frame to frame and the width from tile to tile, so 399 frames ask
    // for 1,596 different sizes under one name. Whatever the sizer remembers of them must not keep
    // the final sizes from counting as at rest.
    for (; frame < 400; ++frame)  // the opening zoom: four tiles, a new size every frame
        for (int t = 0; t < 4; ++t) sizer.Choose("tile", 20 + int(frame) + t, 30 + int(frame), frame);
    bool exact = true;
    for (uint64_t end = frame + RasterSizer::kRestFrames + 1; frame <= end; ++frame) {
        // Reset in each frame, so only the last frame's answers count. The &= asks about all four
        // tiles even after one says no; a short-circuiting && would skip the rest and break their
        // run of frames.
        exact = true;
        for (int t = 0; t < 4; ++t) exact &= sizer.Choose("tile", 50 + t, 60, frame).exact;
    }
    EXPECT_TRUE(exact) << "the tiles rest at their sizes once the zoom is over";
}

// The region case works in viewBox units: 100 units across 400 pixels is 4 pixels a unit, so the
// offset 200,100 becomes 50,25 and moves the origin from 10,20 to 60,45, while 200 x 100 pixels
// become 50 x 25 units.
TEST(SvgStretchedTo, SetsTheOuterSizeAndStretchesTheViewBox) {
    struct Case {
        std::string in, want;
    };
    // The old size and aspect attributes are replaced, and the new ones go at the end of the tag.
    // A picture without a viewBox gets one made from its old size, since without it a new width
    // would not scale the drawing. Aspect "none" is needed because 20 x 10 would otherwise sit in
    // 40 x 40 as a 40 x 20 strip. Text without an svg tag comes back as it was.
    const Case cases[] = {
        {R"(<svg xmlns="x" width="20" height="10" viewBox="0 0 20 10"><rect/></svg>)",
         R"(<svg xmlns="x" viewBox="0 0 20 10" width="40" height="40" preserveAspectRatio="none"><rect/></svg>)"},
        {R"(<?xml version="1.0"?><svg width='20' height='10' preserveAspectRatio="xMidYMid"><g/></svg>)",
         R"(<?xml version="1.0"?><svg viewBox="0 0 20 10" width="40" height="40" preserveAspectRatio="none"><g/></svg>)"},
        {"not a picture", "not a picture"},
    };
    for (const Case& c : cases) EXPECT_EQ(SvgStretchedTo(c.in, 40, 40), c.want);
    // The lower right quarter of a picture drawn 400 x 200.
    EXPECT_EQ(SvgRegion(R"(<svg viewBox="10,20 100 50" width="100" height="50"/>)", 400, 200, 200, 100, 200, 100),
              R"(<svg viewBox="60 45 50 25" width="200" height="100" preserveAspectRatio="none"/>)");
}

TEST(RasteriseConvex, CoversWholePixelsFullyAndEdgesByTheirShare) {
    const int w = 8, h = 4;
    // Starts full of junk, so the zero alpha expected outside the shape shows that the rasteriser
    // writes those pixels too, and does not count on a cleared buffer.
    std::vector<uint32_t> px(w * h, 0xDEADBEEF);
    // x from 1.5 to 6 on rows 1 and 2.
    RasteriseConvex({{{1.5f, 1}, {6, 1}, {6, 3}, {1.5f, 3}}}, {255, 0, 0, 200}, w, h, px.data(), w);
    auto alpha = [&](int x, int y) { return int(px[size_t(y * w + x)] >> 24); };
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(alpha(x, 0), 0) << x;
        EXPECT_EQ(alpha(x, 3), 0) << x;
    }
    EXPECT_EQ(alpha(0, 1), 0);
    // Pixel 1 spans x from 1 to 2 and the shape begins at 1.5, so half of the alpha of 200 is
    // left.
    EXPECT_NEAR(alpha(1, 1), 100, 2);  // half covered
    for (int x = 2; x < 6; ++x) EXPECT_EQ(alpha(x, 2), 200) << x;
    EXPECT_EQ(alpha(6, 1), 0);
    // The red stays at 0xFF although alpha is 200: colour is stored straight, not multiplied by
    // alpha.
    EXPECT_EQ(px[size_t(1 * w + 3)] & 0xFFFFFF, 0xFF0000u);
    // A triangle's area comes out as its coverage, wherever its edges fall.
    std::vector<uint32_t> tri(64 * 64);
    RasteriseConvex({{{3.3f, 2.7f}, {60.1f, 20.4f}, {10.8f, 61.2f}}}, {255, 255, 255, 255}, 64, 64, tri.data(), 64);
    double sum = 0;
    for (uint32_t p : tri) sum += double(p >> 24) / 255;
    // Half the cross product of two sides: (56.8 x 58.5 - 7.5 x 17.7) / 2 is about 1595 pixels, so
    // the one per cent allowed is about 16.
    const double area = std::abs((60.1 - 3.3) * (61.2 - 2.7) - (10.8 - 3.3) * (20.4 - 2.7)) / 2;
    EXPECT_NEAR(sum, area, area * 0.01);
}

// Shapes blended straight into the renderer's pixels come out to the bit as
// a texture of them blended by SDL's software blit would, on both pixel
// layouts the window may have, and nothing outside them is touched.
TEST(BlendConvex, MatchesSdlsBlendOfTheRasterisedShapes) {
    const int w = 96, h = 80;
    // Three triangles share the corner 48,40, and the last shape overlaps the first, so both
    // functions must also agree on pixels that more than one shape touches.
    const std::vector<std::vector<Vec2>> shapes = {{{48, 40}, {2.5f, 3.2f}, {20.7f, 1.1f}},
                                                   {{48, 40}, {94.2f, 60.3f}, {70.1f, 79.6f}},
                                                   {{48, 40}, {3, 50}, {3, 58.5f}},
                                                   {{10, 10}, {40.5f, 12}, {30, 44}, {12.2f, 30}}};
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        // A part-transparent colour, an opaque one and one almost clear, where a rounding slip is
        // large beside the colour added.
        for (Color col : {Color{0xFF, 0xF4, 0xB8, 89}, Color{10, 200, 30, 255}, Color{255, 255, 255, 3}}) {
            SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
            ASSERT_NE(under, nullptr);
            // The ground changes from pixel to pixel, so the blend meets many different values
            // beneath it. RGB888 has no alpha, and its spare top byte is filled with 0xFF.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    static_cast<uint32_t*>(under->pixels)[y * under->pitch / 4 + x] =
                        uint32_t(x * 2654435761u ^ y * 40503u) | (format == SDL_PIXELFORMAT_ARGB8888 ? 0 : 0xFF000000u);
            // Converting to the same format is used as a copy. It has to be taken before
            // BlendConvex writes into under, so that both blends start from the same ground.
            SDL_Surface* want = SDL_ConvertSurfaceFormat(under, format, 0);
            SDL_Surface* layer = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            RasteriseConvex(shapes, col, w, h, static_cast<uint32_t*>(layer->pixels), layer->pitch / 4);
            SDL_SetSurfaceBlendMode(layer, SDL_BLENDMODE_BLEND);
            ASSERT_EQ(SDL_BlitSurface(layer, nullptr, want, nullptr), 0);
            // SDL gives the pitch in bytes, while the row length passed here counts 4-byte pixels.
            BlendConvex(shapes, col, w, h, static_cast<uint32_t*>(under->pixels), under->pitch / 4);
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t got = static_cast<uint32_t*>(under->pixels)[y * under->pitch / 4 + x];
                    const uint32_t sdl = static_cast<uint32_t*>(want->pixels)[y * want->pitch / 4 + x];
                    // The top byte of RGB888 holds no colour, so a difference there does not
                    // count.
                    const uint32_t mask = format == SDL_PIXELFORMAT_ARGB8888 ? 0xFFFFFFFFu : 0xFFFFFFu;
                    // The count goes up for every differing pixel, but only the first three are
                    // printed.
                    if ((got & mask) != (sdl & mask) && ++differ <= 3)
                        ADD_FAILURE() << std::hex << "at " << std::dec << x << "," << y << ": " << std::hex << got
                                      << " vs SDL's " << sdl;
                }
            EXPECT_EQ(differ, 0) << SDL_GetPixelFormatName(format) << " alpha " << int(col.a);
            SDL_FreeSurface(layer);
            SDL_FreeSurface(want);
            SDL_FreeSurface(under);
        }
    }
}

namespace {
// A directory that lives as long as the object. The process id keeps test programs running side by
// side apart, and removing it first clears what an earlier run with the same id left. Two alive at
// once in one process need different tags. Declare it before the Screen that reads from it, so
// that it is deleted after the Screen is gone.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path = fs::temp_directory_path() / ("wriggle-cache-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A hidden, silent game screen with a camera and a canvas, ready for pictures. The driver
// variables are set without overwriting, so values already in the environment win.
struct Screen {
    World world;
    std::unique_ptr<Backend> backend;
    explicit Screen(const fs::path& assets) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        world.GetAssets().SetRoot(assets);
        Options o;
        o.hidden = true;
        o.sound = false;
        backend = std::make_unique<Backend>(world, o);
        world.Root().AddChild("Camera").AddComponent<Camera>();
        canvas = &world.Root().AddChild("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // The back end was built on the world, so it has to go while the world still exists.
    ~Screen() { backend.reset(); }
    // The node stays in the world's tree, so the returned reference is good only while the Screen
    // lives. The sprite is a file name under the assets root given to the constructor.
    Image& Picture(const std::string& sprite, Vec2 pos, Vec2 size) {
        Node& n = canvas->AddChild("Pic");
        n.transform.localPosition = {pos.x, pos.y, 0};
        n.AddComponent<RectTransform>().size = size;
        auto& img = n.AddComponent<Image>();
        img.sprite = sprite;
        return img;
    }
    Node* canvas = nullptr;
};

// The viewBox equals the size and the rectangle fills it. The temporary stream closes at the end
// of the statement, so the file is complete when this returns.
void WriteSvg(const fs::path& file, int w, int h) {
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
                        << "\" viewBox=\"0 0 " << w << " " << h << "\"><rect width=\"" << w << "\" height=\"" << h
                        << "\" fill=\"#3070c0\"/></svg>";
}
}  // namespace

TEST(SdlPictures, ASteadyFrameCopiesEveryPicture1To1WhateverItsShape) {
    TempDir assets("steady");
    WriteSvg(assets.path / "wide.svg", 300, 100);
    Screen s(assets.path);
    // The reference canvas is 1080 wide: these land at fractional pixel sizes and other shapes.
    s.Picture("wide.svg", {0, 300}, {1001, 333});
    s.Picture("wide.svg", {0, -300}, {517, 517});
    s.Picture("wide.svg", {-200, 0}, {123.4f, 45.6f});
    // The statistics cover only the last frame, so the rasterising done for the first one is out
    // of the count by now.
    s.world.StepFrames(3);
    auto stats = s.backend->LastFrameStats();
    EXPECT_EQ(stats.copies, 3) << stats.scaled << " scaled, " << stats.transformed << " turned";
    EXPECT_EQ(stats.scaled, 0);
    EXPECT_EQ(stats.rasterised, 0) << "rasterised once, then kept";
    // A new window size: rasterised again for the new size, then 1:1 again.
    s.backend->SetWindowSize(1080, 1920);
    // The first frame may rasterise for the new window; the second has to find everything ready.
    s.world.StepFrames(2);
    EXPECT_EQ(s.backend->LastFrameStats().scaled, 0);
    EXPECT_EQ(s.backend->LastFrameStats().rasterised, 0);
}

TEST(SdlPictures, APictureChangingSizeIsNotRasterisedEveryFrameAndIsExactOnceItRests) {
    TempDir assets("moving");
    WriteSvg(assets.path / "pic.svg", 100, 100);
    Screen s(assets.path);
    Image& img = s.Picture("pic.svg", {0, 0}, {200, 200});
    s.world.Step();
    int rasterised = 0;
    // The side runs from 200 to 229 canvas units. In a window 540 pixels wide, the size the budget
    // test below reckons with, that is 100 to about 115 pixels, which steps of 8 cover with 104,
    // 112 and 120. One raster per frame would come near 30.
    for (int i = 0; i < 30; ++i) {
        img.node().GetComponent<RectTransform>()->size = {200.f + float(i), 200.f + float(i)};
        s.world.Step();
        rasterised += s.backend->LastFrameStats().rasterised;
    }
    EXPECT_LE(rasterised, 4) << "a growing picture reuses rounded rasters";
    s.world.StepFrames(int(RasterSizer::kRestFrames) + 1);
    EXPECT_EQ(s.backend->LastFrameStats().scaled, 0);
}

TEST(SdlPictures, UnusableSizesAreSkippedOrClampedWithOneErrorLine) {
    TempDir assets("bad");
    WriteSvg(assets.path / "pic.svg", 100, 100);
    Screen s(assets.path);
    LogCapture log;
    Image& negative = s.Picture("pic.svg", {0, 0}, {-50, 100});
    Image& huge = s.Picture("pic.svg", {0, 0}, {2e6f, 10});
    Image& nan = s.Picture("pic.svg", {0, 0}, {std::nanf(""), 10});
    Image& zero = s.Picture("pic.svg", {0, 0}, {0, 0});
    // Three frames, so an error logged anew in each frame would push the count past two.
    s.world.StepFrames(3);
    int sizeErrors = 0;
    for (const auto& line : log.error) sizeErrors += line.find("PICTURE") != std::string::npos;
    EXPECT_EQ(sizeErrors, 2) << "one line for the huge picture, one for the sizes that are no size";
    EXPECT_LE(s.backend->TextureBytes(), size_t(64) << 20) << "the huge one is held at the renderer's largest size";
    (void)negative, (void)huge, (void)nan, (void)zero;
}

TEST(SdlPictures, TheBudgetHoldsWhileScreensComeAndGo) {
    TempDir assets("budget");
    for (int i = 0; i < 8; ++i) WriteSvg(assets.path / ("backdrop" + std::to_string(i) + ".svg"), 1080, 1920);
    Screen s(assets.path);
    // A 540 x 960 backdrop takes 2,073,600 bytes. Three come to 6,220,800, just under the
    // 6,291,456 allowed, and a fourth has to push an older one out.
    s.backend->SetTextureBudget(size_t(6) << 20);  // three 540x960 backdrops
    LogCapture log;
    std::vector<Image*> screens;
    for (int i = 0; i < 8; ++i) {
        screens.push_back(&s.Picture("backdrop" + std::to_string(i) + ".svg", {0, 0}, {1080, 1920}));
        // Hidden from the start, so that each backdrop is first drawn when its turn comes in the
        // loop below.
        screens.back()->node().SetActive(false);
    }
    for (int i = 0; i < 8; ++i) {  // one screen after another
        screens[size_t(i)]->node().SetActive(true);
        s.world.StepFrames(2);
        screens[size_t(i)]->node().SetActive(false);
        EXPECT_LE(s.backend->TextureBytes(), s.backend->TextureBudget()) << "screen " << i;
    }
    EXPECT_TRUE(log.HasDebug("TEXTURES: ") || [&] {
        for (auto& l : log.debug)
            if (l.rfind("TEXTURES: ", 0) == 0) return true;
        return false;
    }()) << "evictions are in the trace log";
}

TEST(SdlPictures, ATintedPictureLooksTheSameOnceItsTintIsBakedAndWhileItFades) {
    TempDir assets("tint");
    // Soft edges and a half-transparent middle: the tint must reach colour and alpha alike.
    std::ofstream(assets.path / "blob.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#ffffff\"/>"
           "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"#e69f00\" fill-opacity=\"0.5\"/></svg>";
    std::ofstream(assets.path / "ring.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
           "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"#56b4e9\" stroke-width=\"9\"/></svg>";
    Screen s(assets.path);
    s.Picture("", {0, 0}, {1080, 1920}).color = {40, 90, 60, 255};
    Image& blob = s.Picture("blob.svg", {-200, 0}, {400, 400});
    blob.color = {255, 200, 0, 120};
    Image& ring = s.Picture("ring.svg", {200, 0}, {400, 400});
    ring.color = {200, 80, 255, 255};
    // Each call also steps the world one frame, so the bare calls below stand for frames passing
    // between two readings.
    auto pixels = [&] {
        s.world.Step();
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(s.backend->ReadPixels(px, w, h));
        return px;
    };
    // The largest difference in any one 8-bit channel: 0x102030 against 0x102530 gives 5. It
    // compares only as far as the shorter picture goes.
    auto farthest = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int sh = 0; sh < 32; sh += 8)
                most = std::max(most, std::abs(int((a[i] >> sh) & 255) - int((b[i] >> sh) & 255)));
        return most;
    };
    const auto first = pixels();  // drawn by the renderer's own tint
    pixels();
    pixels();
    const auto later = pixels();
    EXPECT_LE(farthest(first, later), 3) << "the baked tint matches the renderer's";
    // A control: two blank frames would also match each other, so the first frame must differ
    // clearly from a flat fill of its own first pixel.
    EXPECT_GT(farthest(first, std::vector<uint32_t>(first.size(), first[0])), 60) << "the pictures are there";
    // A fade: a new alpha every frame, every frame right.
    for (int a = 250; a > 0; a -= 25) {
        // Alpha goes 250, 225 and so on down to 25, with four frames at each value. The first and
        // the fourth are compared, to span the change from the renderer's tint to the baked one.
        blob.color.a = uint8_t(a);
        ring.color.a = uint8_t(a);
        const auto now = pixels();  // its first frame: the renderer's tint
        pixels();
        pixels();
        EXPECT_LE(farthest(now, pixels()), 3) << "alpha " << a;
    }
}

TEST(SdlPictures, ABackdropZoomingPastTheScreenIsNotRasterisedAtEverySizeItPasses) {
    TempDir assets("zoom");
    WriteSvg(assets.path / "sky.svg", 1080, 1920);
    Screen s(assets.path);
    Image& sky = s.Picture("sky.svg", {0, 0}, {1080, 1920});
    s.world.StepFrames(2);
    int rasterised = 0;
    size_t most = 0;
    for (int i = 1; i <= 30; ++i) {
        // Ends at 2280 x 4050 units, more than twice the canvas each way.
        sky.node().GetComponent<RectTransform>()->size = {1080.f + 40.f * float(i), 1920.f + 71.f * float(i)};
        s.world.Step();
        rasterised += s.backend->LastFrameStats().rasterised;
        most = std::max(most, s.backend->TextureBytes());
    }
    EXPECT_LE(rasterised, 1) << "drawn from the raster it had while it moves";
    // Two 540 x 960 rasters take about 4.1 million bytes and fit under the 5,242,880 allowed. One
    // at the final size, 1140 x 2025 pixels in such a window, would take over 9 million.
    EXPECT_LE(most, size_t(5) << 20) << "no backdrop past the screen's size is held";
    s.world.StepFrames(int(RasterSizer::kRestFrames) + 2);
    EXPECT_EQ(s.backend->LastFrameStats().scaled, 0) << "exact again at rest";
}
