#pragma once
// The three looks a player owns and wears: worm skins, backgrounds, block
// skins. Ownership and selections live in the store; every change is
// announced so the worm and the level scene redraw at once.
//
// The catalogue is data (assets/shop_catalogue.json) naming entries of the
// art file (skins.json). Ids are positions: the shop pages by position and
// the store keys go by id, so a catalogue where the two disagree is refused
// and the game keeps only its default entry.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "flow/PrefInfo.h"
#include "gameplay/Zindle_Worm.h"
#include "scene/BlockMapData.h"

class IShopData {
public:
    virtual ~IShopData() = default;
    virtual std::string GetName() const = 0;
    virtual int GetID() const = 0;
    virtual int GetAdRequired() const = 0;
    virtual std::string GetIcon() const = 0;
};

// A worm skin.
struct SkinData : IShopData {
    int id = 0;
    std::string skinName;
    std::string title;  // what the shop calls it
    int adRequire = 0;
    std::string skinSprite;
    WormSkinData art;  // head and segment pieces
    std::string GetName() const override { return skinName; }
    int GetID() const override { return id; }
    int GetAdRequired() const override { return adRequire; }
    std::string GetIcon() const override { return skinSprite; }
};

// A block skin: the catalogue entry around the wall pictures.
struct BlockShopData : IShopData {
    int id = 0;
    std::string title;
    int adRequired = 0;
    std::string shopIcon;
    std::string previewShop;
    BlockMapData art;
    std::string GetName() const override { return {}; }
    int GetID() const override { return id; }
    int GetAdRequired() const override { return adRequired; }
    std::string GetIcon() const override { return shopIcon; }
};

struct BackgroundDataSO : IShopData {
    int id = 0;
    std::string title;
    std::string BackgroundSprite;
    int adRequired = 0;
    std::string shopIcon;
    std::string GetName() const override { return {}; }
    int GetID() const override { return id; }
    int GetAdRequired() const override { return adRequired; }
    std::string GetIcon() const override { return shopIcon; }
};

struct Skin {
    int id = 0;
};

struct SkinArt;

// The catalogue as read from its files.
struct SkinCatalogue {
    std::vector<SkinData> skins;
    std::vector<BackgroundDataSO> backgrounds;
    std::vector<BlockShopData> blocks;

    // `exists` tells whether a picture is in the assets. Every fault is one
    // error line naming the file and the entry; a faulty list keeps its entry
    // 0 alone (or an empty default when entry 0 itself is faulty).
    static SkinCatalogue Read(const std::string& catalogueText, const std::string& artText,
                              const std::function<bool(const std::string&)>& exists,
                              const std::string& fileName = "shop_catalogue.json");
    static SkinCatalogue Read(const std::string& catalogueText, const SkinArt& art,
                              const std::function<bool(const std::string&)>& exists,
                              const std::string& fileName = "shop_catalogue.json");
};

class SkinManager : public engine::ComponentT<SkinManager> {
public:
    static SkinManager* Instance;
    static int currentSkinID, currentBlockID, currentBackgroundID;

    using OnSkinChanged = PrefNotification::Listener;
    static PrefNotification onSkinChanged, onNewSkinOpenned, onBackgroundChanged, onBlockChanged;

    // Category codes shared with the shop.
    static constexpr int kSkins = 1, kBackgrounds = 2, kBlocks = 3;

    std::vector<SkinData> listSkinDataSO;
    std::vector<BlockShopData> listBlockDataSO;
    std::vector<BackgroundDataSO> listBackgroundSO;

    void Awake() override;
    void Start() override { CheckSkin(); }
    ~SkinManager() override;

    // Replaces the catalogue (tests, or the assets once they are known).
    void SetCatalogue(SkinCatalogue catalogue);
    // Reads assets/shop_catalogue.json and assets/skins.json of the live world.
    void LoadShipped();
    // Reads and parses <assets>/skins.json on a thread of its own (a start
    // does it while the window opens: 3 ms of JSON); LoadShipped takes what
    // it made when it read the same text.
    static void ReadShippedArtAhead(const std::filesystem::path& assets);

    int TotalSkinCount() const { return int(listSkinDataSO.size()); }
    int TotalBackgroundCount() const { return int(listBackgroundSO.size()); }
    int TotalBlockCount() const { return int(listBlockDataSO.size()); }
    int CountOf(int type) const;
    const std::vector<SkinData>& listSkinData_Public() const { return listSkinDataSO; }

    bool IsSkinUnLocked(int id) const;
    bool IsBackgroundOpened(int id) const;
    bool IsBlockOpened(int id) const;
    bool IsOpened(int id, int type) const;

    void OpenSkin(int id);
    void OpenBackground(int id);
    void OpenBlock(int id);
    void SelectSkin(int id);
    void SelectBackground(int id);
    void SelectBlock(int id);

    const SkinData* GetSkinData(int index, bool isID = false) const;
    const BackgroundDataSO* GetBackgroundData(int id, bool isID) const;
    const BlockShopData* GetBlockData(int id, bool isID) const;
    // The entry at list position `index` of a category, or nothing.
    const IShopData* GetData(int type, int index) const;
    const BackgroundDataSO* GetCurrentBackground() const;
    const BlockShopData* GetCurrentBlock() const;
    std::vector<int> GetListIdSkinLock(int type) const;
    void CheckSkin();

    const SkinData* GetSelectedSkinData() const { return GetSkinData(currentSkinID); }
    bool CanBuyWithGold(int id, int type) const;
    int GetTotalSkinUnlockedCount() const;
    int GetRandomSkin() const;
    void LogSkinReceived() const;

    // Store keys of a category: the state, selection and watched-ad prefixes.
    static std::string StateKey(int type, int id);
    static const char* SelectedKey(int type);
};
