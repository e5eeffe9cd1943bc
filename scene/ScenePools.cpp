/*
 * Turns the "pools" section of scene.json into a size and a growth flag for each kind of pool.
 * Both asset readers load the text and hand it to FromConfigText, which starts from Defaults() and
 * overwrites just the values that pass its checks. A fault therefore costs one value, one entry or
 * the whole section, and the caller still gets a full set of sizes.
 */
#include "scene/ScenePools.h"

#include <nlohmann/json.hpp>

#include "engine/DataFile.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace {
// Hard ceiling per pool, so a typo in the file cannot allocate millions of nodes.
constexpr int kMaxPoolCount = 4096;

// Indexed by PoolKind, so the order must match the enum. A kind added there without a key here
// still compiles and gets an empty key, because std::array fills missing elements.
constexpr std::array<std::string_view, size_t(PoolKind::Count)> kKeys = {
    "wallTiles", "lasers", "slideBarButtons", "slideBars", "rocks", "toxicWater", "spikes",
    "teleports", "doorButtons", "doors", "spiderNets", "bombs", "bombRemotes"};
}  // namespace

std::array<PoolSize, size_t(PoolKind::Count)> ScenePools::Defaults() {
    std::array<PoolSize, size_t(PoolKind::Count)> d{};
    for (auto& s : d) s = {4, true};
    d[size_t(PoolKind::WallTile)] = {64, true};
    // A pool that may not grow becomes a level limit: with 8 here LevelCapacity() reports 8
    // teleports, where a growing pool would report -1.
    d[size_t(PoolKind::Teleport)] = {8, false};
    d[size_t(PoolKind::Door)] = {8, false};
    d[size_t(PoolKind::DoorButton)] = {8, false};
    return d;
}

std::string_view ScenePools::KeyOf(PoolKind k) { return kKeys[size_t(k)]; }

ScenePools ScenePools::FromConfigText(const std::string& text) {
    ScenePools pools;
    std::string why;
    nlohmann::json root = engine::ParseDataJson(text, why);
    if (root.is_discarded() || !root.is_object()) {
        engine::LogError("SCENE POOLS: scene.json is not a JSON object" + (why.empty() ? "" : " (" + why + ")") +
                         ", using defaults");
        return pools;
    }
    auto it = root.find("pools");
    if (it == root.end() || !it->is_object()) {
        engine::LogError("SCENE POOLS: no \"pools\" section, using defaults");
        return pools;
    }
    for (size_t i = 0; i < size_t(PoolKind::Count); ++i) {
        std::string key(kKeys[i]);
        auto e = it->find(key);
        if (e == it->end()) {
            engine::LogError("SCENE POOLS: no entry " + key + ", using the default");
            continue;
        }
        if (!e->is_object()) {
            engine::LogError("SCENE POOLS: entry " + key + " is not an object, using the default");
            continue;
        }
        auto c = e->find("count");
        if (c != e->end()) {
            // The range is tested as long long, before narrowing to int. 5000, 0 and 8.0 are all
            // refused, and the default count stays.
            if (c->is_number_integer() && c->get<long long>() >= 1 && c->get<long long>() <= kMaxPoolCount)
                pools.sizes[i].count = int(c->get<long long>());
            else
                engine::LogError("SCENE POOLS: " + key + ".count must be a whole number from 1 to " +
                                 std::to_string(kMaxPoolCount));
        }
        // Read independently of count, so a bad count does not stop a valid flag from applying.
        auto g = e->find("grows");
        if (g != e->end()) {
            if (g->is_boolean()) pools.sizes[i].grows = g->get<bool>();
            else engine::LogError("SCENE POOLS: " + key + ".grows must be true or false");
        }
    }
    return pools;
}

ScenePools ScenePools::FromAssets() {
    engine::World* w = engine::World::Current();
    // A world that was given no assets folder (a tool, a test) reads the
    // game's own one, found as the program finds it.
    engine::Assets fallback(engine::Assets::FindRoot(nullptr));
    // The fallback is a local of the whole function, so this reference stays valid through the
    // load.
    const engine::Assets& assets = w && !w->GetAssets().Root().empty() ? w->GetAssets() : fallback;
    auto text = assets.LoadText("scene.json");
    if (!text) return ScenePools{};
    return FromConfigText(*text);
}

ScenePools ScenePools::FromAssetsFolder(const std::filesystem::path& root) {
    engine::Assets assets(root);
    auto text = assets.LoadText("scene.json");
    if (!text) return ScenePools{};
    return FromConfigText(*text);
}
