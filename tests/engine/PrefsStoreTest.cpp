#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/SqlitePreferenceStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() /
               ("wriggle-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};
void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(SqlitePrefs, ValuesSurviveCloseAndReopenWithTheirTypes) {
    TempFolder dir;
    fs::path file = SqlitePreferenceStore::FileIn(dir.path / "nested" / "data");
    {
        SqlitePreferenceStore store(file);
        ASSERT_TRUE(store.Persistent());
        store.SetInt("LEVEL_RoridAdove", 42);
        store.SetFloat("VOLUME", 0.25f);
        store.SetString("LAST_DAY", "01022026 101500");
        store.SetString("EMPTY", "");
        store.SetInt("OVERWRITTEN", 1);
        store.SetInt("OVERWRITTEN", -7);
        store.SetInt("GONE", 3);
        store.DeleteKey("GONE");
    }
    SqlitePreferenceStore store(file);
    EXPECT_EQ(store.GetInt("LEVEL_RoridAdove"), 42);
    EXPECT_EQ(store.GetFloat("VOLUME"), 0.25f);
    EXPECT_EQ(store.GetString("LAST_DAY"), "01022026 101500");
    EXPECT_TRUE(store.HasKey("EMPTY"));
    EXPECT_EQ(store.GetInt("OVERWRITTEN"), -7);
    EXPECT_FALSE(store.HasKey("GONE"));
    auto all = store.All();
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(std::get<float>(all.at("VOLUME")), 0.25f);
    EXPECT_EQ(std::get<std::string>(all.at("LAST_DAY")), "01022026 101500");
}

TEST(SqlitePrefs, MissingKeysAndKeysOfAnotherTypeReadTheirDefault) {
    TempFolder dir;
    SqlitePreferenceStore store(SqlitePreferenceStore::FileIn(dir.path));
    store.SetString("COIN", "lots");
    store.SetInt("NUMBER", 5);
    struct Case { const char* key; int i; float f; const char* s; };
    for (Case c : {Case{"MISSING", 9, 1.5f, "dflt"}, Case{"COIN", 9, 1.5f, "lots"}, Case{"NUMBER", 5, 1.5f, "dflt"}}) {
        EXPECT_EQ(store.GetInt(c.key, 9), c.i) << c.key;
        EXPECT_EQ(store.GetFloat(c.key, 1.5f), c.f) << c.key;
        EXPECT_EQ(store.GetString(c.key, "dflt"), c.s) << c.key;
    }
    EXPECT_FALSE(store.HasKey("MISSING"));
}

TEST(SqlitePrefs, ACorruptFileIsMovedAsideOnceAndAFreshStoreWorks) {
    // Garbage, a truncated database and a file of the right magic with a broken body.
    std::string realDb;
    {
        TempFolder dir;
        fs::path file = SqlitePreferenceStore::FileIn(dir.path);
        {
            SqlitePreferenceStore store(file);
            for (int i = 0; i < 200; ++i) store.SetString(std::string("K").append(std::to_string(i)), std::string(100, 'x'));
        }
        realDb = ReadFile(file);
    }
    ASSERT_GT(realDb.size(), 4096u);
    std::string brokenBody = realDb;
    for (size_t i = 100; i < brokenBody.size(); ++i) brokenBody[i] = char(0xA5);
    const std::string contents[] = {"this is not a database, it is a shopping list\n", realDb.substr(0, 1000),
                                    brokenBody};
    for (const std::string& bytes : contents) {
        TempFolder dir;
        fs::path file = SqlitePreferenceStore::FileIn(dir.path);
        WriteFile(file, bytes);
        LogCapture log;
        {
            SqlitePreferenceStore store(file);
            EXPECT_TRUE(store.Persistent());
            ASSERT_FALSE(store.MovedAside().empty());
            EXPECT_EQ(ReadFile(store.MovedAside()), bytes) << "the moved file is kept as it was";
            EXPECT_EQ(store.GetInt("K1", -1), -1);
            store.SetInt("AFTER", 3);
            EXPECT_EQ(log.error.size(), 1u);
        }
        SqlitePreferenceStore reopened(file);
        EXPECT_TRUE(reopened.MovedAside().empty());
        EXPECT_EQ(reopened.GetInt("AFTER"), 3);
        EXPECT_EQ(log.error.size(), 1u);
    }
}

TEST(SqlitePrefs, AnUnwritableFolderFallsBackToMemoryWithoutTouchingFiles) {
    TempFolder dir;
    fs::path blocker = dir.path / "not-a-folder";
    WriteFile(blocker, "x");
    LogCapture log;
    SqlitePreferenceStore store(SqlitePreferenceStore::FileIn(blocker));
    EXPECT_FALSE(store.Persistent());
    store.SetInt("A", 1);
    EXPECT_EQ(store.GetInt("A"), 1);
    EXPECT_EQ(log.error.size(), 1u);
    EXPECT_EQ(ReadFile(blocker), "x");
}
