#pragma once
// Scene tree: nodes own their children and components. Hiding a node hides
// its subtree. Instantiate deep-clones a node with its components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/WorldScoped.h"

namespace engine {

class Node;
class World;

// What the frame's walks look for. Each node knows which of these its
// subtree holds, so a walk for canvases passes over a level's thousands of
// cells at once, and a look-up of one of these is a test of bits, not a
// dynamic_cast per component.
enum ComponentKind : uint32_t {
    kKindCanvas = 1u << 0,
    kKindRectTransform = 1u << 1,
    kKindSpriteRenderer = 1u << 2,
    kKindSpriteMask = 1u << 3,
    kKindParticleSystem = 1u << 4,
    kKindImage = 1u << 5,
    kKindLabel = 1u << 6,
    kKindUiShapes = 1u << 7,
    kKindButton = 1u << 8,
    kKindLabelMirror = 1u << 9,
};
// A component class of one of those kinds declares it with these, for
// itself and any class derived from it.
#define WRIGGLE_COMPONENT_KIND(Class, bit)                      \
    using KindClass = Class;                                    \
    static constexpr uint32_t kKind = bit;                      \
    uint32_t Kind() const override { return bit; }

class Component {
public:
    Component() = default;
    // A copy belongs to no node until it is added to one, and starts anew.
    Component(const Component& o) : enabled(o.enabled), node_(nullptr) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual std::unique_ptr<Component> Clone() const = 0;

    // Frame-loop steps. Awake runs when the component is added (or cloned),
    // Start once before its first Update, Update every frame while enabled and
    // its node is shown in the hierarchy.
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update(float /*deltaTime*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    // The node's shown state in the hierarchy changed.
    virtual void OnEnable() {}
    virtual void OnDisable() {}

    Node& node() const { return *node_; }
    Node* nodePtr() const { return node_; }
    // Where its node's shown state lies (for the frame loop's prefetch).
    const void* NodeAddress() const;
    bool enabled = true;
    bool IsActiveAndEnabled() const;

    // Routines belong to a shown object: hiding its node stops them, and one
    // cannot be started while the node is hidden (an error-log line says so).
    // Disabling the component alone leaves them running.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    bool started = false;

    // Whether the frame loop needs to call Update. ComponentT answers from the
    // class itself, so the many components with no Update cost nothing per frame.
    virtual bool WantsUpdate() const { return true; }

    // Its ComponentKind bits (none for most components).
    virtual uint32_t Kind() const { return 0; }
    uint32_t KindBits() const { return kind_; }

    // The world it is registered with: its node's, whichever is current.
    World* OwningWorld() const { return world_; }

    // Brings a component that slept back to the frame loop (see SleepUpdates).
    void WakeUpdates();
    bool UpdatesAsleep() const { return sleep_ != Sleep::Awake; }

protected:
    // Takes this component off the frame loop until WakeUpdates, for one
    // whose Update has nothing to do until something it is told of happens:
    // the loop then does not touch it at all. Call it only where an Update
    // now would change nothing. UntilPointer also wakes it once the pointer
    // is held, UntilResize once the screen's size changes, UntilKey once a
    // key goes down.
    enum class Sleep : uint8_t { Awake, UntilWoken, UntilPointer, UntilResize, UntilKey };
    void SleepUpdates(Sleep until = Sleep::UntilWoken);

private:
    friend class Node;
    friend class World;
    // The runner of its routines: its world's (the current one's before it has one).
    RoutineRunner* Runner() const;
    World* world_ = nullptr;  // cleared when that world ends first
    Node* node_ = nullptr;
    uint32_t kind_ = 0;  // Kind(), kept when it is attached
    int registryIndex_ = -1;
    int pendingIndex_ = -1;  // in the world's list of components waiting for Start
    int updateIndex_ = -1;   // in the world's list of components with an Update
    uint64_t updateOrder_ = 0;  // when it joined that list: the order of Updates
    bool inShownUpdaters_ = false;
    bool startedRoutines_ = false;  // it has started one (it may have some running)
    Sleep sleep_ = Sleep::Awake;
};

// A component type's one `Instance`, where it has one, is its world's
// (engine/WorldScoped.h): registered when the first of its kind is made.
template <class T>
void ScopeInstanceToWorld() {
    if constexpr (requires { T::Instance; }) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(T::Instance)>>) {
            static const bool scoped = ScopeToWorld(T::Instance);
            (void)scoped;
        }
    }
}

namespace detail {
// Where the world of `c`, when it is not the current one, keeps the scoped
// value at `slot`; nullptr otherwise.
void* SavedValueOf(const Component& c, const void* slot);
}  // namespace detail

// A component going while its world is not current (a game's, while one made
// inside it runs) leaves its `Instance` where its own world keeps it: that
// world would otherwise get it back, gone, when the inner one ends.
template <class T>
void ForgetSavedInstance(const Component* c) {
    if constexpr (requires { T::Instance; }) {
        using P = std::remove_cvref_t<decltype(T::Instance)>;
        if constexpr (std::is_pointer_v<P> && std::is_convertible_v<P, const Component*>) {
            if (void* saved = detail::SavedValueOf(*c, &T::Instance)) {
                P& held = *static_cast<P*>(saved);
                if (held && static_cast<const Component*>(held) == c) held = nullptr;
            }
        }
    }
}

// Gives a component type its Clone().
template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    ~ComponentT() override { ForgetSavedInstance<Derived>(this); }
    std::unique_ptr<Component> Clone() const override {
        ScopeInstanceToWorld<Derived>();
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool WantsUpdate() const override {
        // Derived (or a base between it and Component) declares its own Update.
        return !std::is_same_v<decltype(&Derived::Update), void (Component::*)(float)>;
    }
};

struct Transform {
    Vec3 localPosition{0, 0, 0};
    Vec3 localEulerAngles{0, 0, 0};  // degrees; the 2D scene rotates about z
    Vec3 localScale{1, 1, 1};
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    Transform transform;

    // Hierarchy.
    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Node* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    Node& AddChild(std::string childName);
    Node& AddChild(std::unique_ptr<Node> child);
    // Direct child by name, or a path "a/b/c".
    Node* Find(std::string_view path) const;
    // Any descendant by name, depth first.
    Node* FindDeep(std::string_view childName) const;
    void SetParent(Node* newParent, bool keepWorldPosition = false);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Removes this node from its parent and destroys it: do not use it after.
    void Destroy();
    // Deep copy with components, placed under parent (or alongside this node).
    Node& Instantiate(Node* parent = nullptr) const;

    // Shown / hidden.
    void SetActive(bool active);
    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const { return shown_; }

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        ScopeInstanceToWorld<T>();
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        if constexpr (IsKind<T>()) {
            for (auto& c : components_)
                if (c->kind_ & T::kKind) return static_cast<T*>(c.get());
        } else {
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    // Whether this node or one below it holds a component of one of these
    // kinds; may say yes after such a component went.
    bool SubtreeHas(uint32_t kinds) const { return (subtreeKinds_ & kinds) != 0; }
    template <class T>
    static constexpr bool IsKind() {
        if constexpr (requires { typename T::KindClass; }) return std::is_same_v<typename T::KindClass, T>;
        else return false;
    }
    template <class T>
    T* GetComponentInChildren(bool includeHidden = true) const {
        if (!includeHidden && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeHidden = true) const {
        if (!includeHidden && !ActiveInHierarchy()) return;
        if constexpr (IsKind<T>()) {
            if (!SubtreeHas(T::kKind)) return;
            for (auto& c : components_)
                if (c->kind_ & T::kKind) out.push_back(static_cast<T*>(c.get()));
        } else {
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeHidden);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    void AttachComponent(std::unique_ptr<Component> c);

    // Transforms (2D: rotation about z).
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 p);
    float WorldRotationZ() const;
    Vec3 LossyScale() const;
    void SetLocalPosition(Vec3 p) { transform.localPosition = p; }
    Vec3 LocalPosition() const { return transform.localPosition; }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // The world whose tree holds this node, so that two games in one process
    // never cross; a loose node (in no world's tree) goes with the current one.
    World* OwningWorld() const;

private:
    friend class World;
    World* world_ = nullptr;  // on a world's root only
    void NotifyActiveChanged(bool wasActive);
    // Works out shown_ again for this node and its subtree.
    void RefreshShown();
    std::unique_ptr<Node> CloneTree() const;
    void MarkKinds(uint32_t kinds);
    Node* parent_ = nullptr;
    uint32_t subtreeKinds_ = 0;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    // Shown in the hierarchy: itself and every ancestor active. Kept as nodes
    // are shown, hidden and moved, as the frame loop asks it of every shown
    // component every frame.
    bool shown_ = true;
    friend class Component;
};

inline const void* Component::NodeAddress() const { return node_ ? &node_->shown_ : nullptr; }
inline bool Component::IsActiveAndEnabled() const { return enabled && node_ && node_->ActiveInHierarchy(); }

}  // namespace engine
