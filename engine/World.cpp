#include "engine/World.h"

#include <algorithm>

#include "engine/View.h"

namespace engine {
namespace {
World* g_world = nullptr;
}

World* World::Current() { return g_world; }

World::World()
    : prefs_(std::make_unique<MemoryPreferenceStore>()), platform_(std::make_unique<Platform>()), audio_(std::make_unique<HeadlessAudio>()) {
    previous_ = g_world;
    g_world = this;
    RoutineRunner::SetCurrent(&routines_);
    root_ = std::make_unique<Node>("Root");
#ifdef WRIGGLE_VERSION
    app_.version = WRIGGLE_VERSION;
#endif
}

World::~World() {
    routines_.StopEverything();
    tweens_.KillAll();
    extraRoots_.clear();
    root_.reset();
    g_world = previous_;
    RoutineRunner::SetCurrent(previous_ ? &previous_->routines_ : nullptr);
}

Node& World::AdoptRoot(std::unique_ptr<Node> node) {
    // Instantiate with no parent puts the clone under the scene root.
    return root_->AddChild(std::move(node));
}

void World::ClearScene() {
    while (root_->ChildCount() > 0) root_->Child(root_->ChildCount() - 1)->Destroy();
}

void World::Register(Component* c) {
    c->registryIndex_ = int(components_.size());
    components_.push_back(c);
    ++liveComponents_;
    c->hasUpdate_ = c->OverridesUpdate();
    if (c->hasUpdate_) updating_.push_back(c);
    if (!c->started) {
        // The newest registration: last in registration order, so a start pass
        // under way reaches it, as a scan of the whole registry would.
        c->pending_ = true;
        pending_.push_back(c);
    }
}

namespace {
// Forgets `c` in one of the frame loop's lists: a hole while the list is walked.
bool Forget(std::vector<Component*>& list, Component* c, bool hole) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end()) return false;
    if (hole) *it = nullptr;
    else list.erase(it);
    return true;
}
}  // namespace

void World::Unregister(Component* c) {
    if (c->registryIndex_ < 0 || size_t(c->registryIndex_) >= components_.size()) return;
    if (components_[size_t(c->registryIndex_)] == c) {
        components_[size_t(c->registryIndex_)] = nullptr;
        --liveComponents_;
    }
    c->registryIndex_ = -1;
    if (c->pending_) {
        if (!Forget(pending_, c, inStartPass_)) Forget(deferred_, c, false);
        c->pending_ = false;
    }
    if (c->hasUpdate_ && Forget(updating_, c, true)) ++updatingHoles_;
    c->hasUpdate_ = false;
}

void World::MarkPending(Component* c) {
    if (c->started || c->pending_ || c->registryIndex_ < 0) return;
    c->pending_ = true;
    if (!inStartPass_) {
        if (!pending_.empty() && pending_.back() && pending_.back()->registryIndex_ > c->registryIndex_)
            pendingUnsorted_ = true;
        pending_.push_back(c);
        return;
    }
    // During a start pass: a component before the cursor starts at the next
    // pass, one after it in this pass, in registration order.
    if (c->registryIndex_ < startCursorIndex_) {
        deferred_.push_back(c);
        return;
    }
    size_t at = pendingCursor_ + 1;
    while (at < pending_.size() && (!pending_[at] || pending_[at]->registryIndex_ < c->registryIndex_)) ++at;
    pending_.insert(pending_.begin() + long(at), c);
}

size_t World::ComponentCount() const { return liveComponents_; }

void World::StartPending() {
    if (inStartPass_) return;
    bool outer = !iterating_;
    iterating_ = true;
    if (!deferred_.empty()) {
        pending_.insert(pending_.end(), deferred_.begin(), deferred_.end());
        deferred_.clear();
        pendingUnsorted_ = true;
    }
    if (pendingUnsorted_) {
        std::sort(pending_.begin(), pending_.end(),
                  [](const Component* a, const Component* b) { return a->registryIndex_ < b->registryIndex_; });
        pendingUnsorted_ = false;
    }
    inStartPass_ = true;
    for (pendingCursor_ = 0; pendingCursor_ < pending_.size(); ++pendingCursor_) {
        Component* c = pending_[pendingCursor_];
        if (!c) continue;
        if (c->started || !c->node_ || !c->node_->ActiveInHierarchy()) {
            // Started elsewhere, or hidden: it comes back when its node is shown.
            c->pending_ = false;
            pending_[pendingCursor_] = nullptr;
            continue;
        }
        if (!c->enabled) continue;  // may be enabled any time: keep asking
        c->pending_ = false;
        pending_[pendingCursor_] = nullptr;
        startCursorIndex_ = c->registryIndex_;
        c->started = true;
        c->Start();
    }
    inStartPass_ = false;
    startCursorIndex_ = -1;
    pending_.erase(std::remove(pending_.begin(), pending_.end(), nullptr), pending_.end());
    if (outer) iterating_ = false;
}

void World::Step(float dt) {
    deltaTime_ = dt < 0 ? fixedDelta_ : dt;
    time_ += deltaTime_;
    ++frame_;
    routines_.BeginFrame(frame_, time_);
    StartPending();
    ProcessPointer();
    iterating_ = true;
    // Components added during Update get their first Update next frame.
    const size_t n = updating_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updating_[i];
        if (c && c->started && c->IsActiveAndEnabled()) c->Update(deltaTime_);
    }
    iterating_ = false;
    if (updatingHoles_ > 0) {
        updating_.erase(std::remove(updating_.begin(), updating_.end(), nullptr), updating_.end());
        updatingHoles_ = 0;
    }
    tweens_.Step(deltaTime_);
    routines_.Step();
    if (onRender) onRender();
    routines_.StepEndOfFrame();
    input_.EndFrame();
    // Drop the holes left by destroyed components now and then.
    if (components_.size() > 64 && liveComponents_ * 2 < components_.size()) {
        std::vector<Component*> kept;
        kept.reserve(liveComponents_);
        for (Component* c : components_)
            if (c) { c->registryIndex_ = int(kept.size()); kept.push_back(c); }
        components_ = std::move(kept);
    }
}

void World::ProcessPointer() {
    if (!input_.PointerDown() && !input_.PointerUp()) return;
    auto safe = platform_->SafeArea();
    if (input_.PointerDown()) pressedButton_ = HitTestButton(*root_, safe, input_.PointerPosition());
    if (input_.PointerUp()) {
        Button* pressed = std::exchange(pressedButton_, nullptr);
        if (pressed && HitTestButton(*root_, safe, input_.PointerPosition()) == pressed) pressed->Click();
    }
}

void World::SendPause(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) c->OnApplicationPause(paused);
}

void World::SendFocus(bool focused) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) c->OnApplicationFocus(focused);
}

}  // namespace engine
