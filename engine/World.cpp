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
}

void World::Unregister(Component* c) {
    if (c->registryIndex_ < 0 || size_t(c->registryIndex_) >= components_.size()) return;
    if (components_[size_t(c->registryIndex_)] == c) {
        components_[size_t(c->registryIndex_)] = nullptr;
        --liveComponents_;
    }
    c->registryIndex_ = -1;
}

size_t World::ComponentCount() const { return liveComponents_; }

void World::StartPending() {
    bool outer = !iterating_;
    iterating_ = true;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && !c->started && c->IsActiveAndEnabled()) {
            c->started = true;
            c->Start();
        }
    }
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
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started && c->IsActiveAndEnabled()) c->Update(deltaTime_);
    }
    iterating_ = false;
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
