/*
 * Passes earned coins to the attached writer, or adds them to the stored balance itself when none
 * is attached.
 */
#include "flow/CoinGrant.h"

#include <string>

#include "engine/Log.h"
#include "flow/PrefInfo.h"

std::function<void(int)>& CoinGrant::Writer() {
    static std::function<void(int)> writer;
    static const bool scoped = engine::ScopeToWorld(writer);  // each game's own
    (void)scoped;
    return writer;
}

void CoinGrant::Grant(int coins) {
    // Zero and negative amounts are dropped, so a grant cannot lower the balance.
    if (coins <= 0) return;
    if (auto& w = Writer()) { w(coins); return; }
    engine::LogError("COINS: NO COIN MANAGER, " + std::to_string(coins) + " STORED DIRECTLY");
    PrefInfo::Store().SetInt("GEM", PrefInfo::SaturatingAdd(PrefInfo::ReadCount("GEM", 0), coins));
}
