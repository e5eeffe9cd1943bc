// Files the game reads but did not write, made hostile: nested past any real
// file, a FIFO nobody writes to, an endless device, a folder, a file far too
// large. Each reader refuses at once with one line naming the file, and never
// crashes, hangs or reads without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "audio/SoundCatalog.h"
#include "core/LevelFile.h"
#include "core/TiledMap.h"
#include "engine/Assets.h"
#include "engine/DataFile.h"
#include "engine/Log.h"
#include "engine/SqlitePreferenceStore.h"
#include "scene/ScenePools.h"
#include "scene/SkinArt.h"
#include "services/AnalyticsService.h"
#include "shop/SkinManager.h"

namespace fs = std::filesystem;

namespace {

// Nested(2) gives [[1]]. The brackets balance and the default inner value is valid JSON, so depth
// is the only reason to refuse the text.
std::string Nested(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// A scratch folder that lives as long as the object. The process id keeps test processes running
// side by side apart, but two Folders alive in one process would share the path, and the second
// would wipe the first's files.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("wriggle-hostile-" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path reaches a reader.
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
    // Sparse: as large as it says, without the disk it would take.
    fs::path Large(const std::string& name, const std::string& head, std::uintmax_t size) const {
        const fs::path p = Write(name, head);
        fs::resize_file(p, size);
        return p;
    }
    // Opening a FIFO to read normally blocks until somebody opens it to write, so a reader has to
    // recognise the file type before it waits.
    fs::path Fifo(const std::string& name) const {
        ::mkfifo((path / name).c_str(), 0644);
        return path / name;
    }
};

// The hostile files every path-taking reader meets.
struct HostileFile {
    std::string what;
    fs::path path;
};

// Creates the files as well as listing them. The stem keeps the sets of several readers apart in
// one folder; the device and the folder itself are the same for each.
std::vector<HostileFile> HostileFiles(const Folder& f, const std::string& stem) {
    // Deep values sit under both mapData and version, the keys with which the level and the Tiled
    // map readers are tried again further down. Each takes 50,000 opening and as many closing
    // brackets, about 200 KB in all.
    const std::string deep = "{\"mapData\": " + Nested(50000) + ", \"version\": " + Nested(50000, "\"1\"") + "}";
    return {{"nested 50,000 deep", f.Write(stem + "_deep.json", deep)},
            {"a FIFO", f.Fifo(stem + "_fifo.json")},
            {"an endless device", "/dev/zero"},
            {"a folder", f.path},
            {"80 MB", f.Large(stem + "_big.json", "{\"a\": 1", 80u << 20)}};
}

}  // namespace

TEST(HostileFiles, EveryPathReaderRefusesAtOnceNamingTheFile) {
    Folder f;
    struct Reader {
        const char* name;
        std::function<bool(const fs::path&, std::string&)> read;
    };
    const Reader readers[] = {
        {"level", [](const fs::path& p, std::string& e) { LevelFile l; return ReadLevelFile(p, l, e); }},
        {"tiled map", [](const fs::path& p, std::string& e) { LevelFile l; return ImportTiledFile(p, l, e); }},
        {"bounded read", [](const fs::path& p, std::string& e) {
             std::string text;
             // Reading within the size bound does not judge the nesting, so the text is parsed
             // too; a discarded value means the parser refused it.
             return engine::ReadDataFile(p, engine::kLargeDataBytes, text, e) &&
                    !engine::ParseDataJson(text, e).is_discarded();
         }},
    };
    int refused = 0;
    for (const Reader& r : readers)
        for (const HostileFile& h : HostileFiles(f, r.name)) {
            SCOPED_TRACE(std::string(r.name) + ": " + h.what);
            std::string error;
            EXPECT_FALSE(r.read(h.path, error));
            // ParseDataJson is given text without a path, so its refusal of deep nesting cannot
            // name the file. In the other cases the path must appear.
            if (std::string(r.name) != "bounded read" || h.what != "nested 50,000 deep")
                EXPECT_NE(error.find(h.path.string()), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            ++refused;
        }
    std::printf("[ hostile ] %d hostile files refused by the path readers\n", refused);
}

TEST(HostileFiles, RemoteSettingsNestedDeepOrAFifoOrHugeAreRefusedWithOneLine) {
    Folder f;
    const std::string deep = "{\"lv_ab\": " + Nested(50000) + "}";
    std::vector<HostileFile> files = {{"nested 50,000 deep in 100 KB", f.Write("deep.json", deep)},
                                      {"a FIFO", f.Fifo("fifo.json")},
                                      {"an endless device", "/dev/zero"},
                                      {"a 300 MB value", f.Large("big.json", "{\"lv_ab\": \"777", 300u << 20)}};
    for (const HostileFile& h : files) {
        SCOPED_TRACE(h.what);
        // A new capture for each file, so the count of one error below belongs to this file alone.
        engine::LogCapture log;
        FileRemoteConfigService remote(h.path);
        remote.Complete();
        EXPECT_EQ(remote.LastFetchStatus(), FetchStatus::Failure);
        ASSERT_EQ(log.error.size(), 1u);
        EXPECT_NE(log.error[0].find(h.path.string()), std::string::npos) << log.error[0];
    }
    // A value longer than any setting is dropped, its neighbours kept.
    engine::LogCapture log;
    // The dropped value does not fail the fetch: the status is still Success, the 100,000 digits
    // read back as an empty string, and one error is logged.
    FileRemoteConfigService remote(
        f.Write("long.json", "{\"lv_ab\": \"2\", \"level_show_rate\": \"" + std::string(100000, '9') + "\"}"));
    remote.Complete();
    remote.ActivateAsync();
    EXPECT_EQ(remote.LastFetchStatus(), FetchStatus::Success);
    EXPECT_EQ(remote.GetValue("lv_ab"), "2");
    EXPECT_EQ(remote.GetValue("level_show_rate"), "");
    EXPECT_EQ(log.error.size(), 1u);
}

TEST(HostileFiles, AssetTextsNestedDeepAreRefusedWithOneLineNamingTheFile) {
    const std::string deep = "{\"wormSkins\": " + Nested(50000) + "}";
    struct Case {
        const char* file;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"skins.json", [&] { SkinArt::FromText(deep); }},
        {"scene.json", [&] { ScenePools::FromConfigText(deep); }},
        {"shop_catalogue.json",
         [&] { SkinCatalogue::Read(deep, "{}", [](const std::string&) { return true; }, "shop_catalogue.json"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine::LogCapture log;
        c.read();
        ASSERT_FALSE(log.error.empty());
        // The first two readers get only the text, so they must supply the file's name themselves;
        // the catalogue reader is passed it.
        EXPECT_NE(log.error[0].find(c.file), std::string::npos) << log.error[0];
        EXPECT_NE(log.error[0].find("nested deeper than 64"), std::string::npos) << log.error[0];
    }
    // Sound lists and every other asset: a FIFO or device in the assets folder is not waited on.
    Folder f;
    f.Fifo("sounds.json");
    engine::Assets assets(f.path);
    engine::LogCapture log;
    EXPECT_FALSE(assets.LoadText("sounds.json"));
    // A list that cannot be loaded yields a catalogue with no clips for the sound.
    EXPECT_TRUE(SoundCatalog::Load(assets, "sounds.json").ClipsOf(SFX::clickSFX).empty());
    ASSERT_FALSE(log.error.empty());
    EXPECT_NE(log.error[0].find("sounds.json: not a file"), std::string::npos) << log.error[0];
}

TEST(HostileFiles, NestingIsCountedOutsideStringsOnly) {
    // The bound is inclusive: 64 levels pass and 65 do not.
    EXPECT_TRUE(engine::JsonNestingWithin(Nested(64)));
    EXPECT_FALSE(engine::JsonNestingWithin(Nested(65)));
    EXPECT_TRUE(engine::JsonNestingWithin("[\"" + std::string(1000, '[') + "\"]"));
    // The escaped quote does not close the string, so the 1000 braces after it are still text.
    EXPECT_TRUE(engine::JsonNestingWithin("[\"\\\"" + std::string(1000, '{') + "\"]"));
    // Here the backslash is itself escaped, so the next quote does close the key and the brackets
    // count: 1 brace plus 70 make 71, over 64.
    EXPECT_FALSE(engine::JsonNestingWithin("{\"a\\\\\": " + Nested(70) + "}"));
    // A level nested past the bound is refused as such, not handed to the parser.
    LevelFile level;
    std::string error;
    EXPECT_FALSE(ParseLevel("{\"mapData\": " + Nested(100000) + "}", "deep.json", level, error));
    EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;
    LevelModel map;
    EXPECT_FALSE(ParseTiledMap("{\"version\": " + Nested(100000) + "}", "deep.tmj", map, error));
    EXPECT_NE(error.find("deep.tmj"), std::string::npos) << error;
}

TEST(HostileFiles, CommandsGivenAFifoOrADeviceEndAtOnce) {
    Folder f;
    const fs::path fifo = f.Fifo("map.json");
    const std::string out = (f.path / "out.json").string();
    for (const std::string& args : {"import --tiled /dev/zero --out " + out, "import --tiled " + fifo.string() + " --out " + out,
                                    "--script " + fifo.string()}) {
        SCOPED_TRACE(args);
        // timeout stops a command still running after 20 seconds and exits with 124, so a hang
        // becomes a failed check instead of a stuck test run. The binary's path is quoted in case
        // it contains spaces; args must be split by the shell.
        const std::string cmd = "timeout 20 '" + std::string(WRIGGLE_BINARY) + "' " + args + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        // WEXITSTATUS has a meaning only when the shell exited by itself, not through a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << "124 means it hung";
    }
}

TEST(HostileFiles, PictureAndSoundNamesLeadingOutOfTheAssetsFolderAreRefusedNamingTheEntry) {
    Folder f;
    const fs::path assets = f.path / "assets";
    fs::create_directories(assets / "Sprites");
    std::ofstream(assets / "Sprites" / "ok.svg") << "<svg width='4' height='4'/>";
    std::ofstream(f.path / "secret.svg") << "<svg width='4' height='4'/>";
    // The link's own name stays inside the folder, so only following it shows that it leads out.
    fs::create_symlink(f.path / "secret.svg", assets / "Sprites" / "link.svg");
    engine::Assets a(assets);
    struct Case {
        std::string name;
        const char* why;
    };
    // Sprites/../../secret.svg enters one folder and climbs two, ending one above the assets, so a
    // look at the first part alone would miss it.
    for (const Case& c : {Case{(f.path / "secret.svg").string(), "an absolute name"},
                          Case{"../secret.svg", "climbs out"},
                          Case{"Sprites/../../secret.svg", "climbs out"},
                          Case{"Sprites/link.svg", "leads out"}}) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(a.CheckName(c.name, why));
        EXPECT_NE(why.find(c.name), std::string::npos) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    std::string why;
    EXPECT_TRUE(a.CheckName("Sprites/ok.svg", why)) << why;
    // Absolute and climbing names are neither found nor read.
    EXPECT_FALSE(a.Exists((f.path / "secret.svg").string()));
    EXPECT_FALSE(a.LoadText((f.path / "secret.svg").string()));
    EXPECT_FALSE(a.Exists("../secret.svg"));

    // The catalogue names its entry when it refuses one.
    engine::LogCapture log;
    // The art entry b and its sprite are in order, so shopIcon is the one picture name to refuse.
    const std::string catalogue = R"({"wormSkins": [], "backgrounds": [{"id": 0, "name": "x", "art": "b",
        "shopIcon": ")" + (f.path / "secret.svg").string() + R"("}], "blockSkins": []})";
    const std::string art = R"({"backgrounds": [{"name": "b", "BackgroundSprite": "Sprites/ok.svg"}]})";
    SkinCatalogue::Read(catalogue, art, [&](const std::string& p) { return a.Exists(p); }, "shop_catalogue.json");
    bool named = false;
    for (const auto& line : log.error)
        named |= line.find("shop_catalogue.json backgrounds[0] names a picture outside the assets folder") !=
                 std::string::npos;
    EXPECT_TRUE(named);
}

TEST(HostileFiles, FilesTheGameWritesAreNotWrittenThroughALinkPlacedInTheDataFolder) {
    Folder f;
    const fs::path victim = f.Write("victim.txt", "keep me");
    const fs::path data = f.path / "data";
    fs::create_directories(data);
    // Both names the game writes to are links to the same file outside the data folder, so a write
    // through either would change its text.
    fs::create_symlink(victim, data / LocalAnalyticsService::FILE_NAME);
    fs::create_symlink(victim, data / engine::SqlitePreferenceStore::FILE_NAME);
    {
        // This block ends before the file is read, so whatever the service and the store write
        // while being destroyed is included in the check.
        engine::LogCapture log;
        LocalAnalyticsService events(data / LocalAnalyticsService::FILE_NAME);
        events.LogEvent("LEVEL_WIN_0_001", {});
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(data));
        store.SetInt("GEM", 5);
        EXPECT_FALSE(store.SaveProblem().empty()) << "the player hears progress is not kept";
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_TRUE(fs::is_symlink(data / engine::SqlitePreferenceStore::FILE_NAME)) << "the link is left as it was";
}
