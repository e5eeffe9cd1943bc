/*
 * These tests check how Assets finds files below its root folder: loading text, reading picture
 * sizes, and refusing names or links that lead outside. Temporary folders are built for the
 * pictures and links, with the process id in their names so that test runs side by side do not
 * share them. The last test is about the listing that answers look-ups, which must agree with the
 * disk even when files appear later.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/World.h"

using namespace engine;
namespace fs = std::filesystem;

TEST(Assets, MissingAssetsGiveNothingAndOneErrorAndNamesCannotClimbOut) {
    Assets assets(WRIGGLE_ASSETS);
    LogCapture log;
    EXPECT_FALSE(assets.LoadText("no/such/file.json"));
    EXPECT_TRUE(log.HasError("ASSET MISSING no/such/file.json"));
    // Refused for climbing above the root, and logged as one error like the missing file before
    // it, which makes two in all.
    EXPECT_FALSE(assets.LoadText("../CMakeLists.txt"));
    EXPECT_EQ(log.error.size(), 2u);
    EXPECT_TRUE(assets.LoadText("scene.json"));
}

TEST(Assets, PictureSizesFromPngHeadersAndSvgSizeOrViewBox) {
    fs::path dir = fs::temp_directory_path() / ("wriggle-assets-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; };
    // The length is given because the bytes include zeros, at which a plain C string would end.
    // The 29 bytes are the signature and the start of the IHDR chunk, with no pixels: width 0x12c
    // is 300 and height 0x64 is 100.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\x64\x08\x06\0\0\0", 29);
    write("a.png", png);
    write("sized.svg", R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="48px" height='32'></svg>)");
    // A width of 100% is no size in itself, so the last two viewBox numbers, 120 and 60, are used.
    // Commas and blanks both separate them.
    write("box.svg", R"(<svg viewBox="0,0 120 60" width="100%"></svg>)");
    write("none.svg", R"(<svg></svg>)");
    Assets assets(dir);
    using Size = std::optional<std::pair<float, float>>;
    EXPECT_EQ(assets.PictureSize("a.png"), (Size{{300.f, 100.f}}));
    EXPECT_EQ(assets.PictureSize("sized.svg"), (Size{{48.f, 32.f}}));
    EXPECT_EQ(assets.PictureSize("box.svg"), (Size{{120.f, 60.f}}));
    EXPECT_EQ(assets.PictureSize("none.svg"), Size{});

    World w;
    w.GetAssets().SetRoot(dir);
    Node& n = w.Root().AddChild("Icon");
    auto& rt = n.AddComponent<RectTransform>();
    auto& img = n.AddComponent<Image>();
    img.sprite = "sized.svg";
    EXPECT_TRUE(img.SetNativeSize());
    EXPECT_EQ(rt.size, Vec2(48, 32));
    img.sprite = "none.svg";
    // With no size to be found the call reports failure and leaves the rectangle at 48 by 32,
    // rather than setting it to zero.
    EXPECT_FALSE(img.SetNativeSize());
    EXPECT_EQ(rt.size, Vec2(48, 32));
    fs::remove_all(dir);
}

// Look-ups answer from one listing of the folder; whatever changed since, or
// whatever the listing leaves out, is still answered as the files are.
TEST(Assets, ExistsAndLinkChecksHoldForFilesAddedAfterTheFirstLookUp) {
    // Listed when first asked, or ahead on a thread (as a start does); the
    // folder named with or without its trailing slash.
    for (const bool ahead : {false, true})
        for (const bool slash : {false, true}) {
            // All four combinations run the same checks, so this text tells a failure which one it
            // came from.
            SCOPED_TRACE(std::string(ahead ? "listed ahead" : "listed when asked") + (slash ? ", root/" : ""));
            const fs::path root = fs::temp_directory_path() / ("wriggle-assets-" + std::to_string(::getpid()));
            // The four rounds share these paths, so each starts by clearing what an earlier one
            // may have left.
            fs::remove_all(root);
            fs::remove_all(root.string() + "-outside");
            fs::create_directories(root / "Sprites" / "deep");
            fs::create_directories(root.string() + "-outside");
            std::ofstream(root / "Sprites" / "a.svg") << "<svg/>";
            std::ofstream(root / "Sprites" / "deep" / "c.svg") << "<svg/>";
            std::ofstream(root.string() + "-outside/secret.svg") << "<svg/>";
            fs::create_symlink(root.string() + "-outside/secret.svg", root / "Sprites" / "early_link.svg");
            Assets assets(slash ? fs::path(root.string() + "/") : root);
            if (ahead) {
                assets.ListAhead();
                // Naming the same root again must leave the answers right, even with a listing
                // already begun.
                assets.SetRoot(assets.Root());  // as a game given the same folder again does
            }
            std::string why;
            EXPECT_TRUE(assets.Exists("Sprites/a.svg"));
            EXPECT_TRUE(assets.Exists("Sprites/deep/c.svg"));
            // Asking before the file exists matters: a remembered "no" would make the same
            // question fail once b.svg is written below.
            EXPECT_FALSE(assets.Exists("Sprites/b.svg"));
            EXPECT_FALSE(assets.CheckName("Sprites/early_link.svg", why)) << "a link listed at the start is still followed";
            std::ofstream(root / "Sprites" / "b.svg") << "<svg/>";
            // This link is made after the listing and points outside the root. CheckName has to
            // look at the link itself, as the listing knows nothing of it.
            fs::create_symlink(root.string() + "-outside/secret.svg", root / "Sprites" / "late_link.svg");
            EXPECT_TRUE(assets.Exists("Sprites/b.svg")) << "added after the listing";
            EXPECT_TRUE(assets.CheckName("Sprites/b.svg", why));
            EXPECT_FALSE(assets.CheckName("Sprites/late_link.svg", why));
            // The file named here does exist, so false can come only from refusing to leave the
            // root.
            EXPECT_FALSE(assets.Exists("../" + root.filename().string() + "-outside/secret.svg"));
            fs::remove_all(root);
            fs::remove_all(root.string() + "-outside");
        }
}
