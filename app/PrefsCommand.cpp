// wriggle prefs --data-dir DIR: every stored key with its type and value, as
// one JSON object, for support and tests. Reading never creates, changes,
// moves or repairs anything in the data folder; a store that is damaged, not
// ours or cannot be read is named on standard error and the status is 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/Desktop.h"
#include "engine/SqlitePreferenceStore.h"

namespace {
std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
}  // namespace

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

    engine::SqlitePreferenceStore::Options options;
    options.readOnly = true;
    engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dataDir), options);
    // The keys come sorted from the store; each is written once, in order
    // (inserting into an ordered JSON object would look every key up again).
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : store.All()) {
        nlohmann::json entry;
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
        if (!first) out += ',';
        first = false;
        out += Dump(key);
        out += ':';
        // Members in the order type, value.
        out += "{\"type\":" + Dump(entry["type"]) + ",\"value\":" + Dump(entry["value"]) + "}";
    }
    out += "}";
    if (!store.FileProblem().empty()) {
        // What could be read is still shown; the status says the store needs care.
        if (!first) std::printf("%s\n", out.c_str());
        std::fprintf(stderr, "wriggle prefs: %s\n", store.FileProblem().c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
