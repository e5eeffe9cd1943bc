/*
 * Plays explosions and "+N" pop-ups from lists that grow by copying a template when every entry is
 * busy, and restarts one single confetti effect. Build creates the templates and hands them to the
 * manager; the show methods then pick a free effect and start it at a point. A pop-up is free
 * again once its hide timer has run, an explosion once its first particle system no longer plays.
 * Effects look up their own children on first use, so a copy drives its own particles, text and
 * picture.
 */
#include "fx/EffectManager.h"

#include "engine/Tween.h"
#include "engine/View.h"
#include "engine/World.h"

EffectManager* EffectManager::Instance = nullptr;

// ---- BaseEffect

void BaseEffect::BindParticles() {
    // The list belongs to the node in bound_ and is rebuilt only when that node differs. A
    // particle system added under the same node after the first binding is therefore not picked
    // up.
    if (bound_ == nodePtr()) return;
    bound_ = nodePtr();
    listParticle.clear();
    node().GetComponentsInChildren(listParticle);
}

// Auto-hiding effects answer from the flag that Deactive raises. The others answer from the first
// particle system alone, so it has to play at least as long as its siblings. Without any particle
// system such an effect is never ready, and a pool would copy the template each time.
bool BaseEffect::IsReady() {
    BindParticles();
    if (isAutoHide) return isReady;
    if (listParticle.empty()) return false;
    return !listParticle.front()->IsPlaying();
}

void BaseEffect::Play() {
    BindParticles();
    isReady = false;
    Stop();
    // An earlier run may have ended in Deactive, which switched the node off.
    if (nodePtr()) node().SetActive(true);
    for (auto* p : listParticle) p->Play();
    if (!flipBook.empty()) StartCoroutine(FlipBookIE());
    if (isAutoHide) StartCoroutine(HideIE(timerDelayHide));
}

// Stops the old run before moving the node, then goes through the virtual Play(), so a subclass
// adds its own start-up there.
void BaseEffect::Play(engine::Vec3 position) {
    Stop();
    node().SetWorldPosition(position);
    Play();
}

void BaseEffect::Stop() {
    BindParticles();
    isReady = true;
    for (auto* p : listParticle) p->Stop(true);
}

void BaseEffect::Deactive() {
    if (nodePtr()) node().SetActive(false);
    if (isAutoHide) isReady = true;
}

engine::Routine BaseEffect::HideIE(float seconds) {
    auto* w = engine::World::Current();
    co_await engine::WaitForSeconds(w ? w->PlaySeconds(seconds) : seconds);
    Deactive();
}

// Shows the pictures in turn and leaves the renderer transparent at the end, which is why each
// step sets the alpha back to 255. With the explosion's four entries of 0.07 s the flash lasts
// 0.28 s before PlaySeconds adjusts it; the picture listed twice stays for two steps.
engine::Routine BaseEffect::FlipBookIE() {
    auto* sr = node().GetComponent<engine::SpriteRenderer>();
    if (!sr) co_return;
    for (const auto& frame : flipBook) {
        sr->sprite = frame;
        sr->color.a = 255;
        auto* w = engine::World::Current();
        co_await engine::WaitForSeconds(w ? w->PlaySeconds(flipBookFrame) : flipBookFrame);
    }
    sr->color.a = 0;
}

// ---- AddEffect

void AddEffect::Bind() {
    // A label whose parent is another node was bound for another pop-up, so both children are
    // looked up again by name. The label's parent stands for the picture too.
    if (textHint && textHint->node().Parent() == nodePtr()) return;
    engine::Node* t = node().Find("Text");
    engine::Node* i = node().Find("Image");
    textHint = t ? t->GetComponent<engine::Label>() : nullptr;
    mainImage = i ? i->GetComponent<engine::Image>() : nullptr;
}

// Relies on AddEffect's empty Stop: BaseEffect::Play marks the pop-up busy and calls Stop, and the
// mark survives until the hide timer reaches Deactive.
void AddEffect::Play() {
    Bind();
    node().SetActive(true);
    BaseEffect::Play();
    // Rewards go up and out: rise and fade over the pop-up's life.
    start_ = node().LocalPosition();
    // Tweens left from an earlier play would pull against the new rise, so they go first.
    engine::tween::Kill(&node());
    auto* w = engine::World::Current();
    const bool calm = w && w->Access().reduceMotion;
    // Reduced motion: no rise, a short fade.
    const float life = calm ? 0.5f : isAutoHide ? timerDelayHide : 1.7f;
    if (!calm)
        engine::tween::MoveLocal(node(), start_ + engine::Vec3{0, rise, 0}, life).SetEase(engine::Ease::OutCubic);
    engine::Node* self = &node();
    // The factor 2.5 keeps text and picture opaque until a falls to 0.4, then fades them: at a =
    // 0.2 the alpha is 255 * 0.5, stored as 127.
    engine::tween::Value(1, 0, life, [this, self](float a) {
        if (textHint) textHint->color.a = uint8_t(255 * std::min(1.f, a * 2.5f));
        if (mainImage) mainImage->color.a = uint8_t(255 * std::min(1.f, a * 2.5f));
    }, self);
}

void AddEffect::Play(engine::Vec3 position) {
    // The pop-up lives on a canvas: the world point becomes a canvas point.
    auto* w = engine::World::Current();
    // The parent has to carry the Canvas for the conversion from world to screen to canvas point.
    // Without it, or without a world, the point is taken as a local position unchanged.
    engine::Node* canvasNode = node().Parent();
    auto* canvas = canvasNode ? canvasNode->GetComponent<engine::Canvas>() : nullptr;
    if (w && canvas) {
        engine::Vec2 screen = w->GetPlatform().ScreenSize();
        engine::Vec2 px = engine::MainCameraView(screen).WorldToScreen(position);
        node().SetLocalPosition(engine::ScreenToCanvas(engine::CanvasViewOf(*canvas, w->GetPlatform().SafeArea()), px));
    } else {
        node().SetLocalPosition(position);
    }
    Play();
}

// The text is set before playing; a val of 3 reads "+3". Setup does the same but starts the pop-up
// where it already stands.
void AddEffect::Play(int val, engine::Vec3 pos) {
    Bind();
    if (textHint) textHint->text = std::string(add) + std::to_string(val);
    Play(pos);
}

void AddEffect::Setup(int val) {
    Bind();
    if (textHint) textHint->text = std::string(add) + std::to_string(val);
    Play();
}

void AddEffect::SetupSprite(const std::string& sprite) {
    Bind();
    if (!mainImage) return;
    mainImage->sprite = sprite;
    // Has to follow the assignment above, since the size comes from the sprite just set.
    mainImage->SetNativeSize();
}

// ---- EffectManager

void EffectManager::Awake() {
    // The first manager to wake keeps the role; the destructor gives it up only if it is the one
    // registered.
    if (!Instance) Instance = this;
}

EffectManager::~EffectManager() {
    if (Instance == this) Instance = nullptr;
}

void EffectManager::Start() {
    if (AddCoinEffect) AddCoinEffect->Init();
    if (ExploreEffect) {
        ExploreEffect->isReady = true;
        // The template itself is the pool's first entry, so the first blast needs no copy.
        if (listExploreEff.empty()) listExploreEff.push_back(ExploreEffect);
    }
}

// Gives null for a value outside the enum, and the caller then leaves the pop-up's picture as it
// is.
const std::string* EffectManager::SpriteOf(AddType type) const {
    switch (type) {
        case AddType::SKIP: return &SkipSprite;
        case AddType::UNDO: return &UndoSprite;
        case AddType::HINT: return &HintSprite;
    }
    return nullptr;
}

// Takes the first free pop-up in list order, or copies the template under the same canvas.
void EffectManager::TurnOnAddEffect(int val, engine::Vec3 pos, AddType type) {
    IEffect* chosen = nullptr;
    for (IEffect* e : listAddEff)
        if (e->IsReady()) { chosen = e; break; }
    if (!chosen) {
        if (!AddCoinEffect) return;
        engine::Node& copy = AddCoinEffect->node().Instantiate(AddCoinEffect->node().Parent());
        auto* fresh = copy.GetComponent<AddEffect>();
        if (!fresh) return;
        // The template may be in mid-play when copied, so the copy is marked free explicitly.
        fresh->Init();
        listAddEff.push_back(fresh);
        chosen = fresh;
    }
    // A reused pop-up still shows the last booster's picture, so it is changed before the pop-up
    // appears.
    if (const std::string* sprite = SpriteOf(type)) chosen->SetupSprite(*sprite);
    chosen->Play(val, pos);
}

// Sets neither number nor picture: the pop-up shows whatever it carried before.
void EffectManager::TurnOnAddEffect(engine::Vec3 pos) {
    for (IEffect* e : listAddEff)
        if (e->IsReady()) { e->Play(pos); return; }
    if (!AddCoinEffect) return;
    engine::Node& copy = AddCoinEffect->node().Instantiate(AddCoinEffect->node().Parent());
    if (auto* fresh = copy.GetComponent<AddEffect>()) {
        fresh->Init();
        listAddEff.push_back(fresh);
        fresh->Play(pos);
    }
}

void EffectManager::TurnOnAddEffect() {
    if (AddCoinEffect) AddCoinEffect->Play();
}

void EffectManager::TurnOffAddEffect() {
    if (AddCoinEffect) AddCoinEffect->Stop();
}

void EffectManager::ShowExplore(engine::Vec3 pos) {
    // An effect that starts stays busy for the frame: the search goes on from
    // where it stopped, so a blast of thousands of cells costs each cell once.
    auto* w = engine::World::Current();
    const uint64_t frame = w ? w->FrameCount() : 0;
    // A new frame starts the search from the front again, because effects may have finished since
    // the last one.
    if (frame != exploreScanFrame_) {
        exploreScanFrame_ = frame;
        exploreScanFrom_ = 0;
    }
    for (; exploreScanFrom_ < listExploreEff.size(); ++exploreScanFrom_) {
        IEffect* e = listExploreEff[exploreScanFrom_];
        if (e->IsReady()) {
            // Steps past the effect about to start, so the next blast of this frame does not test
            // it again.
            ++exploreScanFrom_;
            e->Play(pos);
            return;
        }
    }
    if (!ExploreEffect) return;
    engine::Node& copy = ExploreEffect->node().Instantiate(ExploreEffect->node().Parent());
    auto* fresh = copy.GetComponent<BaseEffect>();
    if (!fresh) return;
    fresh->isReady = true;
    fresh->Play(pos);
    listExploreEff.push_back(fresh);
    // The copy is already playing, so the search position goes behind it. With three busy effects,
    // the fourth blast adds index 3 and leaves the position at 4.
    exploreScanFrom_ = listExploreEff.size();
}

void EffectManager::ShowConfetti() {
    if (!confettiEffect) return;
    // With reduced motion the confetti stays where it appears and fades soon.
    auto* w = engine::World::Current();
    const bool calm = w && w->Access().reduceMotion;
    // The loop below needs the list, which is empty until the first binding.
    confettiEffect->BindParticles();
    for (engine::ParticleSystem* ps : confettiEffect->listParticle) {
        // Both cases write every range, so switching reduced motion off brings the full burst
        // back. The lively numbers repeat those Build gives the confetti (9 * 0.4 = 3.6 is its
        // lowest speed); change them together.
        ps->speedMin = calm ? 0.2f : 9 * 0.4f;
        ps->speedMax = calm ? 0.5f : 9;
        ps->gravity = calm ? 0 : 7;
        ps->lifeMin = calm ? 0.4f : 1.2f;
        ps->lifeMax = calm ? 0.6f : 2.2f;
    }
    confettiEffect->Play();
}

void EffectManager::ShowConfetti(engine::Vec3 at) {
    if (confettiEffect) confettiEffect->Play(at);
}

EffectManager& EffectManager::Build(engine::Node& parent) {
    engine::Node& root = parent.AddChild("EffectManager");
    auto& manager = root.AddComponent<EffectManager>();

    // The explosion: a flash of pictures, sparks and smoke; free again when hidden.
    engine::Node& boom = root.AddChild("ExploreEffect");
    auto& flash = boom.AddComponent<engine::SpriteRenderer>();
    flash.size = {1.5f, 1.5f};
    flash.sortingOrder = 60;
    // Invisible until the flip-book shows its first picture.
    flash.color.a = 0;
    // Not auto-hiding: it is busy while its particles are emitted.
    auto& explode = boom.AddComponent<BaseEffect>();
    explode.flipBook = {"Sprites/fx/explosion_0.svg", "Sprites/fx/explosion_1.svg", "Sprites/fx/explosion_1.svg",
                        "Sprites/fx/explosion_2.svg"};
    auto particles = [&](engine::Node& at, const char* name, engine::Color c, int burst, float speed, float gravity,
                         int order) -> engine::ParticleSystem& {
        auto& ps = at.AddChild(name).AddComponent<engine::ParticleSystem>();
        ps.color = c;
        ps.burst = burst;
        ps.rate = 0;
        ps.duration = 0.6f;
        // The slowest particle has 40% of the top speed: sparks run from 2 to 5, smoke from 0.72
        // to 1.8.
        ps.speedMin = speed * 0.4f;
        ps.speedMax = speed;
        ps.lifeMin = 0.35f;
        ps.lifeMax = 0.8f;
        ps.sizeMin = 0.08f;
        ps.sizeMax = 0.2f;
        ps.gravity = gravity;
        ps.sortingOrder = order;
        return ps;
    };
    // Orders 61 and 59 put sparks in front of the flash at 60 and smoke behind it. Adding them
    // after the BaseEffect is fine, as it looks for its systems only when first used.
    particles(boom, "Sparks", {240, 180, 40, 255}, 10, 5, 6, 61);
    particles(boom, "Smoke", {140, 138, 153, 200}, 5, 1.8f, -1, 59);
    manager.ExploreEffect = &explode;

    // Confetti over the level on a win (Okabe-Ito colours).
    engine::Node& confetti = root.AddChild("Confetti");
    const engine::Color colours[4] = {{230, 159, 0, 255}, {86, 180, 233, 255}, {240, 228, 66, 255}, {204, 121, 167, 255}};
    // One system per colour, 4 * 18 = 72 pieces a burst; life and size then replace the
    // explosion's values.
    for (int i = 0; i < 4; ++i) {
        auto& ps = particles(confetti, "Confetti", colours[i], 18, 9, 7, 62);
        ps.lifeMin = 1.2f;
        ps.lifeMax = 2.2f;
        ps.sizeMin = 0.12f;
        ps.sizeMax = 0.22f;
    }
    auto& conf = confetti.AddComponent<BaseEffect>();
    manager.confettiEffect = &conf;

    // The "+N" pop-up on its own canvas above the HUD.
    engine::Node& canvasNode = root.AddChild("EffectCanvas");
    canvasNode.AddComponent<engine::Canvas>().sortingOrder = 90;
    engine::Node& pop = canvasNode.AddChild("AddEffect");
    pop.AddComponent<engine::RectTransform>().size = {260, 110};
    // AddEffect::Bind finds the children by the names "Image" and "Text", so a copy loses them if
    // these change.
    engine::Node& image = pop.AddChild("Image");
    image.SetLocalPosition({-60, 0, 0});
    image.AddComponent<engine::RectTransform>().size = {96, 96};
    auto& img = image.AddComponent<engine::Image>();
    img.raycastTarget = false;
    img.sprite = manager.HintSprite;
    engine::Node& text = pop.AddChild("Text");
    text.SetLocalPosition({50, 0, 0});
    text.AddComponent<engine::RectTransform>().size = {150, 100};
    auto& label = text.AddComponent<engine::Label>();
    label.fontSize = 72;
    label.bold = true;
    label.color = {255, 255, 255, 255};
    auto& addEffect = pop.AddComponent<AddEffect>();
    addEffect.isAutoHide = true;
    addEffect.timerDelayHide = 1.7f;
    addEffect.textHint = &label;
    addEffect.mainImage = &img;
    pop.SetActive(false);
    manager.AddCoinEffect = &addEffect;
    // Like the explosion, the pop-up template serves as the first entry of its own pool.
    manager.listAddEff.push_back(&addEffect);
    return manager;
}
