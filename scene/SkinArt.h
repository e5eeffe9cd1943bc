#pragma once
// The skin art the game ships (assets/skins.json, written by
// scripts/make_art.py): worm skins, block skins and backgrounds, in catalogue
// order; entry 0 of each is the default. The skin catalogue sells these.
#include <string>
#include <vector>

#include "scene/BlockMapData.h"

// A worm skin's pictures: eight crawl frames per piece, entry 0 at rest.
struct WormSkinData {
    std::string name;        // the head skeleton's skin
    std::string headSprite;  // the head's flat picture
    std::vector<std::string> listBodySprite1, listBodySprite2, listTailSprite1, listTailSprite2;
    std::vector<std::string> listCornerSprite1, listCornerSprite2, listCornerSprite3, listCornerSprite4;
};

struct BackgroundArt {
    std::string name;
    std::string BackgroundSprite;
};

struct SkinArt {
    std::vector<WormSkinData> wormSkins;
    std::vector<BlockMapData> blockSkins;
    std::vector<std::string> blockSkinNames;
    std::vector<BackgroundArt> backgrounds;

    // Reads the skins file's text; a missing or broken file (or entry) gives
    // what could be read, with one error-log line per fault.
    static SkinArt FromText(const std::string& text);
    // "skins.json" of the live world's assets, read once per assets folder.
    static const SkinArt& Shipped();

    // Entry i, or entry 0 for an index out of range; nullptr when there is none.
    const WormSkinData* Worm(int i) const;
    const BlockMapData* Block(int i) const;
    std::string Background(int i) const;
    // Every picture any skin names.
    std::vector<std::string> AllPictures() const;
};
