#pragma once
// The browser build's platform pieces that SDL does not cover. Compiled only
// for the web (Emscripten); the page (web/shell.html) mounts the player's data
// folder on IndexedDB before the game starts.
namespace engine::web {

// After every committed write to a preference store, the data folder is
// copied to IndexedDB, so a reload or a closed tab keeps the progress.
// Call once, before the first store opens.
void PersistStoreWrites();

}  // namespace engine::web
