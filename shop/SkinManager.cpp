/*
 * Holds the shop's worm skins, backgrounds and block looks, and records which are opened and
 * selected. SkinCatalogue::Read joins catalogue entries to their art by name, and SkinManager
 * keeps the three resulting lists. Unlocks and selections live in the preference store, with the
 * selected ids mirrored in statics. ReadList accepts an entry only when its id equals its
 * position, and later code relies on that when it uses an id as an index. Awake loads the lists,
 * CheckSkin restores the stored choices, and listeners hear of changes through the notifications.
 */
#include "shop/SkinManager.h"

#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/Assets.h"
#include "engine/DataFile.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "scene/SkinArt.h"
#include "services/AnalyticsManager.h"

SkinManager* SkinManager::Instance = nullptr;
// The three current ids are static, so they outlive a manager and stay at their old values until
// CheckSkin or a Select call sets them.
int SkinManager::currentSkinID = 0;
int SkinManager::currentBlockID = 0;
int SkinManager::currentBackgroundID = 0;
PrefNotification SkinManager::onSkinChanged;
PrefNotification SkinManager::onNewSkinOpenned;
PrefNotification SkinManager::onBackgroundChanged;
PrefNotification SkinManager::onBlockChanged;
// Each game's own (engine/WorldScoped.h).
static const bool notificationsScoped =
    engine::ScopeToWorld(SkinManager::onSkinChanged) && engine::ScopeToWorld(SkinManager::onNewSkinOpenned) &&
    engine::ScopeToWorld(SkinManager::onBackgroundChanged) && engine::ScopeToWorld(SkinManager::onBlockChanged);

namespace {
using nlohmann::json;

// A missing key and a value of another type both give an empty text, so the caller needs no check
// of its own.
std::string Text(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
// Only a JSON integer counts: 3 is read as 3, while 3.0, "3" and a missing key all give 0.
int Int(const json& j, const char* key) {
    return j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : 0;
}

// Collects the head and all listed body, tail and corner pictures, so ReadList can check each name
// before the skin is accepted.
std::vector<std::string> WormPictures(const WormSkinData& w) {
    std::vector<std::string> out{w.headSprite};
    for (const auto* l : {&w.listBodySprite1, &w.listBodySprite2, &w.listTailSprite1, &w.listTailSprite2,
                          &w.listCornerSprite1, &w.listCornerSprite2, &w.listCornerSprite3, &w.listCornerSprite4})
        out.insert(out.end(), l->begin(), l->end());
    return out;
}
std::vector<std::string> BlockPictures(const BlockMapData& b) {
    std::vector<std::string> out{b.LeftTop, b.LeftMid, b.LeftBot, b.TopLeft, b.TopMid, b.TopRight, b.BotLeftCorner,
                                 b.TopRightCorner};
    // Body numbers start at 1, not 0.
    for (int n = 1; n <= 16; ++n) out.insert(out.end(), b.Body(n).begin(), b.Body(n).end());
    return out;
}

// Reads one list of the catalogue. `make` fills an entry from its JSON and
// the art; it returns the pictures the entry names, or sets `fault`.
template <class Entry, class Make>
std::vector<Entry> ReadList(const json& doc, const char* key, const std::string& file,
                            const std::function<bool(const std::string&)>& exists, Make make) {
    std::vector<Entry> out;
    if (!doc.contains(key) || !doc[key].is_array()) {
        engine::LogError("SKINS: " + file + " has no list '" + std::string(key) + "'");
        return out;
    }
    std::set<int> ids;
    size_t position = 0;
    for (const auto& j : doc[key]) {
        std::string where = file + " " + key + "[" + std::to_string(position) + "]";
        std::string fault;
        Entry e;
        std::vector<std::string> pictures;
        // Tested before make runs, because the make functions read j["id"] without checking it.
        if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer()) {
            fault = "has no integer id";
        } else {
            const int id = j["id"].get<int>();
            // Ids must count up from 0 with the list. Ids 0, 1, 1 fail as a repeat at the third
            // entry, and 0, 2 fail because id 2 stands at position 1.
            if (ids.count(id)) fault = "repeats id " + std::to_string(id);
            else if (id != int(position)) fault = "has id " + std::to_string(id) + " at position " + std::to_string(position);
            ids.insert(id);
            // An entry with a bad id is not built at all, so the first fault is the one reported.
            if (fault.empty()) pictures = make(j, e, fault);
            if (fault.empty())
                for (const auto& p : pictures) {
                    std::string why;
                    // The name is judged before exists is asked about it, so a name leading out of
                    // the folder gets its own message. An empty name skips this test and is
                    // reported as a missing picture below.
                    if (!p.empty() && !engine::Assets::SafeName(p, why)) {
                        fault = "names a picture outside the assets folder: " + why;
                        break;
                    }
                    if (p.empty() || !exists(p)) {
                        fault = "names a missing picture '" + p + "'";
                        break;
                    }
                }
        }
        if (!fault.empty()) {
            // Positions past a bad entry would no longer match their ids: only
            // the default is kept.
            engine::LogError("SKINS: " + where + " " + fault + "; only entry 0 is kept");
            // A fault at position 3 finds three entries and cuts them to entry 0. A fault at
            // position 0 finds none, so a default entry is added instead.
            if (out.size() > 1) out.resize(1);
            if (out.empty()) {
                Entry fallback;
                out.push_back(fallback);
            }
            return out;
        }
        out.push_back(std::move(e));
        ++position;
    }
    if (out.empty()) {
        engine::LogError("SKINS: " + file + " list '" + std::string(key) + "' is empty");
        // A list that is present but has no entries still yields one default, so position 0 can be
        // read.
        out.push_back(Entry{});
    }
    return out;
}
}  // namespace

SkinCatalogue SkinCatalogue::Read(const std::string& catalogueText, const std::string& artText,
                                  const std::function<bool(const std::string&)>& exists, const std::string& file) {
    return Read(catalogueText, SkinArt::FromText(artText), exists, file);
}

SkinCatalogue SkinCatalogue::Read(const std::string& catalogueText, const SkinArt& art,
                                  const std::function<bool(const std::string&)>& exists, const std::string& file) {
    SkinCatalogue c;
    std::string why;
    json doc = engine::ParseDataJson(catalogueText, why);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::LogError("SKINS: " + file + " is not a JSON object" + (why.empty() ? "" : " (" + why + ")") +
                         "; only the default looks are kept");
        doc = json::object();
    }
    // The three finders return pointers into art, which are used only during this call; the
    // entries copy what they need. When a name occurs twice, the first match wins.
    auto wormArt = [&](const std::string& name) -> const WormSkinData* {
        for (const auto& w : art.wormSkins)
            if (w.name == name) return &w;
        return nullptr;
    };
    auto blockArt = [&](const std::string& name) -> const BlockMapData* {
        // Block names sit in a separate list matched by index. The size test covers a name list
        // shorter than the art list.
        for (size_t i = 0; i < art.blockSkins.size(); ++i)
            if (i < art.blockSkinNames.size() && art.blockSkinNames[i] == name) return &art.blockSkins[i];
        return nullptr;
    };
    auto backgroundArt = [&](const std::string& name) -> const BackgroundArt* {
        for (const auto& b : art.backgrounds)
            if (b.name == name) return &b;
        return nullptr;
    };

    c.skins = ReadList<SkinData>(doc, "wormSkins", file, exists, [&](const json& j, SkinData& e, std::string& fault) {
        e.id = j["id"].get<int>();
        e.skinName = Text(j, "art");
        e.title = Text(j, "name");
        e.adRequire = Int(j, "adRequire");
        e.skinSprite = Text(j, "skinSprite");
        const WormSkinData* w = wormArt(e.skinName);
        // Art that cannot be found is a fault like any other, so it also cuts the list back to
        // entry 0.
        if (!w) {
            fault = "names worm art '" + e.skinName + "' that skins.json lacks";
            return std::vector<std::string>{};
        }
        e.art = *w;
        auto pics = WormPictures(e.art);
        // The shop picture comes from the catalogue and not from the art, so it is added here to
        // be checked with the rest.
        pics.push_back(e.skinSprite);
        return pics;
    });
    c.backgrounds = ReadList<BackgroundDataSO>(
        doc, "backgrounds", file, exists, [&](const json& j, BackgroundDataSO& e, std::string& fault) {
            e.id = j["id"].get<int>();
            e.title = Text(j, "name");
            e.adRequired = Int(j, "adRequired");
            e.shopIcon = Text(j, "shopIcon");
            const BackgroundArt* b = backgroundArt(Text(j, "art"));
            if (!b) {
                fault = "names background art '" + Text(j, "art") + "' that skins.json lacks";
                return std::vector<std::string>{};
            }
            // Only the picture name is taken over from the art; the title, icon and requirement
            // come from the catalogue.
            e.BackgroundSprite = b->BackgroundSprite;
            return std::vector<std::string>{e.BackgroundSprite, e.shopIcon};
        });
    c.blocks = ReadList<BlockShopData>(doc, "blockSkins", file, exists,
                                       [&](const json& j, BlockShopData& e, std::string& fault) {
                                           e.id = j["id"].get<int>();
                                           e.title = Text(j, "name");
                                           e.adRequired = Int(j, "adRequired");
                                           e.shopIcon = Text(j, "shopIcon");
                                           e.previewShop = Text(j, "previewShop");
                                           const BlockMapData* b = blockArt(Text(j, "art"));
                                           if (!b) {
                                               fault = "names block art '" + Text(j, "art") + "' that skins.json lacks";
                                               return std::vector<std::string>{};
                                           }
                                           e.art = *b;
                                           auto pics = BlockPictures(e.art);
                                           // Both shop pictures join the block's own, so a missing
                                           // icon or preview also rejects the entry.
                                           pics.push_back(e.shopIcon);
                                           pics.push_back(e.previewShop);
                                           return pics;
                                       });
    return c;
}

void SkinManager::Awake() {
    // A later copy takes its own object out of play (destroying it from inside
    // its own creation step would free it under the caller's feet).
    if (Instance && Instance != this) {
        // Instance stays with the first manager, and this copy loads no lists.
        enabled = false;
        node().SetActive(false);
        return;
    }
    Instance = this;
    // Until the assets are read, the default looks.
    if (listSkinDataSO.empty()) LoadShipped();
}

SkinManager::~SkinManager() {
    // A copy that was taken out of play must not clear the listeners of the manager still in use.
    if (Instance != this) return;
    Instance = nullptr;
    // The listeners are the worm and the scene of this game, going with it.
    onSkinChanged.Clear();
    onNewSkinOpenned.Clear();
    onBackgroundChanged.Clear();
    onBlockChanged.Clear();
}

// Replaces all three lists at once. Pointers obtained earlier from GetSkinData, GetBackgroundData,
// GetBlockData or GetData refer to the old entries and must not be kept across this call.
void SkinManager::SetCatalogue(SkinCatalogue c) {
    listSkinDataSO = std::move(c.skins);
    listBackgroundSO = std::move(c.backgrounds);
    listBlockDataSO = std::move(c.blocks);
}

namespace {
// Art parsed on a worker thread, kept with the folder and the exact text it came from so
// LoadShipped can tell whether it still applies.
struct ArtAhead {
    std::filesystem::path assets;
    std::string text;
    SkinArt art;
};
std::future<ArtAhead>& Ahead() {
    // Created on first use and shared by ReadShippedArtAhead and LoadShipped. The future has no
    // lock, so both belong on the same thread.
    static std::future<ArtAhead> ahead;
    return ahead;
}
}  // namespace

void SkinManager::ReadShippedArtAhead(const std::filesystem::path& assets) {
#ifndef __EMSCRIPTEN__
    if (assets.empty()) return;
    // The path is captured by value because the caller's reference may be gone before the thread
    // reads it. Assigning over an unfinished earlier task waits for that task first, as futures
    // from std::async do.
    Ahead() = std::async(std::launch::async, [assets] {
        ArtAhead a{assets, {}, {}};
        std::string error;
        if (engine::ReadDataFile(assets / "skins.json", engine::Assets::kMaxAssetBytes, a.text, error))
            a.art = SkinArt::FromText(a.text);
        return a;
    });
#else
    (void)assets;  // the page has no threads to spare: parsed when the scene is made
#endif
}

void SkinManager::LoadShipped() {
    auto* w = engine::World::Current();
    if (!w || w->GetAssets().Root().empty() || !w->GetAssets().Exists("shop_catalogue.json")) {
        // A bare test world: one default of each, no pictures.
        SetCatalogue({{SkinData{}}, {BackgroundDataSO{}}, {BlockShopData{}}});
        return;
    }
    auto& assets = w->GetAssets();
    const auto catalogue = assets.LoadText("shop_catalogue.json");
    const auto artText = assets.LoadText("skins.json");
    std::optional<ArtAhead> ahead;
    // get waits for the worker if it is still parsing and leaves the future empty, so the art is
    // used for one load at most. valid is tested first because calling get on an empty future is
    // undefined.
    if (Ahead().valid()) ahead = Ahead().get();
    // The early result counts only if it came from the same folder and the same text. If
    // skins.json changed in between, the art is parsed again from the text just loaded.
    const bool same = ahead && artText && ahead->assets == assets.Root() && ahead->text == *artText;
    SetCatalogue(SkinCatalogue::Read(catalogue.value_or(""), same ? ahead->art : SkinArt::FromText(artText.value_or("")),
                                     [&](const std::string& p) {
                                         // A link in the folder that leads out of it counts as missing.
                                         std::string why;
                                         if (!assets.CheckName(p, why)) {
                                             engine::LogError("SKINS: shop_catalogue.json: " + why);
                                             return false;
                                         }
                                         return assets.Exists(p);
                                     }));
}

int SkinManager::CountOf(int type) const {
    switch (type) {
        case kSkins: return TotalSkinCount();
        case kBackgrounds: return TotalBackgroundCount();
        case kBlocks: return TotalBlockCount();
        // An unknown type has no entries, so a loop up to this count does nothing.
        default: return 0;
    }
}

// Type kSkins with id 3 gives "SKIN_STATE_3". These names are what the player's unlocks are stored
// under, so changing a prefix makes opened looks appear locked. A type other than skins or
// backgrounds is treated as blocks.
std::string SkinManager::StateKey(int type, int id) {
    const char* prefix = type == kSkins ? "SKIN_STATE_" : type == kBackgrounds ? "BG_STATE_" : "BLOCK_STATE_";
    return prefix + std::to_string(id);
}

// The Select calls, CheckSkin and the GetCurrent methods spell the same keys out themselves, so a
// changed name must be changed there too.
const char* SkinManager::SelectedKey(int type) {
    return type == kSkins ? "SKIN_SELECTED" : type == kBackgrounds ? "BG_SELECTED" : "BLOCK_SELECTED";
}

bool SkinManager::IsOpened(int id, int type) const {
    // Id 0 is the default look and is open without a stored record. For the others only a stored 1
    // counts as open.
    return id == 0 || PrefInfo::ReadInt(StateKey(type, id), 0) == 1;
}
bool SkinManager::IsSkinUnLocked(int id) const { return IsOpened(id, kSkins); }
bool SkinManager::IsBackgroundOpened(int id) const { return IsOpened(id, kBackgrounds); }
bool SkinManager::IsBlockOpened(int id) const { return IsOpened(id, kBlocks); }

void SkinManager::OpenSkin(int id) {
    // Stored before the event, so listeners already see the skin as open and the count below
    // includes it. The first skin opened on a new profile logs "SKIN_BUY_1", whatever its id.
    PrefInfo::Store().SetInt(StateKey(kSkins, id), 1);
    onNewSkinOpenned.Raise();
    if (AnalyticsManager::Instance)
        AnalyticsManager::Instance->LogEvent("SKIN_BUY_" + std::to_string(GetTotalSkinUnlockedCount()));
}
// Unlike OpenSkin, opening a background or a block raises no event and logs nothing, so a view
// showing the lock has to refresh itself.
void SkinManager::OpenBackground(int id) { PrefInfo::Store().SetInt(StateKey(kBackgrounds, id), 1); }
void SkinManager::OpenBlock(int id) { PrefInfo::Store().SetInt(StateKey(kBlocks, id), 1); }

namespace {
// Shared by the three selectors. A wrong id changes nothing and raises nothing. A valid one
// updates the static and the store before the event, so listeners can read either. Whether the
// look is opened is not tested here; that is left to the caller.
bool Select(int id, int count, int& current, const char* key, PrefNotification& event) {
    if (id < 0 || id >= count) {
        engine::LogError("SET SKIN: Wrong id " + std::to_string(id));
        return false;
    }
    current = id;
    PrefInfo::Store().SetInt(key, id);
    event.Raise();
    return true;
}
}  // namespace

void SkinManager::SelectSkin(int id) { Select(id, TotalSkinCount(), currentSkinID, "SKIN_SELECTED", onSkinChanged); }
void SkinManager::SelectBackground(int id) {
    Select(id, TotalBackgroundCount(), currentBackgroundID, "BG_SELECTED", onBackgroundChanged);
}
void SkinManager::SelectBlock(int id) { Select(id, TotalBlockCount(), currentBlockID, "BLOCK_SELECTED", onBlockChanged); }

// The unnamed flag has no effect, since a skin's id and its position are the same number in a list
// built by ReadList.
const SkinData* SkinManager::GetSkinData(int index, bool) const {
    return index >= 0 && index < TotalSkinCount() ? &listSkinDataSO[size_t(index)] : nullptr;
}

namespace {
// Searches by id or indexes by position, and gives null when there is no match. The result points
// into the list and lasts only as long as the list is unchanged.
template <class T>
const T* Lookup(const std::vector<T>& list, int id, bool isID) {
    if (isID) {
        for (const auto& e : list)
            if (e.id == id) return &e;
        return nullptr;
    }
    return id >= 0 && size_t(id) < list.size() ? &list[size_t(id)] : nullptr;
}
}  // namespace

const BackgroundDataSO* SkinManager::GetBackgroundData(int id, bool isID) const {
    return Lookup(listBackgroundSO, id, isID);
}
const BlockShopData* SkinManager::GetBlockData(int id, bool isID) const { return Lookup(listBlockDataSO, id, isID); }

// Takes a position, not an id, and returns the entry through the shared shop interface. An unknown
// type or a position out of range gives null.
const IShopData* SkinManager::GetData(int type, int index) const {
    switch (type) {
        case kSkins: return GetSkinData(index);
        case kBackgrounds: return GetBackgroundData(index, false);
        case kBlocks: return GetBlockData(index, false);
        default: return nullptr;
    }
}

const BackgroundDataSO* SkinManager::GetCurrentBackground() const {
    // Read from the store and not from currentBackgroundID, so it is right even before CheckSkin
    // has run. The result is null when the stored id is not in the catalogue, such as 7 in a list
    // of five.
    return GetBackgroundData(PrefInfo::ReadInt("BG_SELECTED", 0), true);
}
const BlockShopData* SkinManager::GetCurrentBlock() const {
    return GetBlockData(PrefInfo::ReadInt("BLOCK_SELECTED", 0), true);
}

std::vector<int> SkinManager::GetListIdSkinLock(int type) const {
    std::vector<int> out;
    if (type != kSkins && type != kBackgrounds && type != kBlocks) return out;
    for (int i = 0; i < CountOf(type); ++i) {
        // The position stays below CountOf for the same type, so GetData does not return null
        // here.
        const int id = GetData(type, i)->GetID();
        if (!IsOpened(id, type)) out.push_back(id);
    }
    return out;
}

void SkinManager::CheckSkin() {
    // All three ids are restored before the first event, so a listener to one change does not read
    // a stale id for another.
    currentSkinID = PrefInfo::ReadInt("SKIN_SELECTED", 0);
    currentBackgroundID = PrefInfo::ReadInt("BG_SELECTED", 0);
    currentBlockID = PrefInfo::ReadInt("BLOCK_SELECTED", 0);
    if (onSkinChanged.Count()) onSkinChanged.Raise();
    if (onBlockChanged.Count()) onBlockChanged.Raise();
    if (onBackgroundChanged.Count()) onBackgroundChanged.Raise();
}

bool SkinManager::CanBuyWithGold(int id, int type) const {
    // Gold buys worm skins only, and only those whose adRequire is 0 or less. A skin with
    // adRequire 3 is refused, as is any background or block.
    return type == kSkins && id >= 0 && id < TotalSkinCount() && listSkinDataSO[size_t(id)].adRequire <= 0;
}

int SkinManager::GetTotalSkinUnlockedCount() const {
    int n = 0;
    // Starts at 1 to leave out the default skin, which is open for everyone. With skins 0, 1 and 4
    // open the result is 2.
    for (int i = 1; i < TotalSkinCount(); ++i)
        if (IsSkinUnLocked(listSkinDataSO[size_t(i)].id)) ++n;
    return n;
}

int SkinManager::GetRandomSkin() const {
    const auto locked = GetListIdSkinLock(kSkins);
    // -1 tells the caller that no skin is left to open; it is not a valid id.
    if (locked.empty()) return -1;
    auto* w = engine::World::Current();
    // The pick is a position in the locked list, not an id: with 2, 5 and 7 locked, pick 1 returns
    // 5. Without a world there is no random source and the first locked skin is taken.
    const int pick = w ? w->Rand().Range(0, int(locked.size())) : 0;
    return locked[size_t(pick)];
}

void SkinManager::LogSkinReceived() const {
    if (!AnalyticsManager::Instance) return;
    // Sends one event per open skin, the default included. With skins 0 and 2 open it logs
    // "SKIN_RECEIVE_0" and "SKIN_RECEIVE_2", and each further call logs them again.
    for (int id = 0; id < TotalSkinCount(); ++id)
        if (IsSkinUnLocked(id)) AnalyticsManager::Instance->LogEvent("SKIN_RECEIVE_" + std::to_string(id));
}
