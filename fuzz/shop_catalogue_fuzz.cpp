// A shop catalogue from anywhere, read against the shipped art and assets,
// put into a running game's shop: every entry opened and worn, a random
// unlock drawn, a level set up with the looks it chose.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flow/GameController.h"
#include "fuzz/FuzzSupport.h"
#include "game/Game.h"
#include "shop/SkinManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static Game* game = [] {
        GameOptions options;
        options.assets = fuzz::AssetsRoot();
        return new Game(options);
    }();
    static const std::string art = game->world.GetAssets().LoadText("skins.json").value_or("");
    auto& assets = game->world.GetAssets();
    SkinManager& shop = *game->skins;
    shop.SetCatalogue(SkinCatalogue::Read(std::string(reinterpret_cast<const char*>(data), size), art,
                                          [&](const std::string& p) {
                                              std::string why;
                                              return assets.CheckName(p, why) && assets.Exists(p);
                                          }));
    for (int type : {SkinManager::kSkins, SkinManager::kBackgrounds, SkinManager::kBlocks})
        for (int i = 0; i < shop.CountOf(type) && i < 64; ++i) (void)shop.GetData(type, i);
    for (int id = 0; id < shop.TotalSkinCount() && id < 16; ++id) { shop.OpenSkin(id); shop.SelectSkin(id); }
    for (int id = 0; id < shop.TotalBackgroundCount() && id < 16; ++id) { shop.OpenBackground(id); shop.SelectBackground(id); }
    for (int id = 0; id < shop.TotalBlockCount() && id < 16; ++id) { shop.OpenBlock(id); shop.SelectBlock(id); }
    (void)shop.GetRandomSkin();
    shop.CheckSkin();
    game->gameController->SetUp(1, GameMode::RoridAdove);
    game->world.StepFrames(20);
    return 0;
}
