/*
 * Shows worms, backgrounds and blocks as pages of tiles, with a preview of what is chosen, and
 * unlocks new ones by advertisements or by a paid random draw. Two SkinPage objects take turns:
 * the one off screen is filled, then both slide. Selection and ownership live in SkinManager and
 * the prices and advertisement counts in PrefInfo; tiles keep a copy of their state, so changes
 * end in ReLoadUI. The random draw stores its result first and plays the roulette afterwards, with
 * isRandomSkin holding back paging, tabs and leaving until RandomSkinCompleted. Another flag,
 * isClicked, guards the coin advertisement and the home button.
 */
#include "ui/ShopSkinUI.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/Controller.h"
#include "flow/PrefInfo.h"
#include "fx/AnimSkeleton.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "shop/SkinManager.h"
#include "ui/CoinAddEffectUI.h"
#include "ui/HomeUI.h"
#include "ui/LabelCoin.h"
#include "ui/Layout.h"
#include "ui/MessageUI.h"
#include "ui/ShopCoinUI.h"
#include "ui/SwiftController.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

ShopSkinUI* ShopSkinUI::Instance = nullptr;

namespace {
void Sfx(SFX s, float volume = 1) {
    if (auto* m = SoundManager::Instance) m->PlaySFX(s, volume);
}
void Click() {
    if (auto* m = SoundManager::Instance) m->ClickSFX();
}
void LogEvent(const std::string& e) {
    if (auto* a = AnalyticsManager::Instance) a->LogEvent(e);
}
SkinManager* Skins() { return SkinManager::Instance; }
// Any type other than skins and backgrounds counts as blocks; Select and Unlock below branch in
// the same way, so a new category needs all three changed.
int SelectedId(int type) {
    return type == SkinManager::kSkins ? SkinManager::currentSkinID
           : type == SkinManager::kBackgrounds ? SkinManager::currentBackgroundID
                                              : SkinManager::currentBlockID;
}
void Select(int type, int id) {
    auto* m = Skins();
    if (!m) return;
    if (type == SkinManager::kSkins) m->SelectSkin(id);
    else if (type == SkinManager::kBackgrounds) m->SelectBackground(id);
    else m->SelectBlock(id);
}
// Records ownership without choosing the item. Callers that want it worn as well call Select
// afterwards.
void Unlock(int type, int id) {
    auto* m = Skins();
    if (!m) return;
    if (type == SkinManager::kSkins) m->OpenSkin(id);
    else if (type == SkinManager::kBackgrounds) m->OpenBackground(id);
    else m->OpenBlock(id);
}
}  // namespace

// ---------------------------------------------------------------- a tile

std::string ShopSkinItem::AdPrefix() const {
    // The prefix and the item's id together form the key of its advertisement count, so items with
    // equal ids in different categories count apart as long as the prefixes differ.
    return category == SkinManager::kSkins ? TEXT_SKIN : category == SkinManager::kBackgrounds ? TEXT_BACKGROUND : TEXT_BLOCK;
}

// Binds the tile to an item, or empties it with null. An emptied tile keeps its old pictures,
// which is why SkinPage::Setup also hides it. Data and category are both set before UpdateData,
// which reads them to find the item's state.
void ShopSkinItem::SetSkinData(const IShopData* data, int type) {
    if (!iconImgTrans && iconImg) iconImgTrans = iconImg->nodePtr();
    skinData = data;
    category = type;
    if (!data) return;
    if (iconImg) iconImg->sprite = data->GetIcon();
    UpdateData();
    if (iconImgTrans) {
        engine::Vec2 at = type == SkinManager::kSkins ? IconPosition_Skin : IconPosition_Other;
        iconImgTrans->SetLocalPosition({at.x, at.y, 0});
    }
}

bool ShopSkinItem::IsUnlocked() const {
    // An empty tile, or one without a SkinManager, counts as locked.
    return skinData && Skins() && Skins()->IsOpened(skinData->GetID(), category);
}
int ShopSkinItem::GetAdViewed() const { return skinData ? PrefInfo::GetViewedAd(AdPrefix() + std::to_string(skinData->GetID())) : 0; }
int ShopSkinItem::ViewedAd() { return skinData ? PrefInfo::ViewAd(AdPrefix() + std::to_string(skinData->GetID())) : 0; }

// Puts the tile in one of three states. An owned item shows its icon and can be chosen; a locked
// one with an advertisement count of at least 1 shows its icon and progress and can be pressed;
// any other locked item hides its icon behind the lock and cannot be pressed, leaving the random
// draw as its way out.
void ShopSkinItem::UpdateData() {
    if (!skinData) return;
    const bool unlocked = IsUnlocked();
    const int ads = skinData->GetAdRequired();
    if (unlocked) {
        if (iconImg) iconImg->node().SetActive(true);
        if (lockedObj) lockedObj->SetActive(false);
        if (adIconObj) adIconObj->SetActive(false);
        if (thisButton) thisButton->interactable = true;
        isLock = false;
        // Sets the ring on or off by comparing ids, where the two locked states simply switch it
        // off.
        CheckCurrentSkin();
    } else if (ads >= 1) {
        if (iconImg) iconImg->node().SetActive(true);
        if (lockedObj) lockedObj->SetActive(false);
        if (adIconObj) adIconObj->SetActive(true);
        if (adRequireText) adRequireText->text = std::to_string(GetAdViewed()) + slash + std::to_string(ads);
        if (thisButton) thisButton->interactable = true;
        if (selectedObj) selectedObj->SetActive(false);
        isSelected = false;
        isLock = true;
    } else {
        if (iconImg) iconImg->node().SetActive(false);
        if (lockedObj) lockedObj->SetActive(true);
        if (adIconObj) adIconObj->SetActive(false);
        if (thisButton) thisButton->interactable = false;
        if (selectedObj) selectedObj->SetActive(false);
        isSelected = false;
        isLock = true;
    }
}

void ShopSkinItem::CheckCurrentSkin() {
    isSelected = skinData && skinData->GetID() == SelectedId(category);
    if (selectedObj) selectedObj->SetActive(isSelected);
    // The chosen tile also renews the preview, so a refresh replaces a locked item the player was
    // merely looking at, provided the chosen tile is on a loaded page.
    if (isSelected) ShowSkin();
}

void ShopSkinItem::Selected() {
    isSelected = true;
    if (selectedObj) selectedObj->SetActive(true);
}

void ShopSkinItem::ShowSkin() {
    auto* shop = ShopSkinUI::Instance;
    if (!shop || !skinData) return;
    // Skins are looked up by name, the other two categories by id.
    if (category == SkinManager::kSkins) shop->ShowPreview(skinData->GetName());
    else if (category == SkinManager::kBackgrounds) shop->ShowPreviewBackground(skinData->GetID());
    else shop->ShowPreviewBlock(skinData->GetID());
}

// Previews the item whether or not it is owned, then acts on its state: an owned item is chosen, a
// locked one with an advertisement count starts an advertisement. Owned tiles stay selectable
// during the roulette, because the isRandomSkin test comes after that branch.
void ShopSkinItem::OnClick() {
    if (!skinData) return;
    ShowSkin();
    Sfx(SFX::clickSFX);
    auto* shop = ShopSkinUI::Instance;
    if (IsUnlocked()) {
        Select(category, skinData->GetID());
        if (shop) shop->ReLoadUI();
        return;
    }
    if (shop && shop->isRandomSkin) return;
    // Items without an advertisement count are won through the random button.
    if (skinData->GetAdRequired() <= 0) return;
    auto* master = MasterControl::Instance;
    if (!master) return;
    // Remembers what was asked for, because paging or a tab change can rebind this tile while the
    // advertisement runs.
    const IShopData* asked = skinData;
    const int type = category;
    master->ShowRewardedAd(
        [this, asked, type](bool rewarded) {
            // The tile may show another item by the time the advertisement ends.
            if (!rewarded || skinData != asked || category != type) return;
            LogEvent("ADS_REWARDED");
            LogEvent("ADS_SKIN_BUY");
            Ads_Reward();
        },
        "skin_unlock");
}

// Counts one finished advertisement and opens the item when the count reaches the requirement.
// With 2 required, a count of 1 only rewrites the progress text and a count of 2 calls Open.
void ShopSkinItem::Ads_Reward() {
    if (!skinData) return;
    LogEvent("SKIN_ADS_" + std::to_string(skinData->GetID()));
    const int watched = ViewedAd();
    if (watched >= skinData->GetAdRequired()) {
        Open();
        return;
    }
    if (adRequireText) adRequireText->text = std::to_string(GetAdViewed()) + slash + std::to_string(skinData->GetAdRequired());
}

// Unlocks before selecting, so the item is already owned when it becomes the current one. The
// reload then redraws the tiles, including the one that loses its ring.
void ShopSkinItem::Open() {
    if (!skinData) return;
    Sfx(SFX::unlockSkin);
    Unlock(category, skinData->GetID());
    Select(category, skinData->GetID());
    if (auto* shop = ShopSkinUI::Instance) shop->ReLoadUI();
}

// The end of a random draw. Unlike Open it does not unlock, since DoRandom has already stored
// that.
void ShopSkinItem::Reveal() {
    if (!skinData) return;
    Sfx(SFX::unlockSkin);
    Select(category, skinData->GetID());
    ShowSkin();
    if (auto* shop = ShopSkinUI::Instance) shop->ReLoadUI();
}

// ---------------------------------------------------------------- a page

void SkinPage::Setup(int start) {
    // Fills the page with the items from start onward. If the category has 15 items and start is
    // 12, tiles 0 to 2 get items 12 to 14 and the rest are emptied and hidden.
    startId = start;
    auto* m = Skins();
    const int type = shop ? shop->currentType : 1;
    totalSkinCount = m ? m->CountOf(type) : 0;
    for (size_t i = 0; i < listSkinItem.size(); ++i) {
        ShopSkinItem* tile = listSkinItem[i];
        const int at = startId + int(i);
        if (at < totalSkinCount) {
            tile->node().SetActive(true);
            UpdateSkinData(*tile, at);
        } else {
            // The data is cleared as well as the node hidden, so ReLoadUI and CanRandom pass over
            // the tile instead of using an item from an earlier page.
            tile->SetSkinData(nullptr, type);
            tile->node().SetActive(false);
        }
    }
}

// The list position is passed as the id. SetupOpen likewise turns the selected id into a page by
// division, so both rely on ids that match the list order.
void SkinPage::UpdateSkinData(ShopSkinItem& item, int id) {
    auto* m = Skins();
    const int type = shop ? shop->currentType : 1;
    item.SetSkinData(m ? m->GetData(type, id) : nullptr, type);
}

void SkinPage::UpdateStatus() {
    for (size_t i = 0; i < listSkinItem.size(); ++i)
        if (startId + int(i) < totalSkinCount) listSkinItem[i]->UpdateData();
}

// Collects the tiles that a draw may hit: visible, locked and without an advertisement count. The
// list holds tile positions on this page, not item ids, and DoRandom draws from it, so this must
// run just before a draw on the same page.
bool SkinPage::CanRandom() {
    listLock.clear();
    for (size_t i = 0; i < listSkinItem.size(); ++i) {
        ShopSkinItem* t = listSkinItem[i];
        if (t->skinData && t->node().ActiveSelf() && !t->IsUnlocked() && t->skinData->GetAdRequired() <= 0)
            listLock.push_back(int(i));
    }
    return !listLock.empty();
}

void SkinPage::CheckIncreasePriceRandom() {
    const int type = shop ? shop->currentType : 0;
    // Other types have no price of their own; PriceKey would send them to the key of type 1 and
    // raise the wrong price.
    if (type < 1 || type > 3) return;
    // Each category climbs on its own by 200 a draw: after a draw at 200 the next one costs 400,
    // then 600.
    PrefInfo::Store().SetInt(ShopSkinUI::PriceKey(type), ShopSkinUI::GetPriceRandom(type) + 200);
}

// The prize is chosen and stored here, before any roulette: closing the game
// during the show can lose neither the coins nor the item.
void SkinPage::DoRandom() {
    const int n = int(listLock.size());
    // UnLockRandom has already locked the shop and relies on a non-empty list from CanRandom.
    // Leaving here would skip RandomSkinCompleted, which lifts that lock.
    if (n == 0 || !shop) return;
    auto* w = engine::World::Current();
    const int pick = n == 1 ? 0 : (w ? w->Rand().Range(0, n) : 0);
    // Two steps of lookup: pick is a place in listLock, and the number found there is the tile's
    // place on the page.
    ShopSkinItem* prize = listSkinItem[size_t(listLock[size_t(pick)])];
    // Read before the block below, which raises the stored price for the next draw.
    const int price = shop->GetPriceRandom();
    {
        // The batch covers the three changes that belong together: coins taken, item unlocked,
        // price raised. Its scope closes before anything is shown.
        engine::PreferenceBatch batch(PrefInfo::Store());
        CoinManage::AddGem(-price);
        Unlock(shop->currentType, prize->skinData->GetID());
        CheckIncreasePriceRandom();
    }
    // With a single candidate there is nothing to spin for, so the prize is shown at once and the
    // shop released within this call.
    if (n == 1) {
        prize->Reveal();
        shop->RandomSkinCompleted();
        return;
    }
    // More candidates spin longer: 4 of them give 4 * 0.35 + 1.5 = 2.9 seconds.
    StartCoroutine(DoRandomUnlock(listLock, float(n) * 0.35f + 1.5f, pick));
}

// Moves the marker over the candidate tiles with growing pauses, then settles on the prize already
// chosen. The list is taken by value because the coroutine outlives the call that started it, and
// listLock is refilled by the next CanRandom.
engine::Routine SkinPage::DoRandomUnlock(std::vector<int> listIdLock, float duration, int finalPick) {
    engine::Node* marker = shop ? shop->randomTrans : nullptr;
    auto* w = engine::World::Current();
    auto moveTo = [&](int slot) {
        if (marker) marker->SetWorldPosition(listSkinItem[size_t(listIdLock[size_t(slot)])]->node().WorldPosition());
    };
    if (marker) marker->SetActive(true);
    float t = 0, step = 0.1f;
    int pick = 0, previous = -1;
    const int range = int(listIdLock.size());
    // The pause starts at 0.1 and grows by one frame's time per hop, so the marker slows down. At
    // a steady 60 frames a second and a duration of 2.9, t is 2.6 after 13 hops and about 2.92
    // after 14, which ends the loop.
    while (t <= duration) {
        t += step;
        pick = w ? w->Rand().Range(0, range) : 0;
        // A repeat moves on to the next candidate, so the marker visibly jumps on every hop. This
        // needs at least two candidates, which DoRandom ensures.
        if (pick == previous) pick = (pick + 1) % range;
        previous = pick;
        step += w ? w->DeltaTime() : 1.f / 60;
        moveTo(pick);
        // The ticks fade as time runs out, but not below 0.4; on the last hop t may already exceed
        // the duration and make the quotient negative.
        Sfx(SFX::tack, std::max(0.4f, (duration - t) / duration));
        co_await engine::WaitForSeconds(step);
    }
    // The hops were for show and may have ended anywhere, so the marker is now put on the real
    // prize and held there for a quarter of a second.
    moveTo(finalPick);
    co_await engine::WaitForSeconds(0.25);
    if (marker) marker->SetActive(false);
    // The tile still holds the drawn item, because paging and tabs are held back while
    // isRandomSkin is set.
    listSkinItem[size_t(listIdLock[size_t(finalPick)])]->Reveal();
    if (shop) shop->RandomSkinCompleted();
}

// Places or slides the page by a short name: C sits in the centre, O is parked out of sight, and
// CL, CR, RC and LC slide between the centre and the left or right. An unknown name stops a
// running slide and does nothing else.
void SkinPage::Trigger(const std::string& name) {
    // Slides are tagged with this node as their target, so fast paging ends the old one here
    // instead of letting two tweens pull the page in different directions.
    engine::tween::Kill(&node());
    auto slide = [&](float from, float to) {
        // Needed for a page coming in, which may have been switched off by O. A page sliding out
        // stays active beside the view.
        node().SetActive(true);
        node().SetLocalPosition({from, 0, 0});
        engine::tween::MoveLocal(node(), {to, 0, 0}, kSlideTime).SetEase(engine::Ease::OutCubic).SetTarget(&node());
    };
    if (name == "C") {
        node().SetActive(true);
        node().SetLocalPosition({0, 0, 0});
    } else if (name == "O") {
        node().SetLocalPosition({kSlideDistance * 2, 0, 0});
        node().SetActive(false);
    } else if (name == "CL") slide(0, -kSlideDistance);
    else if (name == "RC") slide(kSlideDistance, 0);
    else if (name == "CR") slide(0, kSlideDistance);
    else if (name == "LC") slide(-kSlideDistance, 0);
}

// ---------------------------------------------------------------- category tabs

void ShopSkin_ButtonItemSelect::OnClick() {
    // The click sounds even when the shop ignores the press, as it does during a draw.
    Click();
    if (auto* shop = ShopSkinUI::Instance) shop->OnItemSelectorClicked(this);
}
void ShopSkin_ButtonItemSelect::Selected() {
    if (buttonImage) buttonImage->sprite = onSprite;
}
void ShopSkin_ButtonItemSelect::Released() {
    if (buttonImage) buttonImage->sprite = offSprite;
}

// ---------------------------------------------------------------- the shop

ShopSkinUI::~ShopSkinUI() {
    // The hooks now belong to another shop if this one is not registered, so they are left in
    // place.
    if (Instance != this) return;
    Instance = nullptr;
    HomeUI::openSkinShop = nullptr;
    ShopCoinUI::onClosed = nullptr;
}

void ShopSkinUI::PostInit() {
    Instance = this;
    // Both hooks capture nothing and go through Instance, so a call after the shop is gone has no
    // effect.
    HomeUI::openSkinShop = [] { if (Instance) Instance->SetUp(); };
    // Coins bought in the coin shop change what the random button can do.
    ShopCoinUI::onClosed = [] { if (Instance && Instance->IsShown()) Instance->ReLoadUI(); };
    currentType = 1;
    // Matches currentType 1, so the first tab is lit before any press; OnItemSelectorClicked later
    // needs currentSelector to know which tab to release.
    if (tabs[0]) {
        currentSelector = tabs[0];
        tabs[0]->Selected();
    }
}

// The full opening from the home screen: it shows the panel, goes to the page of the selected item
// and fills the preview. Returning from the coin shop uses Active instead, which keeps the page
// and tab.
void ShopSkinUI::SetUp() {
    // OnClickBtnHome leaves this flag set when it closes the shop, so without the reset the home
    // and advertisement buttons would stay dead on the next visit.
    isClicked = false;
    // In test mode each opening adds 99999 coins.
    if (auto* c = Controller::Instance; c && c->isTest) CoinManage::AddGem(99999);
    Show();
    SetupOpen();
    ReLoadUI();
    auto* m = Skins();
    if (!m) return;
    // The tiles preview just the open category, so worm, background and blocks are each set here
    // to give a complete picture from the start.
    if (const SkinData* s = m->GetSkinData(SkinManager::currentSkinID)) ShowPreview(s->GetName());
    ShowPreviewBackground(SkinManager::currentBackgroundID);
    ShowPreviewBlock(SkinManager::currentBlockID);
}

// Also the way back from the coin shop, so the reload picks up coins and price after a visit
// there.
void ShopSkinUI::Active() {
    Panel::Active();
    if (BackgroundImageObject) BackgroundImageObject->SetActive(true);
    ReLoadUI();
}

void ShopSkinUI::Deactive() {
    if (BackgroundImageObject) BackgroundImageObject->SetActive(false);
    Panel::Deactive();
}

void ShopSkinUI::Close() { Panel::Hide(); }

void ShopSkinUI::ReLoadUI() {
    // Covers the tiles of both pages; emptied ones have no data and are skipped.
    for (ShopSkinItem* t : listShopSkinItem)
        if (t->skinData) t->UpdateData();
    if (SkinPage* p = CentrePage()) p->UpdateStatus();
    // The price belongs to the open category, so it changes with the tab as well as after a draw.
    if (randomPriceLabel) randomPriceLabel->text = "<sprite=0> " + std::to_string(GetPriceRandom());
}

// Opens the category on the page holding the selected item. With 12 tiles a page, for instance, id
// 14 gives 14 / 12 = page 1; a negative id is taken as 0. The first SkinPage goes to the centre
// and the second is parked, whatever state paging had left them in.
void ShopSkinUI::SetupOpen() {
    currentPageIndex = 0;
    currentPage = std::max(0, SelectedId(currentType)) / kPageSize;
    // A stored selection beyond the list opens the first page.
    CheckTotalPage();
    if (currentPage >= totalPage) currentPage = 0;
    if (skinPages[0]) {
        skinPages[0]->Setup(currentPage * kPageSize);
        skinPages[0]->SetCenter();
    }
    if (skinPages[1]) skinPages[1]->SetOutside();
    // CheckTotalPage has already drawn the dots, but possibly for a page that was reset to 0 after
    // it.
    UpdatePageIcon();
}

void ShopSkinUI::CheckTotalPage() {
    auto* m = Skins();
    const int count = m ? m->CountOf(currentType) : 0;
    // Rounds up: with 12 tiles a page, 25 items give (25 + 11) / 12 = 3 pages. An empty category
    // still has one page, which keeps the wrap-around in range.
    totalPage = std::max(1, (count + kPageSize - 1) / kPageSize);
    // Missing dots are cloned from the first one, so at least one must have been built; with none
    // the loop is skipped. Dots are not removed again, just hidden when a category has fewer
    // pages.
    while (!listPageIcon.empty() && int(listPageIcon.size()) < totalPage) {
        engine::Node& first = listPageIcon.front()->node();
        engine::Node& copy = first.Instantiate(first.Parent());
        listPageIcon.push_back(copy.GetComponent<engine::Image>());
    }
    // Dots centred under the page, 50 px apart.
    for (size_t i = 0; i < listPageIcon.size(); ++i) {
        listPageIcon[i]->node().SetActive(int(i) < totalPage);
        // Three pages give -50, 0 and 50; two give -25 and 25.
        listPageIcon[i]->node().SetLocalPosition({(float(i) - (totalPage - 1) / 2.f) * 50.f, 0, 0});
    }
    UpdatePageIcon();
}

void ShopSkinUI::UpdatePageIcon() {
    for (size_t i = 0; i < listPageIcon.size(); ++i)
        listPageIcon[i]->sprite = int(i) == currentPage ? currentPageSprite : otherPageSprite;
}

// Steps forward and wraps from the last page to the first. The swipe and the arrow button both end
// here, and both are ignored during a draw because the roulette still refers to the tiles on show.
void ShopSkinUI::NextPage() {
    if (isRandomSkin) return;
    currentPage = currentPage + 1 >= totalPage ? 0 : currentPage + 1;
    SkinPage* other = skinPages[size_t((currentPageIndex + 1) % 2)];
    // The waiting page is filled before it moves, so it slides in with its new tiles.
    other->Setup(currentPage * kPageSize);
    CentrePage()->CenterToLeft();
    // The index changes between the two slides: CentrePage means the leaving page above this line
    // and the arriving one below it.
    currentPageIndex = (currentPageIndex + 1) % 2;
    CentrePage()->RightToCenter();
    UpdatePageIcon();
}

// The mirror of NextPage: wraps from the first page to the last and slides to the right.
void ShopSkinUI::PreviousPage() {
    if (isRandomSkin) return;
    currentPage = currentPage - 1 < 0 ? totalPage - 1 : currentPage - 1;
    SkinPage* other = skinPages[size_t((currentPageIndex + 1) % 2)];
    other->Setup(currentPage * kPageSize);
    CentrePage()->CenterToRight();
    currentPageIndex = (currentPageIndex + 1) % 2;
    CentrePage()->LeftToCenter();
    UpdatePageIcon();
}

void ShopSkinUI::OnItemSelectorClicked(ShopSkin_ButtonItemSelect* selector) {
    if (isRandomSkin || !selector) return;
    // Releasing comes before selecting, so pressing the tab that is already open leaves it lit.
    if (currentSelector) currentSelector->Released();
    currentSelector = selector;
    selector->Selected();
    currentType = selector->id;
    // Types count from 1 and the sprites from 0; an id without a sprite keeps the present
    // backdrop.
    if (currentType > 0 && int(panelSprites.size()) >= currentType && panelImage)
        panelImage->sprite = panelSprites[size_t(currentType - 1)];
    // A new category starts on the page of its own selected item, not on the page number of the
    // previous tab.
    SetupOpen();
    ReLoadUI();
}

// Dresses the preview worm in the skin with this name. An unknown name still reaches the animation
// but leaves the pictures and the title as they were.
void ShopSkinUI::ShowPreview(const std::string& skinName) {
    if (animPreview) animPreview->SetSkin(skinName);
    auto* m = Skins();
    if (!m) return;
    for (const SkinData& s : m->listSkinDataSO) {
        if (s.GetName() != skinName) continue;
        if (previewHead) previewHead->sprite = s.art.headSprite;
        // Tail, then the two body pieces, in the left to right order in which Build places them. A
        // skin without one of the lists gets an empty sprite there, so no piece of the previous
        // skin stays behind.
        const std::string* parts[3] = {
            s.art.listTailSprite2.empty() ? nullptr : &s.art.listTailSprite2[0],
            s.art.listBodySprite1.empty() ? nullptr : &s.art.listBodySprite1[0],
            s.art.listBodySprite2.empty() ? nullptr : &s.art.listBodySprite2[0]};
        for (size_t i = 0; i < previewBody.size(); ++i)
            if (previewBody[i]) previewBody[i]->sprite = parts[i] ? *parts[i] : std::string();
        // SetUp previews all three categories in a row; this test keeps the title with the open
        // tab.
        if (previewName && currentType == SkinManager::kSkins) previewName->text = s.title;
        return;
    }
}

void ShopSkinUI::ShowPreviewBackground(int id) {
    auto* m = Skins();
    const BackgroundDataSO* b = m ? m->GetBackgroundData(id, true) : nullptr;
    if (b && backgroundImage) backgroundImage->sprite = b->BackgroundSprite;
    // The title names what the open tab previews.
    if (b && previewName && currentType == SkinManager::kBackgrounds) previewName->text = b->title;
}

void ShopSkinUI::ShowPreviewBlock(int id) {
    auto* m = Skins();
    const BlockShopData* b = m ? m->GetBlockData(id, true) : nullptr;
    if (!b) return;
    if (previewName && currentType == SkinManager::kBlocks) previewName->text = b->title;
    // The ground the preview worm stands on: the skin's own row pieces.
    const int layouts[5] = {14, 15, 15, 15, 16};
    // Runs parallel to layouts: entry i describes tile i, with the two ends differing from the
    // three middle tiles.
    const std::string tops[5] = {b->art.TopLeft, b->art.TopMid, b->art.TopMid, b->art.TopMid, b->art.TopRight};
    for (size_t i = 0; i < previewBlocks.size() && i < 5; ++i) {
        const auto& bodies = b->art.Body(layouts[i]);
        // Without a body picture for that layout the block's shop picture fills the tile.
        previewBlocks[i]->sprite = bodies.empty() ? b->previewShop : bodies[0];
        if (i < previewTops.size()) previewTops[i]->sprite = tops[i];
    }
}

// Types 2 and 3 have their own keys and all others share the first. The strings are the names
// under which prices are stored, so changing one would lose the price a player has reached.
const char* ShopSkinUI::PriceKey(int type) {
    return type == 2 ? "RandomPrice2" : type == 3 ? "RandomPrice3" : "RandomPrice";
}
int ShopSkinUI::GetPriceRandom(int type) { return PrefInfo::ReadCount(PriceKey(type), 200); }
int ShopSkinUI::GetPriceRandom() const { return GetPriceRandom(currentType); }

// Tests from the widest condition to the narrowest: anything locked in the category, enough coins,
// then in UnLockRandom anything to win on this page. A player short of coins is therefore sent to
// the coin shop before the page is looked at.
void ShopSkinUI::OnClickBtnRandom() {
    Sfx(SFX::clickSFX);
    if (isRandomSkin) return;
    auto* m = Skins();
    if (!m || m->GetListIdSkinLock(currentType).empty()) {
        if (auto* msg = MessageUI::Instance) msg->Setup("You unlocked all skins!");
        return;
    }
    if (CoinManage::GetGem() < GetPriceRandom()) {
        // Passing this panel hides it and makes the coin shop return to it on closing.
        if (auto* shop = ShopCoinUI::Instance) shop->Active(this, 4);
        return;
    }
    UnLockRandom();
}

void ShopSkinUI::UnLockRandom() {
    SkinPage* page = CentrePage();
    if (!page) return;
    // More than a test: it fills the list of candidates that DoRandom draws from.
    if (!page->CanRandom()) {
        if (auto* msg = MessageUI::Instance) msg->Setup("You unlocked all skins in this page!");
        return;
    }
    if (CoinManage::GetGem() < GetPriceRandom()) return;
    // Must come before DoRandom. A draw with one candidate finishes inside that call and releases
    // the lock, so locking afterwards would leave the shop locked.
    LockForRandomSkin();
    page->DoRandom();
    LogEvent("SKIN_NORMAL");
}

void ShopSkinUI::LockForRandomSkin() {
    if (btn_Random) btn_Random->interactable = false;
    // Checked by paging, tabs, home, back, the advertisement button and locked tiles; the disabled
    // random button alone would not stop those.
    isRandomSkin = true;
}

// The counterpart of LockForRandomSkin, called on both paths of a draw. The reload shows the
// raised price.
void ShopSkinUI::RandomSkinCompleted() {
    isClicked = false;
    isRandomSkin = false;
    if (btn_Random) btn_Random->interactable = true;
    if (SkinPage* p = CentrePage()) p->UpdateStatus();
    ReLoadUI();
}

void ShopSkinUI::OnClickBtnAds() {
    if (isRandomSkin || isClicked) return;
    // Keeps a second press from asking for another advertisement while one is running. Each way
    // out below clears it, otherwise the button would stay dead.
    isClicked = true;
    Sfx(SFX::clickSFX);
    auto* master = MasterControl::Instance;
    if (!master) {
        isClicked = false;
        return;
    }
    master->ShowRewardedAd(
        [](bool rewarded) {
            if (!Instance) return;
            if (rewarded) {
                LogEvent("ADS_REWARDED");
                LogEvent("ADS_SKIN_COIN");
                Instance->AdRewarded();
            }
            // Cleared whether or not the advertisement was rewarded.
            Instance->isClicked = false;
        },
        "skin_coins");
}

// The coins are stored now; the flight into the counter only shows them.
void ShopSkinUI::AdRewarded() {
    // Comes before the flight, so the coins do not depend on the effect, the button or the counter
    // being there.
    RewardAction();
    if (auto* fx = CoinAddEffectUI::Instance; fx && btnAdsTrans && LabelCoin::Instance && LabelCoin::Instance->coinIconTrans)
        fx->Show(btnAdsTrans->WorldPosition(), LabelCoin::Instance->coinIconTrans->WorldPosition(), nullptr,
                 CoinManage::COIN_REWARD_SHOPSKIN);
    Sfx(SFX::coinReward);
    ReLoadUI();
}

void ShopSkinUI::RewardAction() { CoinManage::AddGem(CoinManage::COIN_REWARD_SHOPSKIN); }

void ShopSkinUI::OnClickBtnHome() {
    // Also refused while a coin advertisement is pending, which Button_Back does not test.
    if (isRandomSkin || isClicked) return;
    isClicked = true;
    Deactive();
    Click();
    if (auto* h = HomeUI::Instance) h->Active();
}

void ShopSkinUI::Button_Back() {
    if (isRandomSkin) return;
    Click();
    Deactive();
    if (auto* h = HomeUI::Instance) h->Active();
}

// ---------------------------------------------------------------- layout

void ShopSkinUI::Build(engine::Node& manager) {
    // Creates the whole node tree once and stores in the shop the pointers that the methods above
    // use. Sprites and texts left empty here are filled when the shop is opened.
    auto& shop = ui::AddPanel<ShopSkinUI>(manager, "ShopSkinUI", false);
    engine::Node& body = *shop.body;
    shop.BackgroundImageObject = &ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1500, 2700}).node();

    engine::Node& top = ui::AddRect(body, "TopBar", {0, 850}, {1080, 150});
    ScaleCustom2::Edge(top, {210, 180, 120, 40, 0});
    ui::AddButton(top, "Button_Back", ui::art::kSquareOrange, {-440, 0}, {130, 130}, "\u25C0", 64,
                  [] { if (Instance) Instance->Button_Back(); });
    ui::AddButton(top, "Button_Home", ui::art::kSquareBlue, {-290, 0}, {130, 130}, "\u2302", 72,
                  [] { if (Instance) Instance->OnClickBtnHome(); });
    AddCoinLabel(top, {330, 0});

    // The preview: the worm in the chosen skin standing on the chosen blocks
    // in front of the chosen background.
    engine::Node& preview = ui::AddRect(body, "Preview", {0, 520}, {900, 420});
    shop.backgroundImage = &ui::AddImage(preview, "PreviewBackground", "", {0, 0}, {880, 400});
    shop.backgroundImage->preserveAspect = false;
    ui::AddImage(preview, "Frame", ui::art::kPanel, {0, 0}, {920, 440}, {255, 255, 255, 70}).raycastTarget = false;
    // A one-high row of five wall tiles, drawn as a level draws them.
    constexpr float cell = 150;
    // Five tiles of 150 centred on the preview: x runs -300, -150, 0, 150, 300. The strip on tile
    // i must share its index, since ShowPreviewBlock fills both lists together.
    for (int i = 0; i < 5; ++i) {
        const float x = (float(i) - 2) * cell;
        auto& b = ui::AddImage(preview, "Block" + std::to_string(i), "", {x, -120}, {cell, cell});
        b.raycastTarget = false;
        shop.previewBlocks.push_back(&b);
        auto& t = ui::AddImage(preview, "BlockTop" + std::to_string(i), "", {x, -120 + 0.45f * cell}, {cell, 0.203f * cell});
        t.raycastTarget = false;
        shop.previewTops.push_back(&t);
    }
    shop.blockPreviewImage = shop.previewBlocks[2];
    // The worm at the level's scale (one cell a tile), standing on the tiles'
    // surface: its round pieces fill 58/64 of a cell, the head 1.25 cells.
    engine::Node& worm = ui::AddRect(preview, "Worm", {0, 23}, {750, 190});
    // Pieces at -240, -90 and 60 with the head at 210 keep one cell between centres. A round piece
    // is 58 / 64 * 150, about 136 high, so with the worm at y 23 its underside is at 23 - 68 =
    // -45, the upper edge of the tiles at -120 + 75.
    for (size_t i = 0; i < shop.previewBody.size(); ++i)
        shop.previewBody[i] = &ui::AddImage(worm, "Piece" + std::to_string(i), "", {-240.f + float(i) * cell, 0}, {cell, cell});
    shop.previewHead = &ui::AddImage(worm, "Head", "", {210, 1}, {1.25f * cell, 1.25f * cell});
    shop.previewHead->preserveAspect = true;
    // The face, placed as the level's head places it (cell units from the head's centre).
    engine::Node& headNode = shop.previewHead->node();
    ui::AddImage(headNode, "EyeA", "Sprites/worms/face/eye_open.svg", {0.04f * cell, 0.2f * cell}, {0.36f * cell, 0.36f * cell});
    ui::AddImage(headNode, "EyeB", "Sprites/worms/face/eye_open.svg", {0.3f * cell, 0.17f * cell}, {0.32f * cell, 0.32f * cell});
    ui::AddImage(headNode, "Mouth", "Sprites/worms/face/mouth_smile.svg", {0.3f * cell, -0.17f * cell}, {0.34f * cell, 0.34f * cell});
    auto& anim = worm.AddComponent<engine::SkeletonAnimation>();
    auto& animUi = worm.AddComponent<AnimSkeletonUI>();
    animUi.anim = &anim;
    shop.animPreview = &animUi;
    // Breathing in place, its feet on the ground.
    engine::tween::Scale(worm, {1.0f, 1.04f, 1}, 0.7f).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
    ui::AddLabel(preview, "NameShadow", "", {0, 150}, {600, 70}, 48, true, ui::kOutline);
    shop.previewName = &ui::AddLabel(preview, "Name", "", {0, 156}, {600, 70}, 48);
    preview.Find("NameShadow")->AddComponent<ui::LabelShadow>().source = shop.previewName;

    // Category tabs.
    const char* tabNames[3] = {"WORMS", "SCENES", "BLOCKS"};
    for (int i = 0; i < 3; ++i) {
        auto b = ui::AddButton(body, "Button_Tab" + std::to_string(i + 1), ui::art::kButtonGrey,
                               {-320.f + i * 320.f, 240}, {300, 120}, tabNames[i], 44, nullptr);
        auto& tab = b.node->AddComponent<ShopSkin_ButtonItemSelect>();
        // Ids run from 1 to 3 and are used directly as currentType, so the order of tabNames fixes
        // the category each tab opens.
        tab.id = i + 1;
        tab.buttonImage = b.face;
        tab.onSprite = ui::art::kButtonOrange;
        tab.offSprite = ui::art::kButtonGrey;
        ShopSkin_ButtonItemSelect* t = &tab;
        // Added afterwards because the tab component can be attached only once the button exists.
        b.button->AddListener([t] { t->OnClick(); });
        shop.tabs[size_t(i)] = t;
    }

    // The tile area: a backdrop per category and two pages that take turns.
    engine::Node& area = ui::AddRect(body, "Tiles", {0, -230}, {1000, 760});
    shop.panelSprites = {ui::art::kPanel, ui::art::kPanel, ui::art::kPanel};
    shop.panelImage = &ui::AddImage(area, "Backdrop", ui::art::kPanel, {0, 0}, {1000, 780});
    shop.panelImage->raycastTarget = false;
    // Both pages are built in the same place; SetupOpen centres one and parks the other.
    for (int p = 0; p < 2; ++p) {
        engine::Node& pageNode = ui::AddRect(area, "Page" + std::to_string(p), {0, 0}, {1000, 760});
        auto& page = pageNode.AddComponent<SkinPage>();
        page.shop = &shop;
        shop.skinPages[size_t(p)] = &page;
        for (int i = 0; i < kPageSize; ++i) {
            // Four columns, filled row by row: tile 5 is column 1 of row 1, at x -345 + 230 = -115
            // and y 240 - 240 = 0.
            const float x = -345.f + float(i % 4) * 230.f, y = 240.f - float(i / 4) * 240.f;
            auto b = ui::AddButton(pageNode, "Button_Item" + std::to_string(i), ui::art::kSquareBlue, {x, y}, {210, 210},
                                   "", 10, nullptr);
            engine::Node& content = *b.node->Find("Content");
            auto& item = b.node->AddComponent<ShopSkinItem>();
            item.baseImg = b.face;
            item.thisButton = b.button;
            item.iconImg = &ui::AddImage(content, "Icon", "", {0, 14}, {150, 150});
            item.iconImg->preserveAspect = true;
            item.iconImg->raycastTarget = false;
            item.iconImgTrans = &item.iconImg->node();
            item.selectedObj = &ui::AddImage(content, "Selected", ui::art::kFocusRing, {0, 0}, {230, 230}, {255, 200, 0, 255}).node();
            // The ring, the lock and the other pictures on a tile take no presses, so these reach
            // the button beneath.
            item.selectedObj->GetComponent<engine::Image>()->raycastTarget = false;
            item.lockedObj = &ui::AddImage(content, "Locked", ui::art::kLock, {0, 10}, {110, 110}).node();
            item.lockedObj->GetComponent<engine::Image>()->raycastTarget = false;
            engine::Node& ad = ui::AddRect(content, "AdIcon", {0, -62}, {200, 60});
            ui::AddImage(ad, "Plate", ui::art::kButtonPurple, {0, 0}, {170, 56}).raycastTarget = false;
            item.adRequireText = &ui::AddLabel(ad, "Count", "0/1", {0, 2}, {150, 46}, 34);
            item.adIconObj = &ad;
            ShopSkinItem* it = &item;
            b.button->AddListener([it] { it->OnClick(); });
            // A tile is listed twice: its page uses it for filling and drawing lots, the shop for
            // refreshing all tiles together.
            page.listSkinItem.push_back(it);
            shop.listShopSkinItem.push_back(it);
        }
    }
    // Added after the pages so that it lies above them, and larger than a tile (250 against 210)
    // so that it frames it. It is a child of the tile area, not of a page, since DoRandomUnlock
    // places it by world position.
    shop.randomTrans = &ui::AddImage(area, "RandomMarker", ui::art::kFocusRing, {0, 0}, {250, 250}, {255, 120, 0, 255}).node();
    shop.randomTrans->GetComponent<engine::Image>()->raycastTarget = false;
    shop.randomTrans->SetActive(false);

    // Paging.
    engine::Node& dots = ui::AddRect(body, "PageDots", {0, -640}, {600, 40});
    shop.currentPageSprite = ui::art::kDotOn;
    shop.otherPageSprite = ui::art::kDotOff;
    // One dot is enough here, as CheckTotalPage clones the others from it.
    shop.listPageIcon.push_back(&ui::AddImage(dots, "Dot", ui::art::kDotOn, {0, 0}, {34, 34}));
    ui::AddButton(body, "Button_PreviousPage", ui::art::kSquareBlue, {-440, -640}, {120, 120}, "\u25C0", 56,
                  [] { if (Instance) { Click(); Instance->PreviousPage(); } });
    ui::AddButton(body, "Button_NextPage", ui::art::kSquareBlue, {440, -640}, {120, 120}, "\u25B6", 56,
                  [] { if (Instance) { Click(); Instance->NextPage(); } });
    auto& swipe = shop.node().AddComponent<SwiftController>();
    // The page follows the finger: a swipe to the left brings the next page in from the right.
    swipe.onSwipeLeft = [] { if (Instance) Instance->NextPage(); };
    swipe.onSwipeRight = [] { if (Instance) Instance->PreviousPage(); };

    // The two ways to spend or earn.
    engine::Node& bottom = ui::AddRect(body, "BottomBar", {0, -800}, {1080, 180});
    ScaleCustom2::Edge(bottom, {-210, -180, -120, -40, 0});
    auto random = ui::AddButton(bottom, "Button_Random", ui::art::kButtonGreen, {-220, 0}, {480, 160}, "", 10,
                                [] { if (Instance) Instance->OnClickBtnRandom(); });
    engine::Node& rc = *random.node->Find("Content");
    ui::AddLabel(rc, "Title", "RANDOM", {0, 30}, {420, 60}, 46);
    // The 200 is a first text; ReLoadUI replaces it with the stored price.
    shop.randomPriceLabel = &ui::AddLabel(rc, "Price", "<sprite=0> 200", {0, -28}, {420, 56}, 42);
    shop.btn_Random = random.button;
    auto ads = ui::AddButton(bottom, "Button_Ads", ui::art::kButtonOrange, {260, 0}, {400, 160}, "", 10,
                             [] { if (Instance) Instance->OnClickBtnAds(); });
    engine::Node& ac = *ads.node->Find("Content");
    ui::AddLabel(ac, "Title", "FREE", {0, 30}, {340, 60}, 46);
    // Fixed text: the amount paid is COIN_REWARD_SHOPSKIN, so a change there has to be repeated
    // here.
    shop.adCoinRewardLabel = &ui::AddLabel(ac, "Reward", "+200 <sprite=0>", {0, -28}, {340, 56}, 42);
    shop.btnAdsTrans = ads.node;
}
