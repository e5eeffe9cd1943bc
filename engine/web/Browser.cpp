#include "engine/web/Browser.h"

#include <emscripten.h>
#include <sqlite3.h>

namespace engine::web {
namespace {

// Asks the page to copy the data folder to IndexedDB once the current frame
// is over (the commit in hand is complete by then). Copies already asked for
// are folded into one; a copy asked for while one runs follows it.
EM_JS(void, RequestPersist, (), {
    if (Module.persistData) Module.persistData();
});

int OnCommit(void*) {
    RequestPersist();
    return 0;  // never veto the commit
}

int AttachCommitHook(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, OnCommit, nullptr);
    return SQLITE_OK;
}

}  // namespace

void PersistStoreWrites() {
    static bool done = false;
    if (done) return;
    done = true;
    // Every connection opened from now on gets the hook.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(AttachCommitHook));
}

}  // namespace engine::web
