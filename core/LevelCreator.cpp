/*
 * A tile map's first layer becomes a flat grid of cell codes through the Values table, and child
 * objects get numbered level names.
 */
#include "core/LevelCreator.h"

std::vector<char16_t> LevelCreator::ConvertData(const LevelModel& levelData, int* badIndex) {
    const size_t cells = size_t(std::max(0, levelData.width)) * size_t(std::max(0, levelData.height));
    std::vector<char16_t> out(cells, ZindleData::VAL_FREE);
    if (badIndex) *badIndex = -1;
    if (levelData.layers.empty()) return out;
    const auto& data = levelData.layers.front().data;
    // More entries than cells would overflow the grid: they are left out.
    for (size_t i = 0; i < data.size() && i < cells; ++i) {
        // The top four bits are dropped before the lookup: 0x80000005 becomes 5, which Values
        // turns into '9'.
        const uint32_t t = data[i] & 0x0fffffffu;
        if (t < Values.size()) {
            out[i] = Values[t];
        } else if (badIndex && *badIndex < 0) {
            *badIndex = int(i);
        }
    }
    return out;
}

void LevelCreator::Rename() {
    for (size_t i = 0; i < node().ChildCount(); ++i) {
        node().Child(i)->name = "Level " + std::to_string(startLevelName);
        ++startLevelName;
    }
}
