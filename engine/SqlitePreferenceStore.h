#pragma once
// The player's preference store: one SQLite database file. Every write is its
// own committed transaction (WAL, synchronous=FULL), so a crash or power cut
// loses nothing that was written. A file that is not a readable database, or a
// database we did not make (other tables, triggers, views, other columns), is
// moved aside with a timestamp, reported once, and replaced by a fresh store.
// A file that can be read but not written is read, and this run's changes are
// kept in memory; SaveProblem() says so, as it says when a write fails.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/Prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferenceStore final : public PreferenceStore {
public:
    static constexpr const char* FILE_NAME = "prefs.db";
    // No key or value the game writes comes near these: longer ones are refused
    // on write, and a longer stored value is damage: it reads as missing.
    static constexpr std::size_t kMaxKeyBytes = 1024;
    static constexpr std::size_t kMaxValueBytes = 64 * 1024;
    // How long the store waits for another program's lock, once, before it
    // stops waiting; and how often it tries again after that.
    static constexpr int kLockWaitMs = 500;
    static constexpr double kLockRetrySeconds = 5;

    struct Options {
        // Only read: the file is never created, written, moved or repaired, and
        // nothing is added to its folder (support tools).
        bool readOnly = false;
        // Seconds between tries to write what waited while another program
        // held the file.
        double lockRetrySeconds = kLockRetrySeconds;
    };

    // Opens or creates `file`, making its folder when needed. When the file
    // cannot be used at all (no permission, disk gone) the store keeps values
    // in memory for this run and says so in the error log.
    explicit SqlitePreferenceStore(std::filesystem::path file);
    SqlitePreferenceStore(std::filesystem::path file, Options options);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    // The store inside a data folder: <folder>/prefs.db.
    static std::filesystem::path FileIn(const std::filesystem::path& dataFolder) { return dataFolder / FILE_NAME; }

    const std::filesystem::path& File() const { return file_; }
    // False when the store fell back to memory.
    bool Persistent() const { return persistent_; }
    // Where a corrupt file was moved this run (empty when none was).
    const std::filesystem::path& MovedAside() const { return movedAside_; }
    // The file's values were read, but changes stay in memory.
    bool ReadOnly() const { return readOnly_; }
    // What is wrong with the file itself (damaged, not ours, unreadable, a side
    // file that is not a file); empty when it is fine or absent.
    const std::string& FileProblem() const { return fileProblem_; }
    std::string SaveProblem() const override { return saveProblem_; }
    std::string SetAside() const override { return movedAside_.filename().string(); }
    // Another program holds the file's write lock: changes wait in memory and
    // are written, all together, once it lets go.
    bool Locked() const { return locked_; }


    int GetInt(const std::string& key, int defaultValue = 0) override;
    float GetFloat(const std::string& key, float defaultValue = 0) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    std::map<std::string, Value> All() override;
    void BeginBatch() override;
    void CommitBatch() override;

private:
    int Open(const std::filesystem::path& path);  // SQLite result code
    // Reads every value of the file into memory without writing anything.
    int OpenReadOnly();
    void ReportSaveProblem(const std::string& why);
    void Close();
    void OpenInMemory();
    void MoveAsideAndRecreate(const char* why);
    // A statement failed: a corrupt file is replaced once, other errors are logged.
    // True when it started a fresh store, so the caller may retry.
    bool Failed(int rc, const char* what);
    sqlite3_stmt* Prepare(const char* sql);
    std::optional<Value> Read(const std::string& key);
    void Write(const std::string& key, const Value& value);
    // Another program holds the lock: from now on changes are kept in memory.
    void EnterLocked();
    // Writes what waited in memory, in one transaction; false while still locked.
    bool TryFlush(int waitMs);
    void MaybeRetry();
    void NoteOversized(std::set<std::string> keys);

    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    bool persistent_ = false;
    bool recovered_ = false;
    bool readOnly_ = false;
    std::string fileProblem_;
    std::string saveProblem_;
    std::set<std::string> oversized_;  // damaged values, never loaded
    bool locked_ = false;
    double nextRetry_ = 0;  // steady seconds
    double retrySeconds_ = kLockRetrySeconds;
    // Changes made while locked, in the order of keys (nothing: deleted).
    std::map<std::string, std::optional<Value>> pending_;
    int batchDepth_ = 0;
    bool batchOpen_ = false;  // a BEGIN is pending on db_
};

}  // namespace engine
