#pragma once
// In-app purchases behind one interface, so a phone store can stand behind it.
// The callback is called exactly once per request: true when the purchase
// completed, false when it was cancelled or failed.
//
// Desktop and web builds have no store. Their purchase service is a local
// test store: a confirm dialog that completes or cancels, nothing charged. It
// is behind the setting "TEST_STORE" (1 on), which a release build leaves off;
// with it off every purchase is refused.
#include <functional>
#include <string>

class PurchaseService {
public:
    using Callback = std::function<void(bool completed)>;
    virtual ~PurchaseService() = default;
    virtual bool Available() const = 0;
    virtual void Buy(int packId, Callback callback) = 0;
    // The store's price text for the pack; empty while unknown.
    virtual std::string Price(int packId) const = 0;
};

// The packs the coin shop sells: 0 remove advertisements, 1..3 coin packs, 4 the bundle.
struct PurchasePack {
    int id;
    const char* productId;
    const char* testPrice;
};
inline constexpr PurchasePack kPurchasePacks[] = {
    {0, "wriggle.remove_ads", "1.99"}, {1, "wriggle.coins_1000", "0.99"}, {2, "wriggle.coins_4000", "2.99"},
    {3, "wriggle.coins_12000", "6.99"}, {4, "wriggle.bundle", "9.99"}};
const PurchasePack* FindPurchasePack(int packId);

class LocalTestStore final : public PurchaseService {
public:
    static constexpr const char* SETTING_KEY = "TEST_STORE";
    static bool Enabled();
    // Set for one run by the program's --test-store (nothing is stored).
    static bool forceOn;
    bool Available() const override { return Enabled(); }
    void Buy(int packId, Callback callback) override;
    std::string Price(int packId) const override;
    bool IsAsking() const { return bool(pending_); }
    // The confirm dialog's answer.
    void Answer(bool confirmed);
    int AskedPack() const { return pack_; }
    // The dialog that asks; without one, nothing can be confirmed and the
    // purchase is cancelled.
    std::function<void(int packId, const std::string& price)> confirm;

private:
    Callback pending_;
    int pack_ = -1;
};
