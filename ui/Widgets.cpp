/*
 * Assembles menu pieces as nodes with a RectTransform and a drawing component, and gives buttons
 * their pressed look. Images start with presses switched off, and the dim and the button faces
 * switch them back on, so decorations let presses through. AddButton keeps the Button and
 * PressLook on the outer node and the visuals in a child named "Content". Other files find that
 * child by name to add icons, so its name and place must stay.
 */
#include "ui/Widgets.h"

#include <cmath>

#include "engine/View.h"
#include "engine/World.h"
#include "services/ads/MasterControl.h"

namespace ui {

engine::Node& AddRect(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size) {
    engine::Node& n = parent.AddChild(name);
    n.transform.localPosition = {pos.x, pos.y, 0};
    n.AddComponent<engine::RectTransform>().size = size;
    return n;
}

engine::Image& AddImage(engine::Node& parent, const std::string& name, const std::string& sprite, engine::Vec2 pos,
                        engine::Vec2 size, engine::Color color) {
    engine::Node& n = AddRect(parent, name, pos, size);
    auto& img = n.AddComponent<engine::Image>();
    img.sprite = sprite;
    img.color = color;
    img.raycastTarget = false;
    return img;
}

engine::Label& AddLabel(engine::Node& parent, const std::string& name, const std::string& text, engine::Vec2 pos,
                        engine::Vec2 size, float fontSize, bool bold, engine::Color color) {
    engine::Node& n = AddRect(parent, name, pos, size);
    auto& l = n.AddComponent<engine::Label>();
    l.text = text;
    l.fontSize = fontSize;
    l.bold = bold;
    l.color = color;
    return l;
}

engine::Image& AddDim(engine::Node& parent) {
    // Far larger than the 1080 x 1920 reference canvas, so screens of other proportions are
    // covered as well.
    auto& dim = AddImage(parent, "Dim", "", {0, 0}, {4000, 6000}, {20, 20, 34, 150});
    dim.raycastTarget = true;
    return dim;
}

namespace {
// The node's rectangle on screen, as the UI drawing places it.
bool ScreenRectOf(engine::Node& n, engine::ScreenRect& out) {
    auto* rt = n.GetComponent<engine::RectTransform>();
    engine::World* world = engine::World::Current();
    if (!rt || !world) return false;
    for (engine::Node* p = n.Parent(); p; p = p->Parent()) {
        auto* canvas = p->GetComponent<engine::Canvas>();
        if (!canvas) continue;
        auto view = engine::CanvasViewOf(*canvas, world->GetPlatform().SafeArea());
        engine::Vec3 local = p->InverseTransformPoint(n.WorldPosition());
        engine::Vec3 s = n.LossyScale(), cs = p->LossyScale();
        // Both scales include the canvas's own, so dividing leaves the node's scale within the
        // canvas. A 200 wide node at scale 0.5 in a canvas at 0.25, with view scale 0.5, comes out
        // 200 wide.
        float w = rt->size.x * std::fabs(cs.x != 0 ? s.x / cs.x : 0) * view.scale;
        float h = rt->size.y * std::fabs(cs.y != 0 ? s.y / cs.y : 0) * view.scale;
        engine::Vec2 c = engine::CanvasToScreen(view, local);
        // Screen y runs down while the pivot is counted from the bottom. With a height of 100 and
        // the point at y 300, pivot 0.5 puts the top at 250 and pivot 0 puts it at 200.
        out = {c.x - w * rt->pivot.x, c.y - h * (1 - rt->pivot.y), w, h};
        return true;
    }
    return false;
}
}  // namespace

void PressLook::Update(float) {
    engine::World* world = engine::World::Current();
    if (!world || !content) return;
    auto& in = world->GetInput();
    // Up and not held: nothing changes until the pointer is held again.
    if (!down_ && !in.PointerHeld()) return SleepUpdates(Sleep::UntilPointer);
    bool down = false;
    if (in.PointerHeld()) {
        auto* b = node().GetComponent<engine::Button>();
        engine::ScreenRect r;
        // Tested again on each update while the pointer is held: sliding off lifts the button and
        // sliding back presses it. Only the look changes here.
        down = b && b->interactable && ScreenRectOf(node(), r) && r.Contains(in.PointerPosition());
    }
    if (down == down_) return;
    down_ = down;
    // A relative move, made only when the state changes, so down and up cancel out exactly.
    content->transform.localPosition.y += down ? -depth : depth;
}

ButtonParts AddButton(engine::Node& parent, const std::string& name, const std::string& face, engine::Vec2 pos,
                      engine::Vec2 size, const std::string& caption, float fontSize, std::function<void()> onClick) {
    ButtonParts parts;
    engine::Node& n = AddRect(parent, name, pos, size);
    parts.node = &n;
    parts.button = &n.AddComponent<engine::Button>();
    if (onClick) parts.button->AddListener(std::move(onClick));
    // The face's shadow is the bottom 1/12 of its picture; the content sits on the raised part.
    engine::Node& content = AddRect(n, "Content", {0, 0}, size);
    parts.face = &AddImage(content, "Face", face, {0, 0}, size);
    parts.face->raycastTarget = true;
    auto& look = n.AddComponent<PressLook>();
    look.content = &content;
    // The travel is 6% of the height but at least 4: a height of 180 gives 10.8, while 50 would
    // give 3 and is raised to 4.
    look.depth = std::max(4.f, size.y * 0.06f);
    if (!caption.empty()) {
        const engine::Vec2 box{size.x * 0.86f, size.y * 0.62f};
        const float lift = size.y * 0.04f;
        auto& shadow = AddLabel(content, "CaptionShadow", caption, {0, lift - 4}, box, fontSize, true, kOutline);
        parts.caption = &AddLabel(content, "Caption", caption, {0, lift}, box, fontSize, true, kWhite);
        // Without this the shadow would keep the old words when a caller changes the caption
        // later.
        shadow.node().AddComponent<LabelShadow>().source = parts.caption;
    }
    return parts;
}


std::string Format(std::string text, const std::string& a, const std::string& b) {
    for (auto [key, value] : {std::pair<const char*, const std::string*>{"{0}", &a}, {"{1}", &b}}) {
        // The search resumes after the inserted value, so a value that itself contains the key
        // cannot make the loop endless. The 3 below is the length of a key.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value->size()))
            text.replace(at, 3, *value);
    }
    return text;
}
std::string Format(std::string text, int a) { return Format(std::move(text), std::to_string(a)); }
std::string Format(std::string text, int a, int b) {
    return Format(std::move(text), std::to_string(a), std::to_string(b));
}

bool HasStore() {
    auto* m = MasterControl::Instance;
    return m && m->Purchases().Available();
}

}  // namespace ui
