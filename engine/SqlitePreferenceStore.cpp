#include "engine/SqlitePreferenceStore.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include <sqlite3.h>

#include <chrono>
#include <ctime>

#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
bool IsCorruption(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(fs::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    int rc = Open(file_);
    if (rc == SQLITE_OK) return;
    if (IsCorruption(rc)) {
        MoveAsideAndRecreate("NOT A DATABASE");
        return;
    }
    // Locked, read-only, out of space...: the file may be fine, so leave it be.
    LogError("PREFS STORE UNAVAILABLE " + file_.string() + " (" + sqlite3_errstr(rc) + "), KEEPING VALUES IN MEMORY");
    OpenInMemory();
}

SqlitePreferenceStore::~SqlitePreferenceStore() { Close(); }

int SqlitePreferenceStore::Open(const fs::path& path) {
    Close();
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        Close();
        return rc;
    }
    sqlite3_busy_timeout(db_, 2000);
    // The header is read by the first statement: that is where a foreign or
    // damaged file shows itself.
    rc = Exec(db_, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA synchronous=FULL");
    if (rc == SQLITE_OK)
        rc = Exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
    if (rc == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(check);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(check, 0);
                rc = text && std::string(reinterpret_cast<const char*>(text)) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
            }
        }
        sqlite3_finalize(check);
    }
    if (rc == SQLITE_OK) {
        get_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
        put_ = Prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
        del_ = Prepare("DELETE FROM prefs WHERE key = ?1");
        if (get_ && put_ && del_) {
            persistent_ = path != ":memory:";
            return SQLITE_OK;
        }
        rc = sqlite3_errcode(db_);
        if (rc == SQLITE_OK) rc = SQLITE_ERROR;
    }
    Close();
    return rc;
}

void SqlitePreferenceStore::Close() {
    for (sqlite3_stmt** s : {&get_, &put_, &del_})
        if (*s) { sqlite3_finalize(*s); *s = nullptr; }
    if (db_) { sqlite3_close_v2(db_); db_ = nullptr; }
    persistent_ = false;
    batchOpen_ = false;  // an open batch went with the file; later writes commit one by one
}

void SqlitePreferenceStore::BeginBatch() {
    if (batchDepth_++ > 0 || !db_) return;
    batchOpen_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqlitePreferenceStore::CommitBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    if (!batchOpen_ || !db_) return;
    batchOpen_ = false;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        LogError(std::string("PREFS: A GROUPED WRITE FAILED: ") + sqlite3_errstr(rc));
    }
}

void SqlitePreferenceStore::OpenInMemory() { Open(":memory:"); }

void SqlitePreferenceStore::MoveAsideAndRecreate(const char* why) {
    Close();
    std::error_code ec;
    fs::path aside = file_;
    aside += ".corrupt-" + Timestamp();
    for (int n = 1; fs::exists(aside, ec); ++n) {
        aside = file_;
        aside += ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    }
    fs::rename(file_, aside, ec);
    if (ec) {
        LogError("PREFS STORE " + std::string(why) + ": " + file_.string() + " CANNOT BE MOVED (" + ec.message() +
                 "), KEEPING VALUES IN MEMORY");
        OpenInMemory();
        return;
    }
    // Its journal files belong to the old file; a fresh database must not pick them up.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = file_;
        side += suffix;
        if (fs::exists(side, ec)) {
            fs::path sideAside = aside;
            sideAside += suffix;
            fs::rename(side, sideAside, ec);
        }
    }
    movedAside_ = aside;
    LogError("PREFS STORE " + std::string(why) + ": MOVED " + file_.string() + " TO " + aside.string() +
             ", STARTING A FRESH STORE");
    if (Open(file_) != SQLITE_OK) {
        LogError("PREFS STORE UNAVAILABLE " + file_.string() + ", KEEPING VALUES IN MEMORY");
        OpenInMemory();
    }
}

bool SqlitePreferenceStore::Failed(int rc, const char* what) {
    if (IsCorruption(rc) && persistent_ && !recovered_) {
        recovered_ = true;  // once per run: a disk that keeps corrupting files is not helped by more
        MoveAsideAndRecreate("CORRUPT");
        return true;
    }
    LogError(std::string("PREFS STORE ") + what + " FAILED: " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    return false;
}

sqlite3_stmt* SqlitePreferenceStore::Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return nullptr;
    return s;
}

std::optional<PreferenceStore::Value> SqlitePreferenceStore::Read(const std::string& key) {
    if (!get_) return std::nullopt;
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(get_);
    std::optional<Value> out;
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(get_, 0)) {
            // Numbers no int or float holds were not written by us: they read as missing,
            // not as whatever their low bits happen to be.
            case SQLITE_INTEGER: {
                const sqlite3_int64 i = sqlite3_column_int64(get_, 0);
                if (i >= INT_MIN && i <= INT_MAX) out = Value(int(i));
                break;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(get_, 0);
                if (std::isfinite(d) && std::fabs(d) <= double(FLT_MAX)) out = Value(float(d));
                break;
            }
            case SQLITE_TEXT: {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
                out = Value(std::string(t ? t : "", size_t(sqlite3_column_bytes(get_, 0))));
                break;
            }
            default: break;  // NULL or blob: not one of ours, reads as missing
        }
    }
    sqlite3_reset(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Failed(rc, "READ");
    return out;
}

void SqlitePreferenceStore::Write(const std::string& key, const Value& value) {
    if (!put_) return;
    sqlite3_reset(put_);
    sqlite3_bind_text(put_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&value)) sqlite3_bind_int64(put_, 2, *i);
    else if (auto* f = std::get_if<float>(&value)) sqlite3_bind_double(put_, 2, double(*f));
    else {
        auto& s = std::get<std::string>(value);
        sqlite3_bind_text(put_, 2, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(put_);
    sqlite3_reset(put_);
    // After a fresh start the value still belongs in the new store.
    if (rc != SQLITE_DONE && Failed(rc, "WRITE")) Write(key, value);
}

// A key stored with another type reads as the default, as a fresh key would.
int SqlitePreferenceStore::GetInt(const std::string& key, int defaultValue) {
    auto v = Read(key);
    auto* i = v ? std::get_if<int>(&*v) : nullptr;
    return i ? *i : defaultValue;
}
float SqlitePreferenceStore::GetFloat(const std::string& key, float defaultValue) {
    auto v = Read(key);
    auto* f = v ? std::get_if<float>(&*v) : nullptr;
    return f ? *f : defaultValue;
}
std::string SqlitePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    auto v = Read(key);
    auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
    return s ? *s : defaultValue;
}
void SqlitePreferenceStore::SetInt(const std::string& key, int value) { Write(key, value); }
void SqlitePreferenceStore::SetFloat(const std::string& key, float value) { Write(key, value); }
void SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) { Write(key, value); }
bool SqlitePreferenceStore::HasKey(const std::string& key) { return Read(key).has_value(); }

void SqlitePreferenceStore::DeleteKey(const std::string& key) {
    if (!del_) return;
    sqlite3_reset(del_);
    sqlite3_bind_text(del_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(del_);
    sqlite3_reset(del_);
    if (rc != SQLITE_DONE) Failed(rc, "DELETE");
}

void SqlitePreferenceStore::DeleteAll() {
    if (!db_) return;
    int rc = Exec(db_, "DELETE FROM prefs");
    if (rc != SQLITE_OK) Failed(rc, "DELETE ALL");
}

std::map<std::string, PreferenceStore::Value> SqlitePreferenceStore::All() {
    std::map<std::string, Value> out;
    if (!db_) return out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs ORDER BY key", -1, &s, nullptr) != SQLITE_OK) {
        Failed(sqlite3_errcode(db_), "LIST");
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), size_t(sqlite3_column_bytes(s, 0)));
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 i = sqlite3_column_int64(s, 1);
                if (i >= INT_MIN && i <= INT_MAX) out[key] = int(i);
                break;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(s, 1);
                if (std::isfinite(d) && std::fabs(d) <= double(FLT_MAX)) out[key] = float(d);
                break;
            }
            case SQLITE_TEXT:
                out[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                       size_t(sqlite3_column_bytes(s, 1)));
                break;
            default: break;
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) Failed(rc, "LIST");
    return out;
}

}  // namespace engine
