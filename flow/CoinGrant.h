#pragma once
// Coins the flow grants (a won level) are handed to the coin manager, the one
// writer of the balance, which attaches itself here. A grant is stored the
// moment it is earned; the screens only show it afterwards.
#include <functional>

struct CoinGrant {
    static std::function<void(int)>& Writer();
    // Stores `coins` more. Without a coin manager (a bare test world) the
    // balance is still written, with one error line: a grant is never lost.
    static void Grant(int coins);
};
