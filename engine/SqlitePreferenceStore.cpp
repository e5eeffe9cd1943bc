#include "engine/SqlitePreferenceStore.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include <sqlite3.h>

#include <chrono>
#include <set>
#include <ctime>
#include <unistd.h>

#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
bool IsCorruption(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Our own result: a readable database that some other program made.
constexpr int kForeign = -1;

// What a file we may read but not write, or a folder we cannot add the
// journal files to, answers.
bool IsUnwritable(int rc) {
    rc &= 0xff;
    return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_IOERR ||
           rc == SQLITE_AUTH;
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

// Whatever the file holds runs nothing on our connection: no triggers, no
// views, no functions named by its schema.
void Harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(db, SqlitePreferenceStore::kLockWaitMs);
}

std::string Text(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, column))) : std::string();
}

// SQLITE_OK for an empty file or one holding just our table (the key column
// its primary key, the value column beside it), kForeign for anything else,
// or the SQLite error met while reading the schema (where a damaged or
// foreign file first shows itself).
int CheckSchema(sqlite3* db, bool& empty) {
    empty = true;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &s, nullptr);
    bool ours = true;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            empty = false;
            if (Text(s, 0) != "table" || Text(s, 1) != "prefs") ours = false;
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return rc;
    if (empty) return SQLITE_OK;
    if (!ours) return kForeign;
    rc = sqlite3_prepare_v2(db, "SELECT name, pk, hidden FROM pragma_table_xinfo('prefs')", -1, &s, nullptr);
    std::string columns;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            columns += Text(s, 0) + ":" + std::to_string(sqlite3_column_int(s, 1)) + ":" +
                       std::to_string(sqlite3_column_int(s, 2)) + ";";
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return rc;
    return columns == "key:1:0;value:0:0;" ? SQLITE_OK : kForeign;
}

int QuickCheck(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) rc = Text(check, 0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }
    sqlite3_finalize(check);
    return rc;
}

// The keys whose stored value is longer than any the game writes: damaged
// values, read as missing, so no read ever loads one.
std::set<std::string> OversizedKeys(sqlite3* db) {
    std::set<std::string> keys;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT key FROM prefs WHERE length(CAST(value AS BLOB)) > " +
                            std::to_string(SqlitePreferenceStore::kMaxValueBytes);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW) keys.insert(Text(s, 0));
    sqlite3_finalize(s);
    return keys;
}

// A file name as an SQLite URI path.
std::string UriPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string ProblemText(const fs::path& file, int rc) {
    const std::string name = file.filename().string();
    if (rc == kForeign) return name + " is not a store of this game (it holds other tables, triggers or columns)";
    if (IsCorruption(rc)) return name + " is damaged (" + sqlite3_errstr(rc) + ")";
    return name + " cannot be read (" + sqlite3_errstr(rc) + ")";
}
}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(fs::path file) : SqlitePreferenceStore(std::move(file), Options{}) {}

SqlitePreferenceStore::SqlitePreferenceStore(fs::path file, Options options)
    : file_(std::move(file)), retrySeconds_(options.lockRetrySeconds) {
    std::error_code ec;
    if (options.readOnly) {
        const auto link = fs::symlink_status(file_, ec);
        if (fs::exists(link) && !fs::exists(fs::status(file_, ec))) {
            fileProblem_ = file_.filename().string() + " is a link to a missing file";
        } else if (fs::exists(link)) {
            const int rc = OpenReadOnly();
            if (rc != SQLITE_OK) fileProblem_ = ProblemText(file_, rc);
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path side = file_;
            side += suffix;
            const auto st = fs::symlink_status(side, ec);
            if (fileProblem_.empty() && fs::exists(st) && !fs::is_regular_file(fs::status(side, ec)))
                fileProblem_ = side.filename().string() + " is not a file, so the game cannot save progress";
        }
        if (!db_) OpenInMemory();
        readOnly_ = true;
        saveProblem_ = "the store was opened for reading only";
        return;
    }
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    int rc = Open(file_);
    if (rc == SQLITE_OK) return;
    if (IsCorruption(rc)) {
        MoveAsideAndRecreate("NOT A DATABASE");
        return;
    }
    if (rc == kForeign) {
        MoveAsideAndRecreate("NOT OURS");
        return;
    }

    if (IsUnwritable(rc)) {
        // Readable but not writable (a read-only folder or file, a journal file
        // that cannot be made): the player's progress is shown, not lost.
        const int readRc = OpenReadOnly();
        if (readRc == SQLITE_OK) {
            LogError("PREFS STORE READ-ONLY " + file_.string() + " (" + sqlite3_errstr(rc) +
                     "), PROGRESS IS READ BUT NOT SAVED");
            ReportSaveProblem(file_.filename().string() + " cannot be written (" + sqlite3_errstr(rc) + ")");
            return;
        }
        if (readRc != SQLITE_CANTOPEN) rc = readRc;
    }
    // Locked, out of space, damaged where it cannot be replaced...: the file
    // may still be fine, so leave it be.
    LogError("PREFS STORE UNAVAILABLE " + file_.string() + " (" + (rc == kForeign ? "not ours" : sqlite3_errstr(rc)) +
             "), KEEPING VALUES IN MEMORY");
    OpenInMemory();
    ReportSaveProblem(file_.filename().string() + " cannot be used (" +
                      (rc == kForeign ? std::string("not ours") : sqlite3_errstr(rc)) + ")");
}

SqlitePreferenceStore::~SqlitePreferenceStore() { Close(); }

int SqlitePreferenceStore::Open(const fs::path& path) {
    Close();
    const bool memory = path == ":memory:";
    bool lockedAtOpen = false;
    // A link placed where the store belongs is not followed.
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                 (memory ? 0 : SQLITE_OPEN_NOFOLLOW),
                             nullptr);
    if (rc != SQLITE_OK) {
        Close();
        return rc;
    }
    Harden(db_);
    // The schema is read first, before anything is written: that is where a
    // damaged or foreign file shows itself, and a file that is not ours is
    // moved aside exactly as it was.
    bool empty = true;
    if (!memory) {
        rc = CheckSchema(db_, empty);
        if (rc == SQLITE_OK) rc = QuickCheck(db_);
        if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) rc = SQLITE_READONLY;
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA synchronous=FULL");
    if (rc == SQLITE_OK)
        rc = Exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
    if (rc == SQLITE_OK && !memory) {
        // A store that reads but cannot take a write (its journal index
        // cannot be made, say) says so now, not at the first change. A store
        // another program holds was waited for once, briefly, by now.
        const int write = Exec(db_, "BEGIN IMMEDIATE");
        if (write == SQLITE_OK) Exec(db_, "ROLLBACK");
        else if (IsUnwritable(write)) rc = write;
        else if ((write & 0xff) == SQLITE_BUSY || (write & 0xff) == SQLITE_LOCKED) lockedAtOpen = true;
    }
    if (rc == SQLITE_OK) {
        // Only the first wait is a wait: later writes never stall a frame.
        if (!memory) sqlite3_busy_timeout(db_, 0);
        get_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
        put_ = Prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
        del_ = Prepare("DELETE FROM prefs WHERE key = ?1");
        if (get_ && put_ && del_) {
            persistent_ = !memory;
            if (!memory && !empty) NoteOversized(OversizedKeys(db_));
            if (lockedAtOpen) EnterLocked();
            return SQLITE_OK;
        }
        rc = sqlite3_errcode(db_);
        if (rc == SQLITE_OK) rc = SQLITE_ERROR;
    }
    Close();
    return rc;
}

int SqlitePreferenceStore::OpenReadOnly() {
    Close();
    // With no journal to replay the file is opened as immutable: no lock and
    // no journal files are made next to it.
    std::error_code ec;
    fs::path wal = file_;
    wal += "-wal";
    const bool journal = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0;
    sqlite3* ro = nullptr;
    int rc = SQLITE_CANTOPEN;
    bool empty = true;
    fs::path copy;  // a private copy of file and journal, when one is read
    auto attempt = [&](const std::string& name, int flags) {
        rc = sqlite3_open_v2(name.c_str(), &ro, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            Harden(ro);
            rc = CheckSchema(ro, empty);
            if (rc == SQLITE_OK) rc = QuickCheck(ro);
        }
        if (rc != SQLITE_OK && ro) {
            sqlite3_close_v2(ro);
            ro = nullptr;
        }
        return rc == SQLITE_OK;
    };
    const std::string uri = "file:" + UriPath(fs::absolute(file_, ec).string()) + "?mode=ro";
    if (!journal) {
        attempt(uri + "&immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    } else if (!attempt(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) && IsUnwritable(rc)) {
        // A journal that only a writer may replay (the game was stopped in
        // the middle of a run): it is replayed in a copy, never in place.
        static int copies = 0;
        copy = fs::temp_directory_path(ec) /
               ("wriggle-prefs-read-" + std::to_string(::getpid()) + "-" + std::to_string(++copies));
        fs::remove_all(copy, ec);
        fs::create_directories(copy, ec);
        fs::path copyWal = copy / "prefs.db";
        copyWal += "-wal";
        if (!ec) fs::copy_file(file_, copy / "prefs.db", ec);
        if (!ec) fs::copy_file(wal, copyWal, ec);
        if (!ec) attempt((copy / "prefs.db").string(), SQLITE_OPEN_READWRITE);
        else rc = SQLITE_CANTOPEN;
    }
    struct RemoveCopy {
        fs::path& dir;
        ~RemoveCopy() {
            std::error_code e;
            if (!dir.empty()) fs::remove_all(dir, e);
        }
    } removeCopy{copy};
    if (rc != SQLITE_OK) return rc;
    // This run works on a copy in memory, every value as the file holds it.
    OpenInMemory();
    if (!empty && db_ && put_) {
        sqlite3_stmt* all = nullptr;
        const std::string sql = "SELECT key, value FROM prefs WHERE length(CAST(value AS BLOB)) <= " +
                                std::to_string(kMaxValueBytes);
        rc = sqlite3_prepare_v2(ro, sql.c_str(), -1, &all, nullptr);
        if (rc == SQLITE_OK) {
            Exec(db_, "BEGIN");
            while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
                sqlite3_reset(put_);
                sqlite3_bind_value(put_, 1, sqlite3_column_value(all, 0));
                sqlite3_bind_value(put_, 2, sqlite3_column_value(all, 1));
                sqlite3_step(put_);
            }
            sqlite3_reset(put_);
            Exec(db_, "COMMIT");
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(all);
    }
    sqlite3_close_v2(ro);
    if (rc != SQLITE_OK) {
        OpenInMemory();
        return rc;
    }
    readOnly_ = true;
    return SQLITE_OK;
}

void SqlitePreferenceStore::ReportSaveProblem(const std::string& why) {
    if (!saveProblem_.empty()) return;
    saveProblem_ = why;
    if (onSaveProblem) onSaveProblem(why);
}

void SqlitePreferenceStore::Close() {
    if (locked_ && db_ && !TryFlush(kLockWaitMs))
        LogError("PREFS STORE STILL LOCKED AT CLOSE: " + std::to_string(pending_.size()) + " CHANGES NOT SAVED");
    locked_ = false;
    pending_.clear();
    for (sqlite3_stmt** s : {&get_, &put_, &del_})
        if (*s) { sqlite3_finalize(*s); *s = nullptr; }
    if (db_) { sqlite3_close_v2(db_); db_ = nullptr; }
    persistent_ = false;
    batchOpen_ = false;  // an open batch went with the file; later writes commit one by one
}

void SqlitePreferenceStore::BeginBatch() {
    if (batchDepth_ > 0 || !db_) {
        ++batchDepth_;
        return;
    }
    if (locked_) MaybeRetry();
    ++batchDepth_;
    if (locked_) return;  // the batch's writes wait in memory together
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    batchOpen_ = rc == SQLITE_OK;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) EnterLocked();
}

void SqlitePreferenceStore::CommitBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    if (!batchOpen_ || !db_) return;
    batchOpen_ = false;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        LogError(std::string("PREFS: A GROUPED WRITE FAILED: ") + sqlite3_errstr(rc));
        if (!readOnly_) ReportSaveProblem(std::string("a change could not be saved (") + sqlite3_errstr(rc) + ")");
    }
}

void SqlitePreferenceStore::OpenInMemory() { Open(":memory:"); }

namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void SqlitePreferenceStore::EnterLocked() {
    if (!locked_) LogError("PREFS STORE LOCKED BY ANOTHER PROGRAM " + file_.string() + ", CHANGES KEPT IN MEMORY");
    locked_ = true;
    nextRetry_ = SteadySeconds() + retrySeconds_;
    ReportSaveProblem(file_.filename().string() +
                      " is in use by another program; the game tries again to save in a moment");
}

void SqlitePreferenceStore::MaybeRetry() {
    // Never inside a batch: its writes land together or not at all.
    if (!locked_ || batchDepth_ > 0 || SteadySeconds() < nextRetry_) return;
    if (!TryFlush(0)) nextRetry_ = SteadySeconds() + retrySeconds_;
}

bool SqlitePreferenceStore::TryFlush(int waitMs) {
    if (!db_ || !put_ || !del_) return false;
    sqlite3_busy_timeout(db_, waitMs);
    int rc = Exec(db_, "BEGIN IMMEDIATE");
    sqlite3_busy_timeout(db_, 0);
    if (rc != SQLITE_OK) return false;
    for (const auto& [key, value] : pending_) {
        sqlite3_stmt* s = value ? put_ : del_;
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        if (value) {
            if (auto* i = std::get_if<int>(&*value)) sqlite3_bind_int64(s, 2, *i);
            else if (auto* f = std::get_if<float>(&*value)) sqlite3_bind_double(s, 2, double(*f));
            else {
                auto& t = std::get<std::string>(*value);
                sqlite3_bind_text(s, 2, t.data(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) break;
    }
    if (rc == SQLITE_DONE || pending_.empty()) rc = Exec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        Exec(db_, "ROLLBACK");
        return false;
    }
    Log("PREFS STORE FREE AGAIN: " + std::to_string(pending_.size()) + " CHANGES SAVED");
    pending_.clear();
    locked_ = false;
    if (saveProblem_.find("in use by another program") != std::string::npos) saveProblem_.clear();
    return true;
}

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
        ReportSaveProblem(file_.filename().string() + " is damaged and cannot be replaced (" + ec.message() + ")");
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
        ReportSaveProblem(file_.filename().string() + " cannot be made again");
    }
}

bool SqlitePreferenceStore::Failed(int rc, const char* what) {
    if (IsCorruption(rc) && persistent_ && !recovered_) {
        recovered_ = true;  // once per run: a disk that keeps corrupting files is not helped by more
        MoveAsideAndRecreate("CORRUPT");
        return true;
    }
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    LogError(std::string("PREFS STORE ") + what + " FAILED: " + message);
    if (std::string(what) != "READ" && std::string(what) != "LIST" && !readOnly_)
        ReportSaveProblem("a change could not be saved (" + message + ")");
    return false;
}

sqlite3_stmt* SqlitePreferenceStore::Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return nullptr;
    return s;
}

void SqlitePreferenceStore::NoteOversized(std::set<std::string> keys) {
    for (const auto& k : keys)
        LogError("PREFS STORE: THE VALUE OF " + k.substr(0, 64) + " IS DAMAGED (LONGER THAN " +
                 std::to_string(kMaxValueBytes) + " BYTES), READ AS MISSING");
    oversized_.insert(keys.begin(), keys.end());
}

std::optional<PreferenceStore::Value> SqlitePreferenceStore::Read(const std::string& key) {
    if (locked_)
        if (auto it = pending_.find(key); it != pending_.end()) return it->second;
    if (!oversized_.empty() && oversized_.count(key)) return std::nullopt;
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
                const size_t n = size_t(sqlite3_column_bytes(get_, 0));
                if (n <= kMaxValueBytes) out = Value(std::string(t ? t : "", n));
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
    const auto* text = std::get_if<std::string>(&value);
    if (key.size() > kMaxKeyBytes || (text && text->size() > kMaxValueBytes)) {
        // Nothing the game keeps is this long; storing it would only slow every read.
        LogError("PREFS STORE WRITE REFUSED: " + key.substr(0, 64) + (key.size() > 64 ? "..." : "") + " (" +
                 std::to_string(key.size() > kMaxKeyBytes ? key.size() : text->size()) + " bytes, at most " +
                 std::to_string(key.size() > kMaxKeyBytes ? kMaxKeyBytes : kMaxValueBytes) + ")");
        return;
    }
    oversized_.erase(key);
    if (locked_) MaybeRetry();
    if (locked_) {
        pending_[key] = value;
        return;
    }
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
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        EnterLocked();
        pending_[key] = value;
        return;
    }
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
    if (locked_) MaybeRetry();
    if (locked_) {
        pending_[key] = std::nullopt;
        return;
    }
    sqlite3_reset(del_);
    sqlite3_bind_text(del_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(del_);
    sqlite3_reset(del_);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        EnterLocked();
        pending_[key] = std::nullopt;
        return;
    }
    if (rc != SQLITE_DONE) Failed(rc, "DELETE");
}

void SqlitePreferenceStore::DeleteAll() {
    if (!db_) return;
    if (locked_) {
        for (const auto& entry : All()) pending_[entry.first] = std::nullopt;
        return;
    }
    int rc = Exec(db_, "DELETE FROM prefs");
    if (rc != SQLITE_OK) Failed(rc, "DELETE ALL");
}

std::map<std::string, PreferenceStore::Value> SqlitePreferenceStore::All() {
    std::map<std::string, Value> out;
    if (!db_) return out;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT key, value FROM prefs WHERE length(CAST(value AS BLOB)) <= " +
                            std::to_string(kMaxValueBytes) + " ORDER BY key";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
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
    for (const auto& [key, value] : pending_) {
        if (value) out[key] = *value;
        else out.erase(key);
    }
    return out;
}

}  // namespace engine
