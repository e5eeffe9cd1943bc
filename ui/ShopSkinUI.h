#pragma once
// The skin shop: three catalogues (worm skins, backgrounds, block skins) in
// pages of twelve tiles. Owned items are previewed and selected; advertisement
// items unlock after their count of advertisements; coin items are won by a
// random unlock whose price rises by 200 each time, per category.
//
// A random unlock is decided and stored (coins taken, item unlocked, price
// raised, in one store batch) the moment the button is pressed; the roulette
// only shows the prize, and selects it when it stops.
#include <array>
#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/Routine.h"
#include "ui/Panel.h"

class IShopData;
class AnimSkeletonUI;
class ShopSkinUI;

class ShopSkinItem : public engine::ComponentT<ShopSkinItem> {
public:
    static constexpr const char* slash = "/";
    static constexpr const char* TEXT_SKIN = "SKIN";
    static constexpr const char* TEXT_BACKGROUND = "BG";
    static constexpr const char* TEXT_BLOCK = "BLOCK";

    const IShopData* skinData = nullptr;  // null: an empty tile
    int category = 1;
    engine::Image* baseImg = nullptr;
    engine::Image* iconImg = nullptr;
    engine::Node* iconImgTrans = nullptr;
    engine::Node* selectedObj = nullptr;
    engine::Node* lockedObj = nullptr;
    engine::Node* adIconObj = nullptr;
    engine::Label* adRequireText = nullptr;
    engine::Button* thisButton = nullptr;
    bool isLock = false;
    bool isSelected = false;
    engine::Vec2 IconPosition_Skin{0, 14};
    engine::Vec2 IconPosition_Other{0, 0};

    void SetSkinData(const IShopData* data, int type);
    void UpdateData();
    void CheckCurrentSkin();
    void ShowSkin();
    bool IsUnlocked() const;
    int GetAdViewed() const;
    int ViewedAd();
    void Selected();
    void OnClick();
    void Ads_Reward();
    // Unlocks (by category), selects, and refreshes the shop.
    void Open();
    // The prize of a random unlock: the store already holds it; select and show it.
    void Reveal();
    void OnPress() {}
    std::string AdPrefix() const;
};

class SkinPage : public engine::ComponentT<SkinPage> {
public:
    std::vector<ShopSkinItem*> listSkinItem;
    int totalSkinCount = -1;
    int startId = -1;
    std::vector<int> listLock;
    ShopSkinUI* shop = nullptr;

    void Setup(int startId);
    void UpdateSkinData(ShopSkinItem& item, int id);
    void UpdateStatus();
    bool CanRandom();
    void DoRandom();
    engine::Routine DoRandomUnlock(std::vector<int> listIdLock, float duration, int finalPick);
    void CheckIncreasePriceRandom();
    // The six slides: centre, outside, centre to left, right to centre, centre to right, left to centre.
    void Trigger(const std::string& name);
    void SetCenter() { Trigger("C"); }
    void SetOutside() { Trigger("O"); }
    void CenterToLeft() { Trigger("CL"); }
    void RightToCenter() { Trigger("RC"); }
    void CenterToRight() { Trigger("CR"); }
    void LeftToCenter() { Trigger("LC"); }

    static constexpr float kSlideTime = 0.25f;
    static constexpr float kSlideDistance = 1200;  // reference px
};

class ShopSkin_ButtonItemSelect : public engine::ComponentT<ShopSkin_ButtonItemSelect> {
public:
    engine::Image* buttonImage = nullptr;
    int id = 1;
    std::string onSprite, offSprite;
    void OnClick();
    void Selected();
    void Released();
};

class ShopSkinUI : public engine::ComponentT<ShopSkinUI, Panel> {
public:
    static ShopSkinUI* Instance;
    ~ShopSkinUI() override;

    engine::Node* randomTrans = nullptr;
    engine::Node* btnAdsTrans = nullptr;
    std::vector<ShopSkinItem*> listShopSkinItem;
    engine::Label* adCoinRewardLabel = nullptr;
    engine::Button* btn_Random = nullptr;
    engine::Label* randomPriceLabel = nullptr;
    int currentPage = 0;
    int totalPage = 1;
    int currentPageIndex = 0;
    std::string currentPageSprite, otherPageSprite;
    std::vector<engine::Image*> listPageIcon;
    std::array<SkinPage*, 2> skinPages{};
    bool isClicked = false;
    AnimSkeletonUI* animPreview = nullptr;
    engine::Image* panelImage = nullptr;
    engine::Image* backgroundImage = nullptr;
    engine::Image* blockPreviewImage = nullptr;
    std::array<std::string, 3> panelSprites;
    engine::Node* BackgroundImageObject = nullptr;
    int currentType = 1;
    bool isRandomSkin = false;
    ShopSkin_ButtonItemSelect* currentSelector = nullptr;
    std::array<ShopSkin_ButtonItemSelect*, 3> tabs{};
    // The worm preview's pictures: head, two body pieces, tail.
    engine::Image* previewHead = nullptr;
    std::array<engine::Image*, 3> previewBody{};
    engine::Label* previewName = nullptr;
    std::vector<engine::Image*> previewBlocks, previewTops;

    void PostInit() override;
    void Active() override;
    void Deactive() override;
    void Close() override;
    void OnBack() override { Button_Back(); }
    void OnApplicationPause(bool) override { isClicked = false; }
    void OnApplicationFocus(bool) override { isClicked = false; }

    void SetUp();
    void ReLoadUI();
    void SetupOpen();
    void CheckTotalPage();
    void NextPage();
    void PreviousPage();
    void UpdatePageIcon();
    void OnItemSelectorClicked(ShopSkin_ButtonItemSelect* selector);
    void ShowPreview(const std::string& skinName);
    void ShowPreviewBackground(int id);
    void ShowPreviewBlock(int id);
    int GetPriceRandom() const;
    static int GetPriceRandom(int type);
    static const char* PriceKey(int type);
    void OnClickBtnRandom();
    void UnLockRandom();
    void LockForRandomSkin();
    void RandomSkinCompleted();
    void OnClickBtnAds();
    void AdRewarded();
    void RewardAction();
    void OnClickBtnHome();
    void Button_Back();
    void HideSkin3D() {}

    SkinPage* CentrePage() const { return skinPages[size_t(currentPageIndex)]; }
    static constexpr int kPageSize = 12;

    static void Build(engine::Node& manager);
};
