// The first frame's pictures kept on disk: the next start draws the same
// pixels without rasterising, and a stale, cut or damaged file only costs
// the rasterising it would have saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "engine/Components.h"
#include "engine/World.h"
#include "engine/sdl/RasterCache.h"
#include "engine/sdl/SdlBackend.h"

using namespace engine;
using namespace engine::sdl;
namespace fs = std::filesystem;

namespace {
// Checks the disk cache of first-frame pictures at two levels. Write, Read and Key are first run
// alone on made-up rasters and on files cut or altered on purpose. FirstFrame then starts a whole
// world and back end over a data folder, and a second run over the same folder shows whether the
// file saved the rasterising. Those runs depend on their order, since each finds the file as the
// one before left it. The last test compares a first frame with the same frame rasterised again
// after its textures were dropped.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path = fs::temp_directory_path() / ("wriggle-raster-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Pixel bytes climb by 7 from the seed and wrap at 256 (seed 1 gives 1, 8, 15), so bytes read back
// from the wrong place do not match. The opaque flag follows the seed's parity, and seeds 1 and 2
// cover both values.
CachedRaster Raster(int w, int h, uint8_t seed) {
    CachedRaster c;
    c.w = w;
    c.h = h;
    c.format = 0x16762004;  // any 4-byte format: the cache keeps what it is given
    c.opaque = seed % 2 == 0;
    for (int i = 0; i < w * h * 4; ++i) c.pixels.push_back(uint8_t(seed + i * 7));
    return c;
}

std::string Bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces whatever the file held. The stream closes at the end of the statement, so a Read
// straight after sees all the bytes.
void Put(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }
}  // namespace

TEST(RasterCache, AWholeFileReadsBackAndAnythingElseReadsAsEmptyWithItsReason) {
    TempDir dir("file");
    const fs::path file = dir.path / "cache" / "start.bin";
    const std::vector<std::pair<std::string, CachedRaster>> written{
        {raster_cache::Key("<svg a/>", 3, 2), Raster(3, 2, 1)}, {raster_cache::Key("<svg b/>", 5, 4), Raster(5, 4, 2)}};
    // TempDir made only the parent, so Write has to create the cache folder itself. The 7 is the
    // version that Read must be given again to accept the file.
    ASSERT_TRUE(raster_cache::Write(file, 7, written));
    EXPECT_FALSE(fs::exists(dir.path / "cache" / "start.bin.tmp"));
    const std::string whole = Bytes(file);

    std::string problem;
    auto back = raster_cache::Read(file, 7, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(back.size(), 2u);
    for (const auto& [key, c] : written) {
        // Asserted first because operator[] on a missing key would quietly insert an empty raster
        // and compare against that.
        ASSERT_TRUE(back.count(key)) << key;
        EXPECT_EQ(back[key].w, c.w);
        EXPECT_EQ(back[key].h, c.h);
        EXPECT_EQ(back[key].format, c.format);
        EXPECT_EQ(back[key].opaque, c.opaque);
        ASSERT_NE(back[key].Pixels(), nullptr);
        EXPECT_EQ(std::vector<uint8_t>(back[key].Pixels(), back[key].Pixels() + back[key].Bytes()), c.pixels);
    }

    // What was read is written again as it was (a start keeps what it used).
    const fs::path again = dir.path / "again.bin";
    ASSERT_TRUE(raster_cache::Write(again, 7, {back.begin(), back.end()}));
    auto twice = raster_cache::Read(again, 7);
    ASSERT_EQ(twice.size(), 2u);
    for (const auto& [key, c] : written)
        EXPECT_EQ(std::vector<uint8_t>(twice[key].Pixels(), twice[key].Pixels() + twice[key].Bytes()), c.pixels) << key;

    struct Case {
        const char* what;
        std::string bytes;
        uint64_t version;
        const char* problem;
    };
    // The length stays the same, so a look at the file's size alone would not notice this change.
    std::string flipped = whole;
    flipped[whole.size() / 2] ^= 0x20;
    // Twelve bytes end inside the header, so the file is not even known as a cache; thirty get
    // past it and count as damaged. Dropping 20 bytes takes the 8 of the checksum and 12 of the
    // pixels. A whole file of another version is stale, which is told apart from damage.
    const Case cases[] = {
        {"another rasteriser's file", whole, 8, "stale"},
        {"cut in its header", whole.substr(0, 12), 7, "not a picture cache"},
        {"cut in a key", whole.substr(0, 30), 7, "damaged"},
        {"cut in the pixels", whole.substr(0, whole.size() - 20), 7, "damaged"},
        {"without its checksum", whole.substr(0, whole.size() - 8), 7, "damaged"},
        {"one byte changed", flipped, 7, "damaged"},
        {"empty", "", 7, "not a picture cache"},
        {"something else", std::string(4096, 'x'), 7, "not a picture cache"},
    };
    for (const Case& c : cases) {
        Put(file, c.bytes);
        // Cleared so that the reason left by the case before cannot pass for this one's.
        problem.clear();
        EXPECT_TRUE(raster_cache::Read(file, c.version, &problem).empty()) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
    fs::remove(file);
    problem.clear();
    // A missing file gives no reason at all, unlike the empty file above, which is reported as no
    // picture cache.
    EXPECT_TRUE(raster_cache::Read(file, 7, &problem).empty());
    EXPECT_EQ(problem, "") << "no file yet is no problem";
}

TEST(RasterCache, KeysTellTextsAndSizesApart) {
    EXPECT_EQ(raster_cache::Key("<svg/>", 10, 20), raster_cache::Key("<svg/>", 10, 20));
    // Swapped sides have the same area, so a key built on the pixel count would mix these two up.
    EXPECT_NE(raster_cache::Key("<svg/>", 10, 20), raster_cache::Key("<svg/>", 20, 10));
    EXPECT_NE(raster_cache::Key("<svg fill=\"red\"/>", 10, 20), raster_cache::Key("<svg fill=\"blue\"/>", 10, 20));
}

namespace {
// One run of a one-picture game with its data folder: the first frame's
// pixels and how many pictures it rasterised.
struct StartRun {
    std::vector<uint32_t> pixels;
    // No frame can report -1, so a run that never filled this in cannot pass for one that
    // rasterised nothing.
    int rasterised = -1;
};
// The inner scope ends the back end before the world it draws and before the function returns, so
// the caller looks for the cache file only after the back end has shut down. A single Step keeps
// the pixels and the count those of the very first frame.
StartRun FirstFrame(const fs::path& assets, const fs::path& data) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World world;
    world.GetAssets().SetRoot(assets);
    world.App().dataFolder = data;
    Options o;
    o.hidden = true;
    o.sound = false;
    StartRun run;
    {
        Backend backend(world, o);
        world.Root().AddChild("Camera").AddComponent<Camera>();
        Node& canvas = world.Root().AddChild("Canvas");
        canvas.AddComponent<Canvas>();
        Node& n = canvas.AddChild("Pic");
        n.AddComponent<RectTransform>().size = {700, 900};
        n.AddComponent<Image>().sprite = "pic.svg";
        world.Step();
        run.rasterised = backend.LastFrameStats().rasterised;
        int w = 0, h = 0;
        backend.ReadPixels(run.pixels, w, h);
    }
    return run;
}

void WriteSvg(const fs::path& file, const char* fill) {
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
                        << "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"" << fill << "\"/></svg>";
}
}  // namespace

TEST(RasterCache, TheNextStartDrawsTheSamePixelsWithoutRasterisingWhateverBecameOfTheFile) {
    TempDir assets("assets"), data("data");
    WriteSvg(assets.path / "pic.svg", "#3070c0");
    const fs::path file = data.path / "cache" / "start_pictures.bin";

    const StartRun first = FirstFrame(assets.path, data.path);
    EXPECT_EQ(first.rasterised, 1);
    ASSERT_TRUE(fs::exists(file));
    const StartRun second = FirstFrame(assets.path, data.path);
    EXPECT_EQ(second.rasterised, 0) << "from the file";
    EXPECT_EQ(second.pixels, first.pixels);

    // Cut short, or damaged: rasterised as if there were no file, and the file made whole again.
    const std::string whole = Bytes(file);
    std::string damaged = whole;
    damaged[whole.size() / 3] ^= 1;
    // Each round makes two starts: the first has to rasterise and replace the bad file, and the
    // second has to find the new one good.
    for (const std::string& bad : {whole.substr(0, whole.size() / 2), damaged, std::string()}) {
        Put(file, bad);
        const StartRun again = FirstFrame(assets.path, data.path);
        EXPECT_EQ(again.rasterised, 1);
        EXPECT_EQ(again.pixels, first.pixels);
        EXPECT_EQ(FirstFrame(assets.path, data.path).rasterised, 0) << "written again";
    }

    // An edited picture is drawn as it now is.
    WriteSvg(assets.path / "pic.svg", "#c03030");
    // The new text differs from the old only in its fill colour and is just as long, so neither
    // the file's name nor its size gives the edit away; the cache has to go by the text itself.
    const StartRun edited = FirstFrame(assets.path, data.path);
    EXPECT_EQ(edited.rasterised, 1);
    EXPECT_NE(edited.pixels, first.pixels);
}

TEST(RasterCache, TheFirstFrameRasterisedTogetherLooksAsPicturesRasterisedOneByOne) {
    TempDir assets("together");
    // A backdrop big enough to be cut into bands, with a gradient and edges
    // across every band, and small pictures beside it.
    std::ofstream(assets.path / "back.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"540\" height=\"960\" viewBox=\"0 0 540 960\">"
        << "<defs><linearGradient id=\"g\" x1=\"0%\" y1=\"0%\" x2=\"0%\" y2=\"100%\"><stop offset=\"0%\" stop-color=\"#1040a0\"/>"
        << "<stop offset=\"100%\" stop-color=\"#f0c060\"/></linearGradient></defs><rect width=\"540\" height=\"960\" fill=\"url(#g)\"/>"
        << "<polygon points=\"10,5 530,470 20,955\" fill=\"#ffffff\" fill-opacity=\"0.5\"/></svg>";
    WriteSvg(assets.path / "pic.svg", "#c03030");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World world;
    world.GetAssets().SetRoot(assets.path);
    Options o;
    o.hidden = true;
    o.sound = false;
    Backend backend(world, o);
    world.Root().AddChild("Camera").AddComponent<Camera>();
    Node& canvas = world.Root().AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    auto picture = [&](const char* sprite, Vec2 at, Vec2 size) {
        Node& n = canvas.AddChild("Pic");
        n.transform.localPosition = {at.x, at.y, 0};
        n.AddComponent<RectTransform>().size = size;
        n.AddComponent<Image>().sprite = sprite;
    };
    picture("back.svg", {0, 0}, {1080, 1920});
    // Sides of 100, 120, 140, 160 and 180 units: five sizes of one file need five rasters, which
    // with the backdrop make the six expected below.
    for (int i = 0; i < 5; ++i) picture("pic.svg", {-400.f + 200 * i, 300}, {100.f + 20 * i, 100.f + 20 * i});
    std::vector<uint32_t> together, oneByOne;
    int w = 0, h = 0;
    world.Step();
    EXPECT_EQ(backend.LastFrameStats().rasterised, 6);
    ASSERT_TRUE(backend.ReadPixels(together, w, h));

    // Off screen past a budget of nothing, the pictures go; back, they are rasterised one by one.
    backend.SetTextureBudget(0);
    // While the canvas is hidden no picture belongs to the current frame, so a budget of zero can
    // evict them all. The count of six after it returns shows that nothing was kept.
    canvas.SetActive(false);
    world.StepFrames(2);
    canvas.SetActive(true);
    world.Step();
    EXPECT_EQ(backend.LastFrameStats().rasterised, 6);
    ASSERT_TRUE(backend.ReadPixels(oneByOne, w, h));
    // Has to hold before the loops, which index both pictures with the same width and height.
    ASSERT_EQ(together.size(), oneByOne.size());
    // Cut into bands, a long slanted edge may round a hair differently, a
    // pixel a row; a band out of place would change whole rows.
    size_t differ = 0;
    int worstRow = 0;
    for (int y = 0; y < h; ++y) {
        int row = 0;
        for (int x = 0; x < w; ++x) row += together[size_t(y) * size_t(w) + size_t(x)] != oneByOne[size_t(y) * size_t(w) + size_t(x)];
        worstRow = std::max(worstRow, row);
        differ += size_t(row);
    }
    // The two limits catch different faults: a misplaced band changes long runs within a row,
    // while small errors spread over the whole picture show only in the total.
    EXPECT_LE(worstRow, 8);
    EXPECT_LE(differ, together.size() / 100);
}
