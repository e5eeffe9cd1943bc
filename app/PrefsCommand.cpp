// wriggle prefs --data-dir DIR: every stored key with its type and value, as
// one JSON object, for support and tests. Reading never creates a store.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/Desktop.h"
#include "engine/SqlitePreferenceStore.h"

int RunPrefs(int argc, char** argv) {
    std::filesystem::path dataDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
            dataDir = argv[++i];
        } else {
            std::fprintf(stderr, "wriggle prefs: unknown argument '%s' (usage: wriggle prefs [--data-dir DIR])\n",
                         argv[i]);
            return 2;
        }
    }
    if (dataDir.empty()) dataDir = engine::DefaultDataFolder();
    if (dataDir.empty()) {
        std::fprintf(stderr, "wriggle prefs: no data folder (give --data-dir DIR)\n");
        return 2;
    }

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto file = engine::SqlitePreferenceStore::FileIn(dataDir);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        engine::SqlitePreferenceStore store(file);
        for (const auto& [key, value] : store.All()) {
            nlohmann::ordered_json entry;
            if (auto* i = std::get_if<int>(&value)) {
                entry["type"] = "int";
                entry["value"] = *i;
            } else if (auto* f = std::get_if<float>(&value)) {
                entry["type"] = "float";
                entry["value"] = *f;
            } else {
                entry["type"] = "text";
                entry["value"] = std::get<std::string>(value);
            }
            out[key] = std::move(entry);
        }
    }
    std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}
