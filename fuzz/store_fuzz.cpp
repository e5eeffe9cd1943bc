// A store file from anywhere (damaged, foreign, hostile): opened as the game
// opens it, read, written, listed; then opened for reading only, as
// `wriggle prefs` does.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/SqlitePreferenceStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static const auto dir = fuzz::ScratchFolder("store");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = engine::SqlitePreferenceStore::FileIn(dir);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        engine::SqlitePreferenceStore::Options options;
        options.readOnly = true;
        engine::SqlitePreferenceStore reader(file, options);
        reader.All();
        reader.GetInt("GEM", 0);
    }
    {
        engine::SqlitePreferenceStore store(file);
        store.GetInt("GEM", 0);
        store.GetFloat("IQ", 85);
        store.GetString("PlayerName", "You");
        store.HasKey("FirstLogin");
        store.SetInt("GEM", 42);
        store.SetString("LOCK_2_RoridAdove", "x");
        store.All();
        store.DeleteKey("LOCK_2_RoridAdove");
    }
    return 0;
}
