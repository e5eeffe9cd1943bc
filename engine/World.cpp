/*
 * Runs one scene: it holds the node tree and the component lists and drives them frame by frame.
 * Step fixes the order: wake sleepers, start pending components, handle the pointer, update, sync
 * label mirrors, step tweens and routines, render, then end-of-frame routines. Unregistering
 * leaves null holes in the indexed lists, squeezed out later, so loops that call into components
 * can go on by index. Worlds nest: a new one becomes current, links to the one before through
 * `previous_` and keeps that one's WorldScoped values in `outer_`. Entered makes an outer world
 * current for a scope.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/Components.h"
#include "engine/View.h"

namespace engine {
namespace {
World* g_world = nullptr;
}

World* World::Current() { return g_world; }

namespace {
// Worlds entered from inside, innermost last: the world entered, the one
// current before, and the world whose `outer_` holds that one's values meanwhile.
struct Entry {
    World* entered;
    World* was;
    World* holder;
};
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

// Does nothing for a null world, the current one, or one that is not in the chain behind the
// current one; the destructor then has nothing to undo.
World::Entered::Entered(World* world) {
    if (!world || world == g_world) return;
    // The world made directly inside `world`, on the way in to the current one.
    World* holder = g_world;
    while (holder && holder->previous_ != world) holder = holder->previous_;
    if (!holder) return;
    // With A, B and C nested and C current, entering A finds B as holder, since B's `outer_` has
    // A's values. The swap makes those live and leaves C's in their place.
    WorldScoped::Swap(holder->outer_);
    Entries().push_back({world, g_world, holder});
    g_world = world;
    RoutineRunner::SetCurrent(&world->routines_);
    entered_ = true;
}

// Swapping with the same holder again restores both sets of values. Entries are popped from the
// back, so scopes must end in the reverse of the order they began.
World::Entered::~Entered() {
    if (!entered_ || Entries().empty()) return;
    const Entry e = Entries().back();
    Entries().pop_back();
    WorldScoped::Swap(e.holder->outer_);
    g_world = e.was;
    RoutineRunner::SetCurrent(e.was ? &e.was->routines_ : nullptr);
}

World::World()
    : prefs_(std::make_unique<MemoryPreferenceStore>()), platform_(std::make_unique<Platform>()), audio_(std::make_unique<HeadlessAudio>()) {
    // The outer values are put aside and this world made current before the root node is built, so
    // code run by the node's constructor already finds this world through Current().
    outer_ = WorldScoped::TakeAll();
    previous_ = g_world;
    g_world = this;
    RoutineRunner::SetCurrent(&routines_);
    root_ = std::make_unique<Node>("Root");
    root_->world_ = this;
#ifdef WRIGGLE_VERSION
    app_.version = WRIGGLE_VERSION;
#endif
}

World::~World() {
    // Routines and tweens end while the nodes still exist, because they can hold references into
    // them, as the tween from Fade does to its drawable.
    routines_.StopEverything();
    tweens_.KillAll();
    extraRoots_.clear();
    root_.reset();
    // Components on loose nodes outlive it: they must not reach back.
    for (Component* c : components_)
        if (c) c->world_ = nullptr;
    if (g_world == this) {
        g_world = previous_;
        RoutineRunner::SetCurrent(previous_ ? &previous_->routines_ : nullptr);
        WorldScoped::PutAll(outer_);
        return;
    }
    // Ended before a world made inside it: that one stays current, and gives
    // back what was around this one when it ends.
    for (World* w = g_world; w; w = w->previous_) {
        if (w->previous_ != this) continue;
        // With A, B and C nested and B ending first, C now links to A, and its `outer_` trades B's
        // values for A's.
        w->previous_ = previous_;
        w->outer_ = std::move(outer_);
        break;
    }
}

Node& World::AdoptRoot(std::unique_ptr<Node> node) {
    // Instantiate with no parent puts the clone under the scene root.
    return root_->AddChild(std::move(node));
}

// Takes the last child and reads the count anew each round. The loop ends only because Destroy
// takes the child off the root at once.
void World::ClearScene() {
    while (root_->ChildCount() > 0) root_->Child(root_->ChildCount() - 1)->Destroy();
}

void World::Register(Component* c) {
    c->world_ = this;
    c->registryIndex_ = int(components_.size());
    components_.push_back(c);
    ++liveComponents_;
    if (c->WantsUpdate()) {
        c->updateIndex_ = int(updaters_.size());
        updaters_.push_back(c);
        ++liveUpdaters_;
        // Order numbers only grow and are not reused. They keep the shown updaters in order of
        // registration, and let Step tell components registered during the frame from older ones.
        c->updateOrder_ = nextUpdateOrder_++;
        if (c->node_ && c->node_->ActiveInHierarchy()) AddShownUpdater(c);
    }
    if (c->node_ && c->node_->ActiveInHierarchy()) ListMirror(c, true);
    MarkPending(c);
}

// Ignores a component that has started, is already queued or is not registered, so it stands in
// the list at most once and Start runs once.
void World::MarkPending(Component* c) {
    if (c->started || c->pendingIndex_ >= 0 || c->registryIndex_ < 0) return;
    c->pendingIndex_ = int(pending_.size());
    pending_.push_back(c);
}

void World::Unregister(Component* c) {
    // Clears the slot instead of erasing it, so the indices stored in other components stay right
    // and a loop over the list is not shifted. The slot is cleared only if it still holds this
    // component.
    auto drop = [c](std::vector<Component*>& list, int& index) {
        if (index >= 0 && size_t(index) < list.size() && list[size_t(index)] == c) list[size_t(index)] = nullptr;
        index = -1;
    };
    // The live counts must be lowered before `drop` runs, since `drop` resets the index they are
    // checked by.
    if (c->registryIndex_ >= 0 && size_t(c->registryIndex_) < components_.size() &&
        components_[size_t(c->registryIndex_)] == c)
        --liveComponents_;
    drop(components_, c->registryIndex_);
    if (c->updateIndex_ >= 0 && size_t(c->updateIndex_) < updaters_.size() && updaters_[size_t(c->updateIndex_)] == c)
        --liveUpdaters_;
    drop(updaters_, c->updateIndex_);
    drop(pending_, c->pendingIndex_);
    DropShownUpdater(c);
    ListMirror(c, false);
    if (c->sleep_ == Component::Sleep::UntilPointer) std::erase(pointerSleepers_, c);
    if (c->sleep_ == Component::Sleep::UntilResize) std::erase(resizeSleepers_, c);
    if (c->sleep_ == Component::Sleep::UntilKey) std::erase(keySleepers_, c);
}

// Acts only on label mirrors. The search first makes repeated calls harmless: a mirror is listed
// once, and removing one that is not listed does nothing.
void World::ListMirror(Component* c, bool shown) {
    if (!(c->kind_ & kKindLabelMirror)) return;
    auto at = std::find(shownMirrors_.begin(), shownMirrors_.end(), c);
    if (shown && at == shownMirrors_.end()) shownMirrors_.push_back(c);
    if (!shown && at != shownMirrors_.end()) shownMirrors_.erase(at);
}

void World::ShownChanged(Component* c, bool shown) {
    ListMirror(c, shown);
    if (c->updateIndex_ < 0) return;
    if (shown) AddShownUpdater(c);
    else DropShownUpdater(c);
}

// Called with the new state already in `sleep_`; `before` names the list to leave. A sleeper also
// leaves the shown updaters, so Step does not visit it until it wakes, and on waking it returns
// only if its node is shown.
void World::SleepChanged(Component* c, int before) {
    using Sleep = Component::Sleep;
    if (Sleep(before) == Sleep::UntilPointer) std::erase(pointerSleepers_, c);
    if (Sleep(before) == Sleep::UntilResize) std::erase(resizeSleepers_, c);
    if (Sleep(before) == Sleep::UntilKey) std::erase(keySleepers_, c);
    if (c->sleep_ == Sleep::UntilPointer) pointerSleepers_.push_back(c);
    if (c->sleep_ == Sleep::UntilResize) resizeSleepers_.push_back(c);
    if (c->sleep_ == Sleep::UntilKey) keySleepers_.push_back(c);
    if (c->updateIndex_ < 0) return;
    if (c->sleep_ != Sleep::Awake) DropShownUpdater(c);
    else if (c->node_ && c->node_->ActiveInHierarchy()) AddShownUpdater(c);
}

void World::WakeAll(std::vector<Component*>& sleepers) {
    // Waking takes each off the list.
    while (!sleepers.empty()) sleepers.back()->WakeUpdates();
}

// Keeps the list sorted by order number. A newly registered component has the highest number and
// goes straight to the end; one shown again is inserted in its old place, so 7 lands between 5 and
// 9. The version bump tells Step that positions may have moved.
void World::AddShownUpdater(Component* c) {
    auto EarlierUpdate = [](const ShownUpdater& a, uint64_t order) { return a.order < order; };
    if (c->inShownUpdaters_ || c->sleep_ != Component::Sleep::Awake) return;
    c->inShownUpdaters_ = true;
    ++shownVersion_;
    const ShownUpdater entry{c, c->updateOrder_};
    if (shownUpdaters_.empty() || shownUpdaters_.back().order < entry.order) {
        shownUpdaters_.push_back(entry);
        return;
    }
    auto at = std::lower_bound(shownUpdaters_.begin(), shownUpdaters_.end(), entry.order, EarlierUpdate);
    shownUpdaters_.insert(at, entry);
}

void World::DropShownUpdater(Component* c) {
    auto EarlierUpdate = [](const ShownUpdater& a, uint64_t order) { return a.order < order; };
    if (!c->inShownUpdaters_) return;
    c->inShownUpdaters_ = false;
    ++shownVersion_;
    auto at = std::lower_bound(shownUpdaters_.begin(), shownUpdaters_.end(), c->updateOrder_, EarlierUpdate);
    if (at != shownUpdaters_.end() && at->c == c) shownUpdaters_.erase(at);
}

size_t World::ComponentCount() const { return liveComponents_; }

// Finds where this world's scoped values wait while another world is current. Null means they are
// live already, or that this world is not in the chain.
WorldScoped::Saved* World::SavedValues() {
    if (this == g_world) return nullptr;
    // Entered from inside: the world that was current waits in the holder's.
    for (auto e = Entries().rbegin(); e != Entries().rend(); ++e)
        if (e->was == this) return &e->holder->outer_;
    // The oldest entry's `was` is the world that was current before the first entering, so the
    // chain walked from there also includes worlds newer than the one entered now.
    World* innermost = Entries().empty() ? g_world : Entries().front().was;
    for (World* w = innermost; w; w = w->previous_)
        if (w->previous_ == this) return &w->outer_;
    return nullptr;
}

void World::StartPending() {
    // A Start that leads here again is served by the pass already running,
    // which also reaches components added meanwhile.
    if (starting_) return;
    starting_ = true;
    // The size is read again each round and slots are reached by index, because a Start can add
    // components and make the vector move its storage.
    for (size_t i = 0; i < pending_.size(); ++i) {
        Component* c = pending_[i];
        if (!c) continue;
        if (c->started || !c->node_ || !c->node_->ActiveInHierarchy()) {
            // Hidden: it comes back when its node is shown (Node tells us).
            pending_[i] = nullptr;
            c->pendingIndex_ = -1;
            continue;
        }
        if (!c->enabled) continue;  // stays until it is enabled
        // The slot is emptied and `started` set before the call, so a Start that hides and shows
        // its own node cannot queue itself again.
        pending_[i] = nullptr;
        c->pendingIndex_ = -1;
        c->started = true;
        c->Start();
    }
    // Closes the holes in place and keeps the order: [null, A, null, B] becomes [A, B] with
    // indices 0 and 1.
    size_t kept = 0;
    for (Component* c : pending_)
        if (c) { c->pendingIndex_ = int(kept); pending_[kept++] = c; }
    pending_.resize(kept);
    starting_ = false;
}

namespace {
template <class F>
void Compact(std::vector<Component*>& list, size_t live, F setIndex) {
    // Rebuilds only lists of more than 64 slots with fewer than half in use: 100 slots with 49
    // live are packed, with 50 they are left. `setIndex` must store the new slot, since Unregister
    // finds the component by it.
    if (list.size() <= 64 || live * 2 >= list.size()) return;
    std::vector<Component*> kept;
    kept.reserve(live);
    for (Component* c : list)
        if (c) { setIndex(c, int(kept.size())); kept.push_back(c); }
    list = std::move(kept);
}
}  // namespace

void World::Step(float dt) {
    // Stepped while a world made inside it is current: its frame is its own.
    Entered entered(this);
    // A negative dt asks for the fixed step; zero is taken as it is.
    deltaTime_ = dt < 0 ? fixedDelta_ : dt;
    time_ += deltaTime_;
    ++frame_;
    routines_.BeginFrame(frame_, time_);
    // Sleepers are woken before the update loop, so one that is shown gets its Update in the same
    // frame as the resize, press or key that woke it.
    if (const Vec2 screen = platform_->ScreenSize(); screen.x != screenSize_.x || screen.y != screenSize_.y) {
        screenSize_ = screen;
        WakeAll(resizeSleepers_);
    }
    if (input_.PointerHeld() || input_.PointerDown()) WakeAll(pointerSleepers_);
    if (input_.AnyKeyDown()) WakeAll(keySleepers_);
    StartPending();
    // Clicks come before the updates, so an Update sees what a click changed this frame.
    ProcessPointer();
    iterating_ = true;
    // Components added during Update get their first Update next frame; one
    // shown during an Update gets its own this frame if it comes later.
    const uint64_t newer = nextUpdateOrder_;
    for (size_t i = 0; i < shownUpdaters_.size();) {
        // Copied, because the Update may change the list or destroy the component. After the call
        // only the copied order number is used.
        const ShownUpdater u = shownUpdaters_[i];
        if (u.order >= newer) break;
        const uint64_t version = shownVersion_;
        Component* c = u.c;
        if (c->started && c->IsActiveAndEnabled()) c->Update(deltaTime_);
        // If the list changed, the place is found again by order. With 2, 5, 8 and the Update of 5
        // hiding itself and showing 3, the list is 2, 3, 8 and the loop goes on at 8; 3 waits for
        // the next frame.
        if (shownVersion_ == version) ++i;
        else i = size_t(std::upper_bound(shownUpdaters_.begin(), shownUpdaters_.end(), u.order,
                                         [](uint64_t o, const ShownUpdater& x) { return o < x.order; }) -
                        shownUpdaters_.begin());
    }
    // What every Update this frame wrote to a label, its mirrors show now.
    for (size_t i = 0; i < shownMirrors_.size(); ++i) static_cast<LabelMirror*>(shownMirrors_[i])->SyncIfShown();
    iterating_ = false;
    tweens_.Step(deltaTime_);
    routines_.Step();
    if (onRender) onRender();
    routines_.StepEndOfFrame();
    routines_.EndFrame();
    // Input ends its frame last, after updates, routines and rendering have had their chance to
    // read it.
    input_.EndFrame();
    // Drop the holes left by destroyed components now and then.
    Compact(components_, liveComponents_, [](Component* c, int i) { c->registryIndex_ = i; });
    Compact(updaters_, liveUpdaters_, [](Component* c, int i) { c->updateIndex_ = i; });
}

// A click needs press and release on the same button. The press is handled first, so both can come
// in one frame. The stored pointer is only compared until a fresh hit test returns the same
// button.
void World::ProcessPointer() {
    if (!input_.PointerDown() && !input_.PointerUp()) return;
    auto safe = platform_->SafeArea();
    if (input_.PointerDown()) pressedButton_ = HitTestButton(*root_, safe, input_.PointerPosition());
    if (input_.PointerUp()) {
        Button* pressed = std::exchange(pressedButton_, nullptr);
        if (pressed && HitTestButton(*root_, safe, input_.PointerPosition()) == pressed) pressed->Click();
    }
}

// Reaches hidden, disabled and not yet started components too. The index loop allows handlers to
// add or remove components; ones added meanwhile are also called.
void World::SendPause(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) c->OnApplicationPause(paused);
}

void World::SendFocus(bool focused) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) c->OnApplicationFocus(focused);
}

}  // namespace engine

namespace engine {

// The settings are loaded first because ApplyLanguage reads the chosen language from them.
void World::LoadAccessibility() {
    access_.Load(Prefs(), platform_ && platform_->PrefersReducedMotion());
    ApplyLanguage();
}

void World::ApplyLanguage() {
    const std::string& chosen = access_.language;
    std::string code = chosen.empty() ? MatchLanguage(platform_ ? platform_->Locale() : "C") : chosen;
    // An unchanged language is not set again, except while the generation is 0, when even a
    // matching code goes through.
    if (code != captions_.LanguageCode() || captions_.Generation() == 0) captions_.SetLanguage(code, assets_);
}

}  // namespace engine
