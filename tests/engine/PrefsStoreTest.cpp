/*
 * Checks the preference store against real SQLite files: values and their types, damaged or
 * foreign databases, files that cannot be written, and files locked by another connection. Inner
 * scopes matter throughout, because leaving one closes the store, and what reached the disk is
 * then read by a new store, by a plain SQLite connection or byte by byte. Whatever state the file
 * is in, the store goes on answering reads and keeps this run's changes, while Persistent,
 * ReadOnly, Locked and SaveProblem tell how saving stands. The captured log is counted as well, so
 * that one trouble gives one line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/SqlitePreferenceStore.h"

#include <sqlite3.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {
// A folder of its own for the running test, named after the process and the test and removed at
// the end. It needs a running test, since current_test_info is null outside one. Two at a time in
// one test would share a path, so the loops below let one go before they make the next.
struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() /
               ("wriggle-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that broke off may have left under the same name.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename());
        // The directory iterator gives no fixed order, so the names are sorted to make two lists
        // comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
};
// Binary mode keeps the bytes as they are, and the unnamed stream is closed when the statement
// ends.
void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(SqlitePrefs, ValuesSurviveCloseAndReopenWithTheirTypes) {
    TempFolder dir;
    // Neither "nested" nor "data" exists yet; opening the store has to create them.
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
    // The first store is closed by now, so these values can come from the file alone.
    SqlitePreferenceStore store(file);
    EXPECT_EQ(store.GetInt("LEVEL_RoridAdove"), 42);
    EXPECT_EQ(store.GetFloat("VOLUME"), 0.25f);
    EXPECT_EQ(store.GetString("LAST_DAY"), "01022026 101500");
    // A stored empty string is a value, not a missing key.
    EXPECT_TRUE(store.HasKey("EMPTY"));
    EXPECT_EQ(store.GetInt("OVERWRITTEN"), -7);
    EXPECT_FALSE(store.HasKey("GONE"));
    auto all = store.All();
    // LEVEL_RoridAdove, VOLUME, LAST_DAY, EMPTY and OVERWRITTEN; the key written twice counts once
    // and the deleted one not at all.
    EXPECT_EQ(all.size(), 5u);
    // std::get throws when the variant holds another type, so this checks the stored type along
    // with the value.
    EXPECT_EQ(std::get<float>(all.at("VOLUME")), 0.25f);
    EXPECT_EQ(std::get<std::string>(all.at("LAST_DAY")), "01022026 101500");
}

TEST(SqlitePrefs, MissingKeysAndKeysOfAnotherTypeReadTheirDefault) {
    TempFolder dir;
    SqlitePreferenceStore store(SqlitePreferenceStore::FileIn(dir.path));
    store.SetString("COIN", "lots");
    store.SetInt("NUMBER", 5);
    struct Case { const char* key; int i; float f; const char* s; };
    // Types are not converted on reading: NUMBER holds the integer 5, yet read as a float it gives
    // the default 1.5 and not 5.0.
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
            // 200 values of 100 characters make 20000 bytes of text, enough to pass the size check
            // below.
            for (int i = 0; i < 200; ++i) store.SetString(std::string("K").append(std::to_string(i)), std::string(100, 'x'));
        }
        // Read after the store was closed, so the file is whole.
        realDb = ReadFile(file);
    }
    ASSERT_GT(realDb.size(), 4096u);
    std::string brokenBody = realDb;
    // The first 100 bytes are SQLite's file header. They stay intact, so the file still passes for
    // a database until its body is read.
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
            // K1 was in the database the broken files were cut from; the fresh store must not know
            // it.
            EXPECT_EQ(store.GetInt("K1", -1), -1);
            store.SetInt("AFTER", 3);
            EXPECT_EQ(log.error.size(), 1u);
        }
        SqlitePreferenceStore reopened(file);
        EXPECT_TRUE(reopened.MovedAside().empty());
        EXPECT_EQ(reopened.GetInt("AFTER"), 3);
        // Still the one line from the move: opening the fresh file again finds nothing wrong with
        // it.
        EXPECT_EQ(log.error.size(), 1u);
    }
}

TEST(SqlitePrefs, AnUnwritableFolderFallsBackToMemoryWithoutTouchingFiles) {
    TempFolder dir;
    // A plain file in the place of the folder makes creating it fail for any user, while
    // permission bits would not stop root.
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

namespace {
// Runs SQL on a file with a connection of its own, as another program would.
void Sql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message and the caller frees it; a null pointer is allowed here.
    sqlite3_free(error);
    sqlite3_close(db);
}

// A store of ours holding the player's coins.
void MakeStoreWithCoins(const fs::path& file) {
    // Closed on return, so the caller can read the finished file.
    SqlitePreferenceStore store(file);
    store.SetInt("GEM", 1234);
    store.SetString("PlayerName", "Ana");
}
}  // namespace

TEST(SqlitePrefs, ADatabaseWeDidNotMakeIsMovedAsideAsItWasAndAFreshStoreWorks) {
    // A table of the right shape, to which each case adds one object. That one extra must be
    // enough to have the file moved aside.
    const std::string kOurs = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    const char* forms[] = {
        // A trigger that hangs every write, one that fails every write.
        "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
        "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
        "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;",
        "CREATE VIEW v AS SELECT key FROM prefs;",
        "CREATE TABLE other(a);",
        "CREATE INDEX i ON prefs(value);",
    };
    for (const char* extra : forms) {
        TempFolder dir;
        const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
        Sql(file, kOurs + "INSERT INTO prefs VALUES('GEM', 5);" + extra);
        // Taken before the store opens the file, to show that the check itself changed nothing.
        const std::string bytes = ReadFile(file);
        LogCapture log;
        {
            SqlitePreferenceStore store(file);
            EXPECT_TRUE(store.Persistent()) << extra;
            ASSERT_FALSE(store.MovedAside().empty()) << extra;
            EXPECT_EQ(ReadFile(store.MovedAside()), bytes) << "moved as it was: " << extra;
            // Goes to the fresh file. Had the triggers come along, this write would hang or be
            // aborted.
            store.SetInt("GEM", 7);
            EXPECT_EQ(store.GetInt("GEM"), 7);
            EXPECT_EQ(store.SaveProblem(), "") << extra;
        }
        ASSERT_EQ(log.error.size(), 1u) << extra;
        EXPECT_NE(log.error[0].find("NOT OURS"), std::string::npos) << log.error[0];
        // The unnamed store opens the file anew: 7 from the fresh store, not the 5 of the file
        // moved aside.
        EXPECT_EQ(SqlitePreferenceStore(file).GetInt("GEM"), 7) << extra;
    }
    // Another table shape: an extra column that every write must fill, a table
    // keyed by something else.
    for (const char* table : {"CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value, owner NOT NULL);",
                              "CREATE TABLE prefs(key TEXT, value);"}) {
        TempFolder dir;
        const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
        Sql(file, table);
        LogCapture log;
        SqlitePreferenceStore store(file);
        EXPECT_FALSE(store.MovedAside().empty()) << table;
        store.SetInt("GEM", 7);
        // The first store is still open here, so its write must already be visible to a second
        // one.
        EXPECT_EQ(SqlitePreferenceStore(file).GetInt("GEM"), 7) << table;
        EXPECT_EQ(log.error.size(), 1u) << table;
    }
}

TEST(SqlitePrefs, OpenedForReadingOnlyItShowsTheFileAndChangesNothing) {
    TempFolder dir;
    const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
    MakeStoreWithCoins(file);
    const std::string bytes = ReadFile(file);
    // The names in the folder are compared too, since SQLite may put journal files next to a
    // database.
    const auto files = dir.Files();
    LogCapture log;
    {
        SqlitePreferenceStore::Options options;
        options.readOnly = true;
        SqlitePreferenceStore store(file, options);
        EXPECT_TRUE(store.ReadOnly());
        EXPECT_FALSE(store.Persistent());
        EXPECT_EQ(store.GetInt("GEM"), 1234);
        EXPECT_EQ(store.All().size(), 2u);
        // The two differ: nothing can be saved, which SaveProblem says, but the file itself is in
        // order, so FileProblem is empty.
        EXPECT_FALSE(store.SaveProblem().empty());
        EXPECT_EQ(store.FileProblem(), "");
        // This run's changes are kept for the run only.
        store.SetInt("GEM", 1);
        EXPECT_EQ(store.GetInt("GEM"), 1);
        EXPECT_EQ(dir.Files(), files) << "no journal or lock file next to it";
    }
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_EQ(dir.Files(), files);
    // Reading only was asked for, so it is no error and leaves no line in the log.
    EXPECT_TRUE(log.error.empty());
}

TEST(SqlitePrefs, AStoreThatCannotBeWrittenIsReadAndSaysSoOnce) {
    // A journal index that cannot be made (a folder in its place) stops every
    // write, whoever runs the game, as a read-only folder would.
    TempFolder dir;
    const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
    MakeStoreWithCoins(file);
    fs::path shm = file;
    // += appends to the name without a separator, which gives the path of the index SQLite keeps
    // beside a database in write-ahead mode.
    shm += "-shm";
    fs::create_directory(shm);
    const std::string bytes = ReadFile(file);
    LogCapture log;
    {
        SqlitePreferenceStore store(file);
        // Nobody asked for reading only here; the store fell back to it by itself.
        EXPECT_TRUE(store.ReadOnly());
        EXPECT_EQ(store.GetInt("GEM"), 1234) << "the player's coins are shown, not an empty store";
        EXPECT_EQ(store.GetString("PlayerName"), "Ana");
        EXPECT_NE(store.SaveProblem().find("cannot be written"), std::string::npos) << store.SaveProblem();
        int told = 0;
        // Set after opening, when the problem is already known through SaveProblem, so the two
        // writes below must not report it again.
        store.onSaveProblem = [&](const std::string&) { ++told; };
        store.SetInt("GEM", 99);
        store.SetInt("Hint", 3);
        EXPECT_EQ(store.GetInt("GEM"), 99);
        EXPECT_EQ(told, 0) << "already said";
    }
    ASSERT_EQ(log.error.size(), 1u);
    EXPECT_NE(log.error[0].find("READ-ONLY"), std::string::npos) << log.error[0];
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_TRUE(fs::is_directory(shm));
}

// Reads one value past the store, with a connection of its own, to show what is really on disk.
// Returns -1 if the file, the table or the key cannot be read.
int RawInt(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int(s, 0);
        }
        // Also reached when prepare failed, where s is null and this does nothing. It has to come
        // before the close, which refuses while a statement is open.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

TEST(SqlitePrefs, AStoreAnotherProgramHoldsIsToldOnceAndSavedWhenFree) {
    TempFolder dir;
    const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
    SqlitePreferenceStore::Options options;
    options.lockRetrySeconds = 0;  // every write tries again
    SqlitePreferenceStore store(file, options);
    // Saved before the lock is taken: this is the 5 found on disk further down.
    store.SetInt("GEM", 5);
    std::vector<std::string> told;
    store.onSaveProblem = [&](const std::string& why) { told.push_back(why); };
    // Another program holds the store for writing.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Takes the lock at once and not at a first write, so the store meets it on its next save.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    store.SetInt("GEM", 6);
    store.SetInt("GEM", 7);
    {
        // The batch ends at the closing brace, still under the lock, so grouped writes are held
        // back as well.
        PreferenceBatch batch(store);
        store.SetInt("Hint", 3);
        store.SetInt("Undo", 4);
    }
    // Four values were set under the lock, but the player is told once.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("in use by another program"), std::string::npos) << told[0];
    EXPECT_EQ(store.SaveProblem(), told[0]);
    EXPECT_TRUE(store.Locked());
    EXPECT_EQ(log.error.size(), 1u) << "one line for the lock, not one per write";
    // The game plays on with what it wrote.
    EXPECT_EQ(store.GetInt("GEM"), 7);
    EXPECT_EQ(store.GetInt("Hint"), 3);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(RawInt(file, "GEM"), 5) << "nothing written while locked";
    // Free again: the next write brings everything in.
    store.SetInt("Skip", 1);
    EXPECT_FALSE(store.Locked());
    EXPECT_TRUE(store.SaveProblem().empty());
    // Skip alone was set after the lock was gone; GEM, Hint and Undo were kept in memory and go to
    // disk with it.
    for (auto [key, value] : {std::pair{"GEM", 7}, {"Hint", 3}, {"Undo", 4}, {"Skip", 1}})
        EXPECT_EQ(RawInt(file, key), value) << key;
}

TEST(SqlitePrefs, AStoreLockedAtStartOpensReadsAndSavesAtClose) {
    TempFolder dir;
    const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
    { SqlitePreferenceStore first(file); first.SetInt("GEM", 40); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Holds the right to write while others can still read, so the store can show the saved 40 but
    // not save.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        SqlitePreferenceStore store(file);
        EXPECT_TRUE(store.Persistent());
        EXPECT_TRUE(store.Locked());
        EXPECT_NE(store.SaveProblem().find("in use by another program"), std::string::npos);
        EXPECT_EQ(store.GetInt("GEM"), 40) << "the player's progress is shown";
        store.SetInt("GEM", 41);
        EXPECT_EQ(store.GetInt("GEM"), 41);
        // Must come before the closing brace: the store saves once more as it closes, and needs
        // the lock gone by then.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
    EXPECT_EQ(RawInt(file, "GEM"), 41) << "written at close once the lock was gone";
}

TEST(SqlitePrefs, AValueLongerThanTheBoundIsRefusedAndAStoredOneReadsAsMissing) {
    TempFolder dir;
    const fs::path file = SqlitePreferenceStore::FileIn(dir.path);
    {
        LogCapture log;
        SqlitePreferenceStore store(file);
        store.SetString("Name", "ok");
        // One byte over the bound: 65536 + 1 = 65537, the number in the log line below.
        store.SetString("Name", std::string(SqlitePreferenceStore::kMaxValueBytes + 1, 'x'));
        EXPECT_EQ(store.GetString("Name"), "ok") << "the long value was not written";
        EXPECT_TRUE(log.HasError("PREFS STORE WRITE REFUSED: Name (65537 bytes, at most 65536)")) << log.error.size();
        // An ordinary value beside the refused one, to show later that the rest of the file is
        // kept.
        store.SetInt("GEM", 9);
    }
    // Planted by another program: damage, read as missing, the rest kept.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // 1 << 20 is 1048576 bytes, 16 times the bound, written past the store and its check.
    const std::string big(1u << 20, 'y');
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES('Name', ?1)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, big.data(), int(big.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
    LogCapture log;
    SqlitePreferenceStore store(file);
    // The oversized value gives the caller's default, as a missing key would, and not a shortened
    // text.
    EXPECT_EQ(store.GetString("Name", "You"), "You");
    EXPECT_FALSE(store.HasKey("Name"));
    EXPECT_EQ(store.GetInt("GEM"), 9);
    EXPECT_EQ(store.All().count("Name"), 0u);
    EXPECT_FALSE(log.error.empty());
    // The key is not blocked by the damaged value: a new one of normal length takes its place.
    store.SetString("Name", "new");
    EXPECT_EQ(store.GetString("Name"), "new");
}
