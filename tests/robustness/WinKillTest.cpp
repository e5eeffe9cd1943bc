// A win killed at every write the store makes for it: the process dies inside
// SQLite's own file writes and syncs (a shim file system counts them), and the
// store that is left holds the whole win or none of it. The win is also stored
// the moment the worm reaches the exit, before the win sequence plays.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/LevelMap.h"
#include "engine/SqlitePreferenceStore.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "tests/robustness/Fuzz.h"
#include "tests/support/Levels.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- a file system that dies on cue

sqlite3_vfs* realVfs = nullptr;
long countdown = -1;  // writes and syncs left before the process dies; -1: never

// Runs before a write or sync is passed on, so the call it dies on never reaches the real file.
// _exit runs no destructors or exit handlers, which leaves SQLite no chance to roll back or close.
void Tick() {
    if (countdown < 0) return;
    // The comparison uses the value before the decrement: with 2 set, two calls pass (2 to 1, 1 to
    // 0) and the third exits with 77, the code the test reads as a kill.
    if (countdown-- == 0) _exit(77);
}

// SQLite allocates this block and sees only base, so base must stay the first member for the cast
// in Real to hold. real is a separate heap block, made in Open and freed in Close, or in Open
// itself when the real open fails.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int Close(sqlite3_file* f) {
    const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
    sqlite3_free(Real(f));
    return rc;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    Tick();
    return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
// Truncation, locking and shared memory pass through without a Tick, so a kill number counts
// xWrite and xSync calls alone.
int Truncate(sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
int Sync(sqlite3_file* f, int flags) {
    Tick();
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int Control(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return Real(f)->pMethods->xShmMap(Real(f), i, sz, ext, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

// Filled by position, so the order must match sqlite3_io_methods. Version 3 tells SQLite that the
// shared-memory and fetch entries may be called.
const sqlite3_io_methods kShimMethods = {3,         Close,      Read,       Write,      Truncate,   Sync,
                                         FileSize,  Lock,       Unlock,     CheckLock,  Control,    SectorSize,
                                         Device,    ShmMap,     ShmLock,    ShmBarrier, ShmUnmap,   Fetch,
                                         Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(f);
    // SQLite calls xClose after a failed open too if pMethods is set. Keeping it null until the
    // real file is open means the failure paths below must free real themselves, and it is freed
    // once.
    shim->base.pMethods = nullptr;
    shim->real = static_cast<sqlite3_file*>(sqlite3_malloc(realVfs->szOsFile));
    if (!shim->real) return SQLITE_NOMEM;
    // The real VFS gets its own pointer, not the shim's, because its xOpen may read its private
    // fields through it.
    const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(shim->real);
        return rc;
    }
    shim->base.pMethods = &kShimMethods;
    return SQLITE_OK;
}

// Static storage, because SQLite keeps the registered pointer instead of a copy.
sqlite3_vfs shimVfs;

// The guard matters: once the shim is the default, a second lookup would return the shim, and Open
// would call itself forever. The copied struct keeps the real delete, access and path functions;
// only opening is replaced. Registering with 1 makes it the default for connections that name no
// VFS.
void InstallShim() {
    if (realVfs) return;
    realVfs = sqlite3_vfs_find(nullptr);
    shimVfs = *realVfs;
    shimVfs.zName = "wriggle-kill-shim";
    // SQLite reserves this many bytes for each file handle, so the size copied from the real VFS
    // would not fit what Open stores there.
    shimVfs.szOsFile = int(sizeof(ShimFile));
    shimVfs.xOpen = Open;
    shimVfs.pNext = nullptr;
    sqlite3_vfs_register(&shimVfs, 1);
}

// ---------------------------------------------------------------- the win

// The keys one win writes.
const char* const kWinKeys[] = {"LOCK_1_RoridAdove", "LOCK_2_RoridAdove", "TotalUnlockedLevel_RoridAdove", "GEM",
                                "HINT_PROGRESS_VALUE"};

// Reopens the store in the parent, where countdown stays at -1, and takes a snapshot that can be
// compared with ==. A missing key becomes "absent", so all of kWinKeys are present and at() cannot
// throw for them.
std::map<std::string, std::string> WinState(const fs::path& dir) {
    engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
    std::map<std::string, std::string> out;
    const auto all = store.All();
    for (const char* key : kWinKeys) {
        auto it = all.find(key);
        if (it == all.end()) out[key] = "absent";
        else std::visit([&](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) out[key] = v;
            else out[key] = std::to_string(v);
        }, it->second);
    }
    // The extra entry keeps a store that was moved aside from comparing equal to a snapshot
    // without it.
    if (!store.MovedAside().empty()) out["damaged"] = "yes";
    return out;
}

std::string Show(const std::map<std::string, std::string>& m) {
    std::string s;
    for (const auto& [k, v] : m) s += k + "=" + v + " ";
    return s;
}

enum class Stop { BeforeTheWin, AtTheWin };

// In a child: level 1 played to its last move; then the countdown starts and
// the last move is played. Exits 42 when the win was stored with no kill,
// 43 when stopped before the win, 1 on a setup problem.
[[noreturn]] void PlayInChild(const fs::path& dir, Stop stop, long killAt) {
    {
        GameOptions o = testing_support::TestGameOptions();
        o.dataFolder = dir;
        Game game(o);
        auto& gc = *game.gameController;
        gc.SetUp(1, GameMode::RoridAdove);
        for (int i = 0; i < 600 && gc.IsSettingUp(); ++i) game.world.Step();
        auto* map = game.levelManager->selectedLevelMap;
        if (!map) _exit(1);
        for (int i = 0; i < 600 && game.controller->isMoving; ++i) game.world.Step();
        const auto& steps = static_cast<ZindleLevelMap*>(map)->hintData.allStep;
        if (steps.empty()) _exit(1);
        HeadlessPlayer player(game);
        // Plays all but the last step: with 5 steps, i runs from 0 to 3. Writing i + 1 < size also
        // avoids unsigned wraparound.
        for (size_t i = 0; i + 1 < steps.size(); ++i) player.Play(HeadlessPlayer::LetterOfDirection(steps[i].Direction));
        if (player.Result().outcome != "playing") _exit(1);
        if (stop == Stop::BeforeTheWin) _exit(43);
        // Set only now, so writes made during set-up and the earlier moves are not counted and
        // kill 0 falls on the first write after this point.
        countdown = killAt;
        player.Play(HeadlessPlayer::LetterOfDirection(steps.back().Direction));
        for (int i = 0; i < 600 && !gc.WinRecorded() && gc.loadedLevelCount > 0; ++i) game.world.Step();
        // Disarmed before the block ends, so writes made while Game is destroyed cannot turn a
        // finished run into a kill.
        countdown = -1;
        // Stored before the win sequence has run: the flow has not finished the level yet.
        if (!gc.WinRecorded() || gc.loadedLevelCount == 0) _exit(2);
    }
    _exit(42);
}

// Each run starts from an empty folder, so the runs differ only in stop and killAt. Returns the
// child's exit code, or -1 if a signal ended it, which matches none of the codes the test expects.
int RunChild(const fs::path& dir, Stop stop, long killAt) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Flushed before the fork so the child does not inherit buffered text and print it a second
    // time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) PlayInChild(dir, stop, killAt);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path Scratch() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("wriggle_win_kill_" + std::to_string(::getpid()));
}

}  // namespace

TEST(WinKill, AWinKilledAtEveryStoreWriteIsWholeOrNone) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    InstallShim();
    const fs::path dir = Scratch();

    // The "none" snapshot comes from a run stopped one move short, not from an empty store, so
    // values stored earlier in the level belong to it.
    ASSERT_EQ(RunChild(dir, Stop::BeforeTheWin, -1), 43);
    const auto none = WinState(dir);
    ASSERT_EQ(RunChild(dir, Stop::AtTheWin, -1), 42) << "the win is stored before the win sequence";
    const auto whole = WinState(dir);
    // If both snapshots were equal, every later comparison would pass without showing anything.
    ASSERT_NE(none, whole);
    EXPECT_EQ(whole.at("LOCK_1_RoridAdove"), "2");
    EXPECT_EQ(whole.at("LOCK_2_RoridAdove"), "1");
    EXPECT_EQ(whole.at("TotalUnlockedLevel_RoridAdove"), "2");
    EXPECT_NE(whole.at("GEM"), none.at("GEM"));
    EXPECT_NE(whole.at("HINT_PROGRESS_VALUE"), none.at("HINT_PROGRESS_VALUE")) << "the hint bar's step";

    int kills = 0, wholeAfter = 0, noneAfter = 0;
    // Moves the kill one call later each time. If the win made 10 writes and syncs, k = 0 to 9
    // would exit with 77 and k = 10 would return 42 and end the loop.
    for (long k = 0; k < 400; ++k) {
        const int status = RunChild(dir, Stop::AtTheWin, k);
        if (status == 42) break;  // every write of the win has been cut
        ASSERT_EQ(status, 77) << "kill at write " << k;
        ++kills;
        const auto after = WinState(dir);
        if (after == whole) ++wholeAfter;
        else if (after == none) ++noneAfter;
        else ADD_FAILURE() << "kill at write " << k << " left half a win: " << Show(after) << "\n  none:  "
                           << Show(none) << "\n  whole: " << Show(whole);
    }
    EXPECT_GT(kills, 0);
    EXPECT_GT(noneAfter, 0);
    std::printf("[ kills ] %d kills inside the win's writes: %d left none of it, %d the whole win\n", kills, noneAfter,
                wholeAfter);
    fs::remove_all(dir);
}
