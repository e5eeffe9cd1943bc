/*
 * Keeps the scene tree: ownership links, shown state, cloning and the change between local and
 * world space, along with the component calls that pass routines, sleep and registration on to the
 * world. AddChild, SetParent and SetActive keep shown_ right for the whole subtree, so asking
 * whether a node is shown needs no climb. Kind bits gather upwards as components and subtrees are
 * attached, and are not taken back when these leave. The world is found by climbing to the root,
 * so a node should be in its tree before components are attached to it.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

Component::~Component() {
    // Its own world's lists, never another's that happens to be current.
    World* current = World::Current();
    if (World* w = world_ ? world_ : current) {
        w->Routines().StopAll(this);
        w->Tweens().KillTarget(this);
        w->Unregister(this);
    }
    // Tweens are kept by the world current when they began.
    if (current && current != world_) {
        current->Routines().StopAll(this);
        current->Tweens().KillTarget(this);
    }
}

// Null while the component's world is current, because the value then lies in the slot itself and
// not among the saved ones.
void* detail::SavedValueOf(const Component& c, const void* slot) {
    World* w = c.OwningWorld();
    if (!w || w == World::Current()) return nullptr;
    WorldScoped::Saved* saved = w->SavedValues();
    return saved ? WorldScoped::Find(*saved, slot) : nullptr;
}

void Component::SleepUpdates(Sleep until) {
    if (until == Sleep::Awake) return WakeUpdates();
    // Only a registered component can sleep; for any other the request is dropped and sleep_ stays
    // as it was.
    if (!world_ || registryIndex_ < 0) return;
    const Sleep before = sleep_;
    sleep_ = until;
    world_->SleepChanged(this, int(before));
}

void Component::WakeUpdates() {
    if (sleep_ == Sleep::Awake) return;
    const Sleep before = sleep_;
    sleep_ = Sleep::Awake;
    if (world_ && registryIndex_ >= 0) world_->SleepChanged(this, int(before));
}

RoutineRunner* Component::Runner() const { return world_ ? &world_->Routines() : RoutineRunner::Current(); }

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (node_ && !node_->ActiveInHierarchy()) {
        LogError("ROUTINE NOT STARTED: " + node_->name + " IS HIDDEN");
        return {};
    }
    RoutineRunner* r = Runner();
    if (!r) return {};
    // Set once and not cleared when routines end, so it means only that the runner is worth
    // asking.
    startedRoutines_ = true;
    return r->Start(this, std::move(routine));
}
void Component::StopCoroutine(RoutineHandle handle) {
    if (RoutineRunner* r = Runner()) r->Stop(handle);
}
void Component::StopAllCoroutines() {
    // Most components never start one: hiding them then asks the runner nothing.
    if (!startedRoutines_) return;
    if (RoutineRunner* r = Runner()) r->StopAll(this);
}

Node::Node(std::string n) : name(std::move(n)) {}

World* Node::OwningWorld() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->world_ ? n->world_ : World::Current();
}

Node::~Node() {
    if (World* w = World::Current()) w->Tweens().KillTarget(this);
    // Children first, so components see their parents while they go.
    children_.clear();
    components_.clear();
}

Node& Node::AddChild(std::string childName) { return AddChild(std::make_unique<Node>(std::move(childName))); }

Node& Node::AddChild(std::unique_ptr<Node> child) {
    child->parent_ = this;
    MarkKinds(child->subtreeKinds_);
    children_.push_back(std::move(child));
    Node& added = *children_.back();
    // CloneTree copies active_ but leaves shown_ at its default of true, so a subtree with
    // children is always walked, even when its top node already agrees. A lone active node under a
    // shown parent skips the walk.
    if (added.shown_ != (added.active_ && shown_) || !added.children_.empty()) {
        added.RefreshShown();
        // A pulse parked on a node of the subtree goes on where it is seen.
        if (added.shown_)
            if (World* w = OwningWorld()) w->Tweens().NodesShown();
    }
    return added;
}

void Node::RefreshShown() {
    shown_ = active_ && (!parent_ || parent_->shown_);
    for (auto& c : children_) c->RefreshShown();
}

void Node::MarkKinds(uint32_t kinds) {
    // Every ancestor's bits hold its children's: the climb stops where they are already there.
    for (Node* n = this; n && (n->subtreeKinds_ & kinds) != kinds; n = n->parent_) n->subtreeKinds_ |= kinds;
}

// For "a/b" the first turn finds child "a" and leaves "b" for the next. Only the first child of a
// given name is followed: if two are called "a" and just the second holds "b", the result is null.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Node* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == head) { next = c.get(); break; }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // cur is still this only when the path was empty, which counts as not found.
    return const_cast<Node*>(cur == this ? nullptr : cur);
}

// Each child's whole subtree is searched before its next sibling, and the starting node itself is
// not tested.
Node* Node::FindDeep(std::string_view childName) const {
    for (auto& c : children_) {
        if (c->name == childName) return c.get();
        if (Node* n = c->FindDeep(childName)) return n;
    }
    return nullptr;
}

void Node::SetParent(Node* newParent, bool keepWorldPosition) {
    if (newParent == parent_ || newParent == this) return;
    // Position and shown state both depend on the old ancestors, so they are read before the node
    // is unlinked.
    Vec3 world = WorldPosition();
    bool wasActive = ActiveInHierarchy();
    std::unique_ptr<Node> self;
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else {
        return;  // a root node is owned elsewhere and cannot move
    }
    parent_ = nullptr;
    if (newParent) newParent->AddChild(std::move(self));
    // Only the position is kept; rotation and scale as seen in the world follow the new parent.
    if (keepWorldPosition) SetWorldPosition(world);
    // AddChild may already have updated shown_, but it calls no OnEnable or OnDisable; this does,
    // if the state differs from before the move.
    NotifyActiveChanged(wasActive);
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return int(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = SiblingIndex();
    auto self = std::move(sib[size_t(cur)]);
    sib.erase(sib.begin() + cur);
    // The index counts places after the node was taken out. With A, B, C, moving A to 2 leaves B,
    // C and gives B, C, A; 99 does the same, and -1 means first.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, std::move(self));
}

void Node::Destroy() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    if (it == sib.end()) return;
    // Unlinked before it is destroyed, so code run by the destructors no longer meets it among its
    // parent's children.
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    self.reset();
}

std::unique_ptr<Node> Node::CloneTree() const {
    auto copy = std::make_unique<Node>(name);
    copy->transform = transform;
    copy->active_ = active_;
    for (auto& ch : children_) {
        auto c = ch->CloneTree();
        c->parent_ = copy.get();
        copy->subtreeKinds_ |= c->subtreeKinds_;
        copy->children_.push_back(std::move(c));
    }
    return copy;
}

namespace {
// Walks both trees in step by child index, a node's components before those of its children. An
// Awake may append children to the copy, but must not remove or reorder the copied ones.
void CloneComponents(const Node& from, Node& to) {
    for (auto& c : from.Components()) to.AttachComponent(c->Clone());
    for (size_t i = 0; i < from.ChildCount(); ++i) CloneComponents(*from.Child(i), *to.Child(i));
}
}  // namespace

Node& Node::Instantiate(Node* parent) const {
    Node* target = parent ? parent : parent_;
    auto copy = CloneTree();
    Node& ref = target ? target->AddChild(std::move(copy)) : OwningWorld()->AdoptRoot(std::move(copy));
    // Components are attached after the whole tree exists, so Awake can look around.
    CloneComponents(*this, ref);
    return ref;
}

void Node::AttachComponent(std::unique_ptr<Component> c) {
    c->node_ = this;
    c->kind_ = c->Kind();
    MarkKinds(c->kind_);
    Component* raw = c.get();
    components_.push_back(std::move(c));
    World* w = OwningWorld();
    if (w) w->Register(raw);
    // Made in its own world, whichever is current.
    World::Entered entered(w);
    // Awake comes last, when the component has its node, kind and registration and GetComponent
    // can find it.
    raw->Awake();
}

void Node::SetActive(bool active) {
    if (active_ == active) return;
    // Under a hidden parent both the old and the new state are hidden, so only active_ changes and
    // no component is told.
    bool was = ActiveInHierarchy();
    active_ = active;
    NotifyActiveChanged(was);
}

void Node::NotifyActiveChanged(bool wasActive) {
    const bool now = active_ && (!parent_ || parent_->shown_);
    if (now == wasActive) {
        shown_ = now;
        return;
    }
    // One stack for every such walk, as the notices may show and hide nodes
    // (a walk started meanwhile works above this one's part of it).
    static thread_local std::vector<Node*> stack;
    const size_t base = stack.size();
    // The subtree's shown state first, so what the notices below do sees it
    // whole; nodes hidden by themselves did not change.
    stack.push_back(this);
    while (stack.size() > base) {
        Node* n = stack.back();
        stack.pop_back();
        if (n != this && !n->active_) continue;
        n->shown_ = now;
        for (auto& ch : n->children_) stack.push_back(ch.get());
    }
    World* const w = OwningWorld();
    if (now && w) w->Tweens().NodesShown();
    stack.push_back(this);
    while (stack.size() > base) {
        Node* n = stack.back();
        stack.pop_back();
        if (n != this && !n->active_) continue;
        for (auto& c : n->components_) {
            if (w) w->ShownChanged(c.get(), now);
            if (now) {
                // A component that has not started yet waits for its Start from here on.
                if (!c->started && w) w->MarkPending(c.get());
                c->OnEnable();
            } else {
                // shown_ is already false, so a routine that OnDisable tries to start on this node
                // is refused.
                c->OnDisable();
                // A hidden object's routines end, as its animations would.
                c->StopAllCoroutines();
            }
        }
        // The stack is popped from its end: a node comes before its children, but later siblings
        // come before earlier ones.
        for (auto& ch : n->children_) stack.push_back(ch.get());
    }
}

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.f;
Vec3 Rotate(Vec3 v, float degrees) {
    if (degrees == 0) return v;
    float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// Scales multiply axis by axis up the tree, with rotations left out: 3 under a parent of 2 gives
// 6.
Vec3 Node::LossyScale() const {
    Vec3 s = transform.localScale;
    for (const Node* p = parent_; p; p = p->parent_) {
        s.x *= p->transform.localScale.x;
        s.y *= p->transform.localScale.y;
        s.z *= p->transform.localScale.z;
    }
    return s;
}

float Node::WorldRotationZ() const {
    float r = transform.localEulerAngles.z;
    for (const Node* p = parent_; p; p = p->parent_) r += p->transform.localEulerAngles.z;
    return r;
}

// Scale, then rotation, then position, then the same in the parent. With scale 2, rotation 90 and
// position (5, 0), the point (1, 0) becomes (2, 0), (0, 2) and (5, 2).
Vec3 Node::TransformPoint(Vec3 local) const {
    Vec3 p{local.x * transform.localScale.x, local.y * transform.localScale.y, local.z * transform.localScale.z};
    p = Rotate(p, transform.localEulerAngles.z) + transform.localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, outermost ancestor first. An axis with scale 0 has no inverse
// and gives 0, which keeps infinities out of positions.
Vec3 Node::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = Rotate(p - transform.localPosition, -transform.localEulerAngles.z);
    auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
    return {div(p.x, transform.localScale.x), div(p.y, transform.localScale.y), div(p.z, transform.localScale.z)};
}

Vec3 Node::WorldPosition() const { return parent_ ? parent_->TransformPoint(transform.localPosition) : transform.localPosition; }

void Node::SetWorldPosition(Vec3 p) {
    transform.localPosition = parent_ ? parent_->InverseTransformPoint(p) : p;
}

}  // namespace engine
