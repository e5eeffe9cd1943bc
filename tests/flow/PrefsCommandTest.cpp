/*
 * Runs the built program's prefs subcommand through a shell and checks what it prints, its status
 * and what it leaves in the data folder. Stores are prepared inside the test with
 * SqlitePreferenceStore, raw SQLite or plain file calls, and are closed before the child process
 * reads them. One helper keeps standard output and the other standard error, because popen gives a
 * single stream. Folder names carry the process id, so test processes running side by side do not
 * share a folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/SqlitePreferenceStore.h"

#include <sqlite3.h>
#include <fstream>
#include <functional>
#include <map>

namespace {
// Returns the tool's standard output; status receives the raw wait status from pclose, which is
// why callers only compare it with 0.
std::string RunPrefsTool(const std::string& args, int& status) {
    std::string cmd = std::string(WRIGGLE_BINARY) + " prefs " + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    // release() takes the stream away from the deleter, which would otherwise close it a second
    // time; pclose also waits for the tool to end.
    status = pclose(pipe.release());
    return out;
}
}  // namespace

TEST(PrefsCommand, PrintsEveryKeyWithItsTypeAndValue) {
    auto dir = std::filesystem::temp_directory_path() / ("wriggle-prefs-" + std::to_string(::getpid()));
    // Removed but not created again: the first run must find no folder at all.
    std::filesystem::remove_all(dir);
    int status = 0;
    EXPECT_EQ(nlohmann::json::parse(RunPrefsTool("--data-dir " + dir.string(), status)), nlohmann::json::object());
    EXPECT_FALSE(std::filesystem::exists(dir)) << "reading creates no store";
    {
        // The enclosing block closes the store before the tool opens the same file.
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
        store.SetInt("Hint", 3);
        store.SetFloat("IQ", 90.5f);
        // The quotes check that the tool escapes text when it writes JSON.
        store.SetString("PlayerName", "Ana \"the worm\"");
    }
    auto j = nlohmann::json::parse(RunPrefsTool("--data-dir " + dir.string(), status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(j["Hint"], (nlohmann::json{{"type", "int"}, {"value", 3}}));
    EXPECT_EQ(j["IQ"]["type"], "float");
    EXPECT_FLOAT_EQ(float(j["IQ"]["value"].get<double>()), 90.5f);
    EXPECT_EQ(j["PlayerName"], (nlohmann::json{{"type", "text"}, {"value", "Ana \"the worm\""}}));
    // Looking up a missing key with [] would add it as null, so this count catches extra keys,
    // while a missing one fails its own comparison above.
    EXPECT_EQ(j.size(), 3u);
    RunPrefsTool("--bogus", status);
    EXPECT_NE(status, 0);
    std::filesystem::remove_all(dir);
}

namespace {
namespace fs = std::filesystem;

// A temporary folder that lives as long as the object: emptied and created at the start, removed
// with its contents at the end. Two alive at once in one process need different names.
struct Folder {
    fs::path path;
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() / ("wriggle-prefs-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // Every name in the folder with its bytes (or "<dir>").
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> out;
        // The iterator does not descend, so a subfolder counts only by its name. The map sorts the
        // names, which makes two snapshots comparable whatever order the file system lists them
        // in.
        for (auto& e : fs::directory_iterator(path)) {
            std::string bytes = "<dir>";
            // is_regular_file follows links: a link to an existing file is recorded with its
            // target's bytes, and a dangling one falls through to the link branch.
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            } else if (e.is_symlink()) {
                bytes = "<link>";
            }
            out[e.path().filename().string()] = bytes;
        }
        return out;
    }
};

// The order of the redirections matters: standard error is first pointed at the pipe, then
// standard output is dropped. The other way round both would be dropped.
std::string RunPrefsErrors(const std::string& args, int& status) {
    std::string cmd = std::string(WRIGGLE_BINARY) + " prefs " + args + " 2>&1 >/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    status = pclose(pipe.release());
    return out;
}
}  // namespace

TEST(PrefsCommand, AStoreThatCannotBeReadIsNamedAndTheFolderIsLeftAsItWas) {
    // make spoils an empty folder, message is how the complaint must begin after the tool's name,
    // and showsValues tells whether the values are still printed although the status is not 0.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* message;
        bool showsValues;
    };
    const Case cases[] = {
        {"damaged", [](const fs::path& d) { std::ofstream(d / "prefs.db") << "a shopping list, not a store"; },
         "prefs.db is damaged", false},
        {"dangling", [](const fs::path& d) { fs::create_symlink(d / "gone.db", d / "prefs.db"); },
         "prefs.db is a link to a missing file", false},
        {"shm-folder",
         [](const fs::path& d) {
             { engine::SqlitePreferenceStore(d / "prefs.db").SetInt("GEM", 40); }
             // A folder takes the name SQLite uses for its shared-memory file. The database itself
             // is intact, so the value 40 is still expected.
             fs::create_directory(d / "prefs.db-shm");
         },
         "prefs.db-shm is not a file", true},
        {"not-ours",
         [](const fs::path& d) {
             { engine::SqlitePreferenceStore(d / "prefs.db").SetInt("GEM", 40); }
             sqlite3* db = nullptr;
             sqlite3_open((d / "prefs.db").c_str(), &db);
             // The trigger does nothing when it fires; its presence in the schema is enough for
             // the store to be refused, and then GEM must not be printed.
             sqlite3_exec(db, "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN SELECT 1; END;", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "prefs.db is not a store of this game", false},
    };
    for (const Case& c : cases) {
        Folder dir(c.name);
        c.make(dir.path);
        // Taken after the folder is spoiled and before the first run, so the comparison at the end
        // covers both runs of the tool.
        const auto before = dir.Contents();
        int status = 0;
        const std::string errors = RunPrefsErrors("--data-dir " + dir.path.string(), status);
        EXPECT_NE(status, 0) << c.name;
        // rfind from position 0 can match only at the very start, so 0 means the text begins with
        // this message.
        EXPECT_EQ(errors.rfind(std::string("wriggle prefs: ") + c.message, 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line: " << errors;
        const std::string out = RunPrefsTool("--data-dir " + dir.path.string(), status);
        if (c.showsValues) EXPECT_EQ(nlohmann::json::parse(out)["GEM"]["value"], 40) << c.name;
        else EXPECT_EQ(out, "") << c.name;
        EXPECT_EQ(dir.Contents(), before) << c.name << ": nothing created, moved or changed";
    }
}

TEST(PrefsCommand, ListsManyKeysInOrder) {
    Folder dir("many");
    {
        // Opening the store comes first because it creates the prefs table that the raw insert
        // fills.
        engine::SqlitePreferenceStore store(dir.path / "prefs.db");
        sqlite3* db = nullptr;
        sqlite3_open((dir.path / "prefs.db").c_str(), &db);
        // A single statement writes all 20000 rows, i from 0 to 19999. The zero padding makes text
        // order equal number order: K00002 sorts before K00010.
        sqlite3_exec(db,
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
                     "INSERT INTO prefs SELECT printf('K%05d', i), i FROM n",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    int status = 0;
    // ordered_json keeps the keys in the order they were printed; plain json would sort them and
    // hide a wrong order.
    const auto j = nlohmann::ordered_json::parse(RunPrefsTool("--data-dir " + dir.path.string(), status));
    EXPECT_EQ(status, 0);
    // An assertion, because taking the first and last key below needs a list that is not empty.
    ASSERT_EQ(j.size(), 20000u);
    EXPECT_EQ(j.begin().key(), "K00000");
    EXPECT_EQ((--j.end()).key(), "K19999");
    EXPECT_EQ(j["K12345"], (nlohmann::ordered_json{{"type", "int"}, {"value", 12345}}));
}
