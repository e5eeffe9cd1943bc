/*
 * Reads and changes the stored coin balance, raising onCoinChange after each write, and takes the
 * flow's coin grants through CoinGrant while the component lives.
 */
#include "shop/CoinManage.h"

#include "flow/CoinGrant.h"

PrefNotification CoinManage::onCoinChange;
// Each game's own (engine/WorldScoped.h).
static const bool notificationsScoped = engine::ScopeToWorld(CoinManage::onCoinChange);

int CoinManage::GetGem() { return PrefInfo::ReadCount(gem, 0); }

void CoinManage::AddGem(int t) {
    // Summed in 64 bits so the sign test cannot overflow. With 100 coins, -150 gives -50 and is
    // refused, while -100 leaves 0.
    const int64_t sum = int64_t(GetGem()) + t;
    if (sum < 0) return;
    PrefInfo::Store().SetInt(gem, PrefInfo::SaturatingAdd(GetGem(), t));
    onCoinChange.Raise();
}

void CoinManage::SetGem(int t) {
    if (t < 0) return;
    PrefInfo::Store().SetInt(gem, t);
    onCoinChange.Raise();
}

void CoinManage::Awake() { CoinGrant::Writer() = [](int coins) { AddGem(coins); }; }
void CoinManage::Start() { onCoinChange.Raise(); }
CoinManage::~CoinManage() { CoinGrant::Writer() = nullptr; }
