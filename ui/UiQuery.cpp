/*
 * Reads the live node tree and reports what can be seen and pressed, without changing it. Panels
 * come from PanelManager, buttons and labels from engine::CollectUi. FindTapTarget joins both
 * directions: it resolves a path to a node, then looks for that node's button in the visible list
 * to get a screen point or a reason for refusal. Nothing is cached, so a result describes only the
 * moment of the call.
 */
#include "ui/UiQuery.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "ui/Panel.h"

namespace ui {
namespace {
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The path scripts use: from the panel (or the canvas) down, without the
// layout-only "Body" and "Content" levels.
std::string PathOf(engine::Node& n) {
    std::vector<std::string> parts;
    for (engine::Node* p = &n; p; p = p->Parent()) {
        // The nearest panel or canvas ends the path and is named even if it is called "Body". The
        // bonus label inside the win screen's advertisement button becomes
        // "WinUI/Button_Ad/Bonus".
        if (p->GetComponent<Panel>() || p->GetComponent<engine::Canvas>()) { parts.push_back(p->name); break; }
        if (p->name != "Body" && p->name != "Content") parts.push_back(p->name);
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
    return out;
}

// Below `from`, the first node of that name that is shown, else the first at all.
engine::Node* FindBelow(engine::Node& from, const std::string& name) {
    engine::Node* hidden = nullptr;
    std::function<engine::Node*(engine::Node&)> walk = [&](engine::Node& n) -> engine::Node* {
        for (auto& ch : n.Children()) {
            if (ch->name == name) {
                if (ch->ActiveInHierarchy()) return ch.get();
                // A hidden match is only remembered; the depth-first walk goes on, through its
                // children too, in case a shown node has the same name.
                if (!hidden) hidden = ch.get();
            }
            if (engine::Node* f = walk(*ch)) return f;
        }
        return nullptr;
    };
    engine::Node* shown = walk(from);
    return shown ? shown : hidden;
}
}  // namespace

std::vector<std::string> PanelsOn() {
    std::vector<std::string> out;
    if (auto* pm = PanelManager::Instance)
        for (Panel* p : pm->panels)
            if (p && p->IsShown()) out.push_back(p->PanelName());
    return out;
}

bool IsPanelOn(engine::World& world, const std::string& name) {
    if (auto* pm = PanelManager::Instance)
        if (Panel* p = pm->Find(name)) return p->IsShown();
    engine::Node* n = FindUiNode(world, name);
    return n && n->ActiveInHierarchy();
}

std::vector<ButtonInfo> VisibleButtons(engine::World& world) {
    std::vector<ButtonInfo> out;
    auto safe = world.GetPlatform().SafeArea();
    std::vector<engine::UiItem> items;
    engine::CollectUi(world.Root(), safe, items);
    for (const auto& item : items) {
        auto* b = item.node->GetComponent<engine::Button>();
        if (!b || !b->enabled) continue;
        ButtonInfo info;
        info.path = PathOf(*item.node);
        info.rect = item.rect;
        info.button = b;
        // The hit test covers the whole tree, so a button under a pop-up's dim is still listed but
        // is not pressable.
        info.pressable = b->interactable && engine::HitTestButton(world.Root(), safe, item.rect.Center()) == b;
        out.push_back(info);
    }
    return out;
}

std::vector<LabelInfo> VisibleLabels(engine::World& world) {
    std::vector<LabelInfo> out;
    std::vector<engine::UiItem> items;
    engine::CollectUi(world.Root(), world.GetPlatform().SafeArea(), items);
    for (const auto& item : items) {
        auto* l = item.node->GetComponent<engine::Label>();
        // Outlined text is built as two labels, and the lower one's name ends in "Shadow".
        // Skipping it keeps each such text from being reported twice.
        if (!l || !l->enabled || l->text.empty() || l->color.a == 0 || EndsWith(item.node->name, "Shadow")) continue;
        out.push_back({PathOf(*item.node), l->text});
    }
    return out;
}

std::string DumpJson(engine::World& world) {
    nlohmann::json j;
    j["panels"] = PanelsOn();
    j["buttons"] = nlohmann::json::array();
    for (const auto& b : VisibleButtons(world))
        j["buttons"].push_back({{"path", b.path},
                                {"rect", {b.rect.x, b.rect.y, b.rect.w, b.rect.h}},
                                {"pressable", b.pressable}});
    j["labels"] = nlohmann::json::array();
    for (const auto& l : VisibleLabels(world)) j["labels"].push_back({{"path", l.path}, {"text", l.text}});
    return j.dump(2);
}

engine::Node* FindUiNode(engine::World& world, const std::string& path) {
    std::vector<std::string> parts;
    // Empty pieces are dropped, so "/A//B/" gives the same parts as "A/B". A path with no names at
    // all finds nothing.
    for (size_t at = 0; at <= path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    if (parts.empty()) return nullptr;
    engine::Node* n = nullptr;
    if (auto* pm = PanelManager::Instance)
        if (Panel* p = pm->Find(parts[0])) n = &p->node();
    if (!n) n = FindBelow(world.Root(), parts[0]);
    for (size_t i = 1; n && i < parts.size(); ++i) n = FindBelow(*n, parts[i]);
    return n;
}

TapTarget FindTapTarget(engine::World& world, const std::string& path) {
    TapTarget t;
    engine::Node* n = FindUiNode(world, path);
    if (!n) { t.why = "no button " + path; return t; }
    auto* b = n->GetComponent<engine::Button>();
    if (!b || !b->enabled) { t.why = path + " is no button"; return t; }
    if (!n->ActiveInHierarchy()) { t.why = path + " is hidden"; return t; }
    for (const auto& info : VisibleButtons(world)) {
        // The match is on the button itself, not its path, because two buttons can share a path.
        if (info.button != b) continue;
        if (!b->interactable) { t.why = path + " is not pressable"; return t; }
        if (!info.pressable) { t.why = path + " is covered by something above it"; return t; }
        t.ok = true;
        t.point = info.rect.Center();
        return t;
    }
    // The node is active in the tree, yet CollectUi did not list its button, so there is no
    // rectangle to press.
    t.why = path + " is hidden";
    return t;
}

}  // namespace ui
