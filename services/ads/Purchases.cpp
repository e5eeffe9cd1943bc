/*
 * Looks up purchase packs and runs the local test store, in which one purchase at a time waits for
 * a dialog. Buy parks the callback and calls confirm; Answer later releases it with the result.
 */
#include "services/ads/Purchases.h"

#include "engine/Log.h"
#include "flow/PrefInfo.h"

const PurchasePack* FindPurchasePack(int packId) {
    for (const auto& p : kPurchasePacks)
        if (p.id == packId) return &p;
    return nullptr;
}

bool LocalTestStore::forceOn = false;

bool LocalTestStore::Enabled() {
    if (forceOn) return true;
#ifdef NDEBUG
    constexpr int kDefault = 0;
#else
    constexpr int kDefault = 1;
#endif
    return PrefInfo::ReadInt(SETTING_KEY, kDefault) == 1;
}

std::string LocalTestStore::Price(int packId) const {
    const PurchasePack* p = FindPurchasePack(packId);
    return p && Enabled() ? std::string("TEST ") + p->testPrice : std::string();
}

void LocalTestStore::Buy(int packId, Callback callback) {
    const PurchasePack* p = FindPurchasePack(packId);
    // A refusal still answers the callback with false. That includes a second request while one is
    // open, which leaves the first untouched.
    if (!p || !Enabled() || IsAsking() || !confirm) {
        engine::Log("IAP: TEST STORE REFUSED PACK " + std::to_string(packId));
        if (callback) callback(false);
        return;
    }
    engine::Log(std::string("IAP: TEST STORE ASKS ") + p->productId);
    pending_ = std::move(callback);
    pack_ = packId;
    // Called last, so a dialog that answers immediately finds the request already recorded.
    confirm(packId, Price(packId));
}

void LocalTestStore::Answer(bool confirmed) {
    if (!pending_) return;
    // Cleared before the call, so the callback can start another purchase.
    auto cb = std::move(pending_);
    pending_ = nullptr;
    engine::Log(std::string("IAP: TEST STORE ") + (confirmed ? "COMPLETED " : "CANCELLED ") + std::to_string(pack_));
    pack_ = -1;
    cb(confirmed);
}
