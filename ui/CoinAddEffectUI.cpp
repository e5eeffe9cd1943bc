#include "ui/CoinAddEffectUI.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/LabelCoin.h"

CoinAddEffectUI* CoinAddEffectUI::Instance = nullptr;

void CoinAddEffectUI::Awake() {
    if (!Instance) Instance = this;
    LabelCoin::ReleaseAll();
    while (int(listImageCoin.size()) < numberOfCoinImage * 3) listImageCoin.push_back(&NewCoin());
}

CoinAddEffectUI::~CoinAddEffectUI() {
    for (auto* c : listImageCoin) engine::tween::Kill(c);
    if (Instance == this) Instance = nullptr;
    LabelCoin::ReleaseAll();
}

engine::Node& CoinAddEffectUI::NewCoin() {
    engine::Node& n = node().AddChild("Coin");
    n.AddComponent<engine::RectTransform>().size = {coinSize, coinSize};
    auto& img = n.AddComponent<engine::Image>();
    img.sprite = coinSprite;
    img.raycastTarget = false;
    img.preserveAspect = true;
    n.SetActive(false);
    return n;
}

int CoinAddEffectUI::Busy() const {
    return int(std::count_if(listImageCoin.begin(), listImageCoin.end(), [](engine::Node* c) { return c->ActiveSelf(); }));
}

void CoinAddEffectUI::Arrive(Flight& f) {
    ++f.arrived;
    if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::singleCoin, 0.6f);
    // The counter counts up by an even share per coin; the last brings the rest.
    const int due = f.arrived >= f.coins ? f.amount : int(int64_t(f.amount) * f.arrived / std::max(1, f.coins));
    if (due > f.released) {
        LabelCoin::Release(due - f.released);
        f.released = due;
    }
    if (!f.fired) {
        f.fired = true;
        if (f.action) f.action();
    }
}

void CoinAddEffectUI::Show(engine::Vec3 start, engine::Vec3 des, std::function<void()> action, int amount) {
    ++flights;
    auto flight = std::make_shared<Flight>();
    flight->action = std::move(action);
    flight->amount = std::max(0, amount);
    flight->coins = std::max(1, numberOfCoinImage);
    LabelCoin::Hold(flight->amount);
    open_.push_back(flight);
    auto& rand = engine::World::Current()->Rand();
    size_t next = 0;
    for (int launched = 0; launched < flight->coins; ++launched) {
        while (next < listImageCoin.size() && listImageCoin[next]->ActiveSelf()) ++next;
        if (next == listImageCoin.size()) listImageCoin.push_back(&NewCoin());
        engine::Node& coin = *listImageCoin[next++];
        engine::tween::Kill(&coin);
        coin.SetLocalPosition(start);
        coin.transform.localScale = {1, 1, 1};
        coin.SetActive(true);
        const float angle = rand.Range(0.f, 6.2831853f);
        const float r = distanceSquareSpawn * std::sqrt(rand.Value());
        const engine::Vec3 scatter{start.x + r * std::cos(angle), start.y + r * std::sin(angle), start.z};
        std::weak_ptr<Flight> weak = flight;
        engine::Node* c = &coin;
        engine::tween::NewSequence(&coin)
            .Append(engine::tween::MoveLocal(coin, scatter, rand.Range(0.15f, 0.3f)).SetEase(engine::Ease::OutQuad))
            .AppendInterval(rand.Range(0.3f, 0.5f))
            .Append(engine::tween::MoveLocal(coin, des, timeCoinFly).SetEase(engine::Ease::InQuad))
            .AppendCallback([this, weak, c] {
                c->SetActive(false);
                if (auto f = weak.lock()) Arrive(*f);
            });
    }
    // Flights whose coins have all landed are done.
    std::erase_if(open_, [](const std::shared_ptr<Flight>& f) { return f->arrived >= f->coins; });
}

void CoinAddEffectUI::HideAll() {
    for (auto* c : listImageCoin) {
        engine::tween::Kill(c);
        c->SetActive(false);
    }
    auto open = std::move(open_);
    open_.clear();
    for (auto& f : open) {
        if (f->amount > f->released) LabelCoin::Release(f->amount - f->released);
        f->released = f->amount;
        f->arrived = f->coins;
        if (!f->fired) {
            f->fired = true;
            if (f->action) f->action();
        }
    }
}
