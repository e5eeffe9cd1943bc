/*
 * Opens, closes and registers panels. PanelManager::Init initialises the panels, and Panel::Init
 * wires each one's animator before its own PostInit. Active and Deactive switch the node at once,
 * while Hide only fires the "Close" trigger and lets the closing tween call Deactive at its end.
 * closing_ links these steps: it is true from Hide until the panel is switched off or opened
 * again.
 */
#include "ui/Panel.h"

#include <exception>

#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

PanelManager* PanelManager::Instance = nullptr;
LoadingUI* LoadingUI::Instance = nullptr;

LoadingUI::~LoadingUI() {
    if (Instance == this) Instance = nullptr;
}

// The body fallback must precede PostInit, which may then rely on ani, _transform and body; ani is
// still null if the node has no animator.
void Panel::Init() {
    ani = node().GetComponent<engine::Animator>();
    _transform = &node();
    if (!body) body = &node();
    WireAnimator();
    PostInit();
}

void Panel::WireAnimator() {
    if (!ani) return;
    ani->defaultState = "Open";
    ani->transitions["Close"] = "Closing";
    ani->onState["Open"] = [this](engine::Animator&) {
        // Full screens replace each other at once; pop-ups pop.
        if (!body || !popup) return;
        engine::tween::Kill(body);
        // Reduced motion: the pop-up is simply there, without the overshoot.
        auto* w = engine::World::Current();
        if (w && w->Access().reduceMotion) {
            body->transform.localScale = {1, 1, 1};
            return;
        }
        body->transform.localScale = {0.85f, 0.85f, 1};
        engine::tween::Scale(*body, {1, 1, 1}, kOpenTime).SetEase(engine::Ease::OutBack).SetTarget(body);
    };
    ani->onState["Closing"] = [this](engine::Animator&) {
        if (!body) { Deactive(); return; }
        engine::tween::Kill(body);
        // The check of closing_ keeps a panel that was reopened during the animation from being
        // switched off by the old tween.
        engine::tween::Scale(*body, {0.8f, 0.8f, 1}, kCloseTime)
            .SetEase(engine::Ease::InQuad)
            .SetTarget(body)
            .OnComplete([this] { if (closing_) Deactive(); });
    };
}

// Also rescues a panel that is halfway closed: the tween is killed and the scale, by then between
// 1 and 0.8, is put back.
void Panel::Active() {
    closing_ = false;
    if (body) {
        engine::tween::Kill(body);
        body->transform.localScale = {1, 1, 1};
    }
    node().SetActive(true);
    overrideBack = false;
}

void Panel::Deactive() {
    closing_ = false;
    if (body) {
        engine::tween::Kill(body);
        body->transform.localScale = {1, 1, 1};
    }
    node().SetActive(false);
}

void Panel::Hide() {
    if (!node().ActiveSelf()) return;
    if (!ani) { Deactive(); return; }
    closing_ = true;
    ani->SetTrigger("Close");
}

PanelManager::~PanelManager() {
    if (Instance == this) Instance = nullptr;
}

void PanelManager::Init() {
    Instance = this;
    for (Panel* p : panels)
        if (p) p->Init();
    for (size_t i = 0; i < node().ChildCount(); ++i) {
        Panel* p = node().Child(i)->GetComponent<Panel>();
        // Added before Init and even when null, so a failing or missing panel does not shift the
        // indexes GetPanel uses.
        panels.push_back(p);
        if (!p) continue;
        try {
            p->Init();
        } catch (const std::exception& e) {
            engine::LogError("PANEL " + node().Child(i)->name + " FAILED TO INITIALISE: " + e.what());
        } catch (...) {
            engine::LogError("PANEL " + node().Child(i)->name + " FAILED TO INITIALISE");
        }
    }
}

void PanelManager::Start() {
    if (openHome) openHome();
}

Panel* PanelManager::GetPanel(int index) const {
    if (index < 0 || size_t(index) >= panels.size()) return nullptr;
    return panels[size_t(index)];
}

Panel* PanelManager::TopPanel() const {
    Panel* top = nullptr;
    bool topIsPopup = false;
    for (size_t i = 0; i < node().ChildCount(); ++i) {
        Panel* p = node().Child(i)->GetComponent<Panel>();
        if (!p || !p->IsShown()) continue;
        // A later panel wins unless it is a screen and the current top is a pop-up: for screen,
        // pop-up, screen the answer is the pop-up.
        if (!top || p->popup || !topIsPopup) {
            top = p;
            topIsPopup = p->popup;
        }
    }
    return top;
}

// Compares node names and returns the first match, whether or not it is shown.
Panel* PanelManager::Find(const std::string& className) const {
    for (Panel* p : panels)
        if (p && p->PanelName() == className) return p;
    return nullptr;
}
