/*
 * Turns key presses into focus moves, clicks and back steps on the top panel's buttons. Each step
 * gathers the buttons afresh from the UI tree, so nothing is kept between steps but the focused
 * pointer and the keyboard mode flag. The pointer may outlive its button, so it is only compared
 * by address until a fresh list contains it. Update handles the input first and places the ring
 * afterwards, so the ring follows a focus or panel change made in the same frame.
 */
#include "ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/View.h"
#include "engine/World.h"
#include "ui/Panel.h"

FocusNavigator* FocusNavigator::Instance = nullptr;

namespace {
struct Candidate {
    engine::Button* button;
    engine::ScreenRect rect;
};

// A node counts as within itself; a null node is within nothing.
bool Within(const engine::Node* n, const engine::Node* ancestor) {
    for (; n; n = n->Parent())
        if (n == ancestor) return true;
    return false;
}

// The pressable buttons of the top panel that a click at their centre reaches.
std::vector<Candidate> Candidates(PanelManager* pm) {
    std::vector<Candidate> out;
    engine::World* world = engine::World::Current();
    Panel* top = pm ? pm->TopPanel() : nullptr;
    if (!world || !top) return out;
    auto safe = world->GetPlatform().SafeArea();
    std::vector<engine::UiItem> items;
    engine::CollectUi(world->Root(), safe, items);
    for (const auto& item : items) {
        auto* b = item.node->GetComponent<engine::Button>();
        if (!b || !b->enabled || !b->interactable || !Within(item.node, &top->node())) continue;
        // Leaves out a button whose centre is covered by another, so keys cannot press what a
        // pointer could not reach there.
        if (engine::HitTestButton(world->Root(), safe, item.rect.Center()) != b) continue;
        out.push_back({b, item.rect});
    }
    return out;
}
}  // namespace

FocusNavigator::~FocusNavigator() {
    // A later instance may have taken over in Awake; its pointer must stay.
    if (Instance == this) Instance = nullptr;
}

bool FocusNavigator::ArrowsNavigate() const {
    Panel* top = panels ? panels->TopPanel() : nullptr;
    // The editor's arrows move its cursor.
    return top && top->PanelName() != "GameUI" && top->PanelName() != "EditorUI";
}

void FocusNavigator::NextFocus() {
    auto list = Candidates(panels);
    keyboardMode_ = true;
    WakeUpdates();
    if (list.empty()) { focused = nullptr; return; }
    auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.button == focused; });
    // Wraps from the last button to the first; a focus no longer in the list also restarts at the
    // first.
    focused = it == list.end() || std::next(it) == list.end() ? list.front().button : std::next(it)->button;
}

void FocusNavigator::MoveFocus(int dx, int dy) {
    auto list = Candidates(panels);
    keyboardMode_ = true;
    WakeUpdates();
    if (list.empty()) { focused = nullptr; return; }
    auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.button == focused; });
    if (it == list.end()) { focused = list.front().button; return; }
    const engine::Vec2 from = it->rect.Center();
    engine::Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const auto& c : list) {
        if (c.button == focused) continue;
        const engine::Vec2 to = c.rect.Center();
        // For a step right, a button 100 px right and level scores 100; one 40 px right and 50 px
        // lower scores 40 + 2 * 50 = 140, so the level one wins although it is farther away.
        const float along = (to.x - from.x) * float(dx) + (to.y - from.y) * float(dy);  // screen y grows down
        const float across = std::fabs((to.x - from.x) * float(dy)) + std::fabs((to.y - from.y) * float(dx));
        // Drops buttons behind or level with the current one. If none remain the focus stays put,
        // with no wrapping.
        if (along <= 1) continue;
        const float score = along + 2 * across;
        if (score < bestScore) { bestScore = score; best = c.button; }
    }
    if (best) focused = best;
}

void FocusNavigator::Press() {
    auto list = Candidates(panels);
    const bool valid = std::any_of(list.begin(), list.end(), [&](const Candidate& c) { return c.button == focused; });
    keyboardMode_ = true;
    WakeUpdates();
    // With no valid focus, Enter only puts the focus on the first button; a second Enter clicks
    // it.
    if (!valid) {
        focused = list.empty() ? nullptr : list.front().button;
        return;
    }
    engine::Button* b = focused;
    b->Click();
}

void FocusNavigator::Back() {
    if (Panel* top = panels ? panels->TopPanel() : nullptr) {
        top->OnBack();
        return;
    }
    // Calling an empty std::function throws, hence the test.
    if (backFromPlay) backFromPlay();
}

void FocusNavigator::Update(float) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    auto& in = world->GetInput();
    using engine::Key;
    // Comes before the keys, so a step key pressed in the same frame turns keyboard mode back on.
    if (in.PointerDown()) keyboardMode_ = false;
    if (in.GetKeyDown(Key::Escape)) Back();
    else if (in.GetKeyDown(Key::Tab)) NextFocus();
    else if (in.GetKeyDown(Key::Enter) && panels && panels->TopPanel()) Press();
    // Asked only when an arrow is pressed: finding the top panel every frame costs the game's moves.
    else if ((in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::Right) || in.GetKeyDown(Key::Up) ||
              in.GetKeyDown(Key::Down)) &&
             ArrowsNavigate()) {
        if (in.GetKeyDown(Key::Left)) MoveFocus(-1, 0);
        else if (in.GetKeyDown(Key::Right)) MoveFocus(1, 0);
        else if (in.GetKeyDown(Key::Up)) MoveFocus(0, -1);
        else if (in.GetKeyDown(Key::Down)) MoveFocus(0, 1);
    }
    ShowRing();
    // Out of keyboard use nothing shows until a key goes down (or a step is asked for).
    if (!keyboardMode_ && (!ring || !ring->ActiveSelf())) SleepUpdates(Sleep::UntilKey);
}

void FocusNavigator::ShowRing() {
    if (!ring) return;
    engine::World* world = engine::World::Current();
    bool show = false;
    if (keyboardMode_ && focused && world) {
        auto safe = world->GetPlatform().SafeArea();
        std::vector<engine::UiItem> items;
        engine::CollectUi(world->Root(), safe, items);
        Panel* top = panels ? panels->TopPanel() : nullptr;
        for (const auto& item : items) {
            if (item.node->GetComponent<engine::Button>() != focused) continue;
            if (!top || !Within(item.node, &top->node()) || !focused->interactable) break;
            auto* canvas = ring->Parent() ? ring->Parent()->GetComponent<engine::Canvas>() : nullptr;
            if (!canvas) break;
            auto view = engine::CanvasViewOf(*canvas, safe);
            engine::Vec3 c = engine::ScreenToCanvas(view, item.rect.Center());
            ring->transform.localPosition = c;
            // The rect is in screen pixels and the ring's size in canvas units: 200 px at scale 2
            // gives 100 + 28 = 128. A scale of zero would divide by zero, so 1 stands in.
            const float k = view.scale > 0 ? view.scale : 1;
            ring->GetComponent<engine::RectTransform>()->size = {item.rect.w / k + 28, item.rect.h / k + 28};
            show = true;
            break;
        }
    }
    // Also hides the ring when the focused button has gone, lies outside the top panel or cannot
    // be pressed.
    if (ring->ActiveSelf() != show) ring->SetActive(show);
}
