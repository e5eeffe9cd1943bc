#pragma once
// Pool sizes of the level scene, read from the "pools" section of the scene's
// configuration file. Each pool starts with `count` objects; a pool that may
// not grow holds at most that many, so levels needing more are refused when
// they are read (see LevelCapacity).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/LevelLimits.h"

enum class PoolKind {
    WallTile, Laser, SlideBarButton, SlideBar, Rock, ToxicWater, Spike, Teleport,
    DoorButton, Door, SpiderNet, Bomb, BombRemote, Count
};

struct PoolSize {
    int count = 1;
    bool grows = true;
};

struct ScenePools {
    std::array<PoolSize, size_t(PoolKind::Count)> sizes = Defaults();

    PoolSize& operator[](PoolKind k) { return sizes[size_t(k)]; }
    const PoolSize& operator[](PoolKind k) const { return sizes[size_t(k)]; }
    // How many objects of a kind one level may use; nullopt when the pool grows.
    std::optional<int> Capacity(PoolKind k) const {
        const auto& s = (*this)[k];
        return s.grows ? std::nullopt : std::optional<int>(s.count);
    }

    // What one level may use of the pools that do not grow, for the level reader.
    LevelCapacities LevelCapacity() const {
        LevelCapacities c;
        c.teleports = Capacity(PoolKind::Teleport).value_or(-1);
        c.doors = Capacity(PoolKind::Door).value_or(-1);
        c.doorButtons = Capacity(PoolKind::DoorButton).value_or(-1);
        return c;
    }

    static std::array<PoolSize, size_t(PoolKind::Count)> Defaults();
    // The key of a kind in the configuration file ("teleports", "doors", ...).
    static std::string_view KeyOf(PoolKind k);

    // Reads the "pools" object of a scene configuration text. Missing or bad
    // entries keep their defaults and write one error-log line each; the
    // result is always usable.
    static ScenePools FromConfigText(const std::string& text);
    // The scene configuration asset "scene.json" of the live world's assets.
    static ScenePools FromAssets();
    // The scene configuration of an assets folder, before any world exists.
    static ScenePools FromAssetsFolder(const std::filesystem::path& root);
};
