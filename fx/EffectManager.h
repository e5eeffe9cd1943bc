#pragma once
// Pooled visual effects: the "+N" booster pop-up, the bomb explosion and the
// win confetti. Pools only grow; an effect is reused once it is ready again.
#include <string>
#include <cstdint>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"

// Booster kinds shown by the pop-up.
enum class AddType { HINT = 0, UNDO = 1, SKIP = 2 };

class IEffect {
public:
    virtual ~IEffect() = default;
    virtual void Init() = 0;
    virtual bool IsReady() = 0;
    virtual void SetupSprite(const std::string& sprite) = 0;
    virtual void Play() = 0;
    virtual void Play(engine::Vec3 position) = 0;
    virtual void Play(int val, engine::Vec3 pos) = 0;
    virtual void Stop() = 0;
};

class BaseEffect : public engine::ComponentT<BaseEffect>, public IEffect {
public:
    std::vector<engine::ParticleSystem*> listParticle;  // played together
    bool isAutoHide = false;
    float timerDelayHide = 1.7f;
    bool isReady = true;
    // Flip-book pictures shown once per play on the node's SpriteRenderer (may be empty).
    std::vector<std::string> flipBook;
    float flipBookFrame = 0.07f;

    void Init() override { isReady = true; }
    bool IsReady() override;
    void SetupSprite(const std::string&) override {}
    void Play() override;
    void Play(engine::Vec3 position) override;
    void Play(int /*val*/, engine::Vec3 pos) override { Play(pos); }
    void Stop() override;
    // Switches the effect's object off; a hidden auto-hiding effect is free again.
    void Deactive();
    // A pooled copy's particle systems are its own, found among its children.
    void BindParticles();

protected:
    engine::Routine HideIE(float seconds);
    engine::Routine FlipBookIE();
    engine::Node* bound_ = nullptr;
};

class AddEffect : public engine::ComponentT<AddEffect, BaseEffect> {
public:
    engine::Label* textHint = nullptr;
    engine::Image* mainImage = nullptr;
    static constexpr const char* add = "+";
    float rise = 160;  // reference pixels over the pop-up's life

    void Play() override;
    void Play(engine::Vec3 position) override;
    void Play(int val, engine::Vec3 pos) override;
    void Setup(int val);
    void SetupSprite(const std::string& sprite) override;
    void Stop() override {}

private:
    void Bind();
    engine::Vec3 start_{};
};

class EffectManager : public engine::ComponentT<EffectManager> {
public:
    static EffectManager* Instance;
    void Awake() override;
    void Start() override;
    ~EffectManager() override;

    AddEffect* AddCoinEffect = nullptr;
    BaseEffect* ExploreEffect = nullptr;
    std::vector<IEffect*> listAddEff, listExploreEff;
    uint64_t exploreScanFrame_ = ~uint64_t(0);  // the frame the search below belongs to
    size_t exploreScanFrom_ = 0;                // effects before it are busy this frame
    std::vector<IEffect*> listCoinEffect;  // not used
    BaseEffect* confettiEffect = nullptr;
    std::string HintSprite = "Sprites/fx/booster_hint.svg";
    std::string UndoSprite = "Sprites/fx/booster_undo.svg";
    std::string SkipSprite = "Sprites/fx/booster_skip.svg";

    // "+val" with the booster's picture, rising from world point pos.
    void TurnOnAddEffect(int val, engine::Vec3 pos, AddType type);
    void TurnOnAddEffect(engine::Vec3 pos);
    void TurnOnAddEffect();
    void TurnOffAddEffect();
    void ShowExplore(engine::Vec3 pos);
    void ShowConfetti();
    // Bursting from a point of the level (the portal the worm won through).
    void ShowConfetti(engine::Vec3 at);
    void Clear() {}

    // Builds the effect templates under `node` (world effects) and a canvas for the pop-ups.
    static EffectManager& Build(engine::Node& parent);

private:
    const std::string* SpriteOf(AddType type) const;
};
