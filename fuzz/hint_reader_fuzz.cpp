// A recorded hint from anywhere, as the "hintData" of a small level: read by
// the level reader, then shown and played through the hint booster.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/LevelFile.h"
#include "fuzz/FuzzSupport.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static Game* game = [] {
        GameOptions options;
        options.assets = fuzz::AssetsRoot();
        return new Game(options);
    }();
    const std::string text = R"({"mapData": {"SizeX": 7, "SizeY": 5, "Data": ["1111111", "1000001", "10000X1", "1390201", "1111111"]},
 "hintData": )" + std::string(reinterpret_cast<const char*>(data), size) + "}";
    LevelFile level;
    std::string error;
    if (!ParseLevel(text, "hint.json", level, error)) return 0;
    HeadlessPlayer player(*game);
    player.Open(level);
    player.PlayHint();
    (void)player.Result();
    return 0;
}
