#pragma once
// Screens and pop-ups. Every one is a Panel on a direct child of the
// PanelManager's node; the manager initialises each exactly once when the
// scene is made (also those that start switched off), so every panel's
// static Instance is set before anything asks for it.
//
// Writing a panel:
//     class MyUI : public engine::ComponentT<MyUI, Panel> {
//     public:
//         static MyUI* Instance;
//         void PostInit() override { Instance = this; ... }   // once, at creation
//         void Active() override { Panel::Active(); ... }     // each time it opens
//         ~MyUI() override { if (Instance == this) Instance = nullptr; }
//     };
//     // building it: ui::AddPanel<MyUI>(manager, /*popup=*/true) gives the
//     // panel's node ("MyUI", named after the class) with a "Body" child that
//     // the opening and closing animations scale; put the layout under Body.
//
// Screen changes are written out by the caller: current->Deactive();
// next->Active(). Pop-ups are switched on over whatever shows and leave with
// Close() (the closing animation, then off).
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Node.h"

class Panel : public engine::Component {
public:
    // Looks up `ani` and `_transform`, then PostInit(). Only the panel manager calls it.
    void Init();

    virtual void Show() { Active(); }
    // Closing animation ("Close" trigger on `ani`), which ends by switching the panel off.
    virtual void Hide();
    // Off at once, no animation.
    virtual void Deactive();
    // On at once (the opening pop plays from the animator's default state).
    virtual void Active();
    virtual void Close() { Hide(); }
    virtual void PostInit() = 0;

    // Escape / the controller's back button while this panel is the top one.
    // Pop-ups close; screens say what "back" means for them.
    virtual void OnBack() { if (popup) Close(); }

    // On and not on its way out.
    bool IsShown() const { return nodePtr() && node().ActiveInHierarchy() && !closing_; }
    bool IsClosing() const { return closing_; }
    // The class name, also the panel node's name (what UI scripts call it).
    const std::string& PanelName() const { return node().name; }

    engine::Animator* ani = nullptr;
    engine::Node* _transform = nullptr;
    bool overrideBack = false;
    // Pop-ups sit over the current screen and keep it; screens replace each other.
    bool popup = false;
    // The node the opening and closing animations scale (the panel itself when unset).
    engine::Node* body = nullptr;

    static constexpr float kOpenTime = 0.25f;   // ease-out-back pop
    static constexpr float kCloseTime = 0.15f;  // ease-in

protected:
    // The animator's states: the pop-in on enable, the closing animation on "Close".
    void WireAnimator();
    bool closing_ = false;
};

// Has no behaviour of its own; nothing shows it yet.
class LoadingUI : public engine::ComponentT<LoadingUI, Panel> {
public:
    static LoadingUI* Instance;
    void PostInit() override { Instance = this; }
    ~LoadingUI() override;
};

class PanelManager : public engine::ComponentT<PanelManager> {
public:
    static PanelManager* Instance;
    ~PanelManager() override;
    // Registers the manager and initialises every listed panel, then every
    // direct child's panel in child order (a child without one leaves an empty
    // entry). A panel whose Init throws is logged and skipped.
    void Init();
    // Start-up: the home screen opens.
    void Start() override;
    Panel* GetPanel(int index) const;

    std::vector<Panel*> panels;
    // The topmost panel that is shown (pop-ups above screens, later children above earlier).
    Panel* TopPanel() const;
    // The shown panel of that class name, or null.
    Panel* Find(const std::string& className) const;

    // What opens at start-up; the home screen registers it.
    std::function<void()> openHome;
};

namespace ui {
// A panel's node under the manager, named after the class, with its "Body".
template <class T>
T& AddPanel(engine::Node& manager, const std::string& name, bool popup) {
    engine::Node& n = manager.AddChild(name);
    auto& rt = n.AddComponent<engine::RectTransform>();
    rt.size = {1080, 1920};
    T& panel = n.AddComponent<T>();
    panel.popup = popup;
    engine::Node& b = n.AddChild("Body");
    b.AddComponent<engine::RectTransform>().size = {1080, 1920};
    panel.body = &b;
    n.AddComponent<engine::Animator>();
    n.SetActive(false);
    return panel;
}
}  // namespace ui
