/*
 * Maps the world camera and the UI canvases to screen pixels, and flattens the node tree into
 * lists of what is shown, in drawing order. CollectUi gathers the enabled canvases, sorts them and
 * walks the nodes below each one. HitTestButton runs that same collection and reads it from the
 * back, so what is drawn last is hit first. Sprites, masks and particles share one templated walk.
 * Nothing is kept between calls: each call reads the tree as it stands.
 */
#include "engine/View.h"

#include <algorithm>
#include <cmath>

namespace engine {

CameraView MainCameraView(Vec2 screen) {
    CameraView v;
    v.screen = screen;
    float size = 5;
    if (Camera* cam = Camera::main; cam && cam->nodePtr()) {
        size = cam->orthographicSize;
        Vec3 p = cam->node().WorldPosition();
        v.center = {p.x, p.y};
    }
    // The size is half the visible height in world units: 960 pixels at size 5 give 960 / 10 = 96
    // pixels per unit. A size of zero or less falls back to 1.
    v.pixelsPerUnit = size > 0 ? screen.y / (2 * size) : 1;
    return v;
}

CanvasView CanvasViewOf(const Canvas& canvas, std::array<float, 4> safe) {
    CanvasView v;
    v.origin = {safe[0] + safe[2] / 2, safe[1] + safe[3] / 2};
    float rw = canvas.referenceResolution.x > 0 ? canvas.referenceResolution.x : 1;
    float rh = canvas.referenceResolution.y > 0 ? canvas.referenceResolution.y : 1;
    // The smaller ratio lets the whole reference area fit: a 540x960 safe area with a 1080x1080
    // reference gives min(0.5, 0.89) = 0.5, leaving room above and below.
    v.scale = std::min(safe[2] / rw, safe[3] / rh);
    return v;
}

Vec3 ScreenToCanvas(const CanvasView& v, Vec2 p) {
    float k = v.scale != 0 ? v.scale : 1;
    return {(p.x - v.origin.x) / k, (v.origin.y - p.y) / k, 0};
}

Vec2 CanvasToScreen(const CanvasView& v, Vec3 c) { return {v.origin.x + c.x * v.scale, v.origin.y - c.y * v.scale}; }

namespace {
// Tests only ActiveSelf, because the callers come down from nodes already known to be shown. A
// node without an enabled RectTransform adds no item, but its children are still walked.
void Walk(Node& n, const Canvas* canvas, const CanvasView& view, std::vector<UiItem>& out) {
    if (!n.ActiveSelf() || !n.SubtreeHas(kKindRectTransform)) return;
    if (auto* rt = n.GetComponent<RectTransform>(); rt && rt->enabled) {
        const Node& cn = canvas->node();
        // Position and scale are taken relative to the canvas node, so moving or scaling that node
        // itself does not shift its UI on screen.
        Vec3 local = cn.InverseTransformPoint(n.WorldPosition());
        Vec3 s = n.LossyScale(), cs = cn.LossyScale();
        float sx = cs.x != 0 ? s.x / cs.x : 0, sy = cs.y != 0 ? s.y / cs.y : 0;
        float w = rt->size.x * std::fabs(sx) * view.scale, h = rt->size.y * std::fabs(sy) * view.scale;
        Vec2 c{view.origin.x + local.x * view.scale, view.origin.y - local.y * view.scale};
        UiItem item;
        item.node = &n;
        item.canvas = canvas;
        // Pivot y counts upwards while screen y counts down, hence 1 - pivot.y: with pivot.y 0 and
        // h 100 the top lies at c.y - 100 and the pivot on the bottom edge.
        item.rect = {c.x - w * rt->pivot.x, c.y - h * (1 - rt->pivot.y), w, h};
        item.scale = view.scale * std::fabs(sy);
        item.rotation = n.WorldRotationZ() - cn.WorldRotationZ();
        out.push_back(item);
    }
    // A nested canvas is left to its own turn in CollectUi, so its elements are not listed twice.
    // When it is disabled, what lies directly under it is not listed at all.
    for (auto& ch : n.Children())
        if (!ch->GetComponent<Canvas>()) Walk(*ch, canvas, view, out);
}

void FindCanvases(Node& n, std::vector<Canvas*>& out) {
    if (!n.ActiveSelf() || !n.SubtreeHas(kKindCanvas)) return;
    if (auto* c = n.GetComponent<Canvas>(); c && c->enabled) out.push_back(c);
    for (auto& ch : n.Children()) FindCanvases(*ch, out);
}
}  // namespace

// Appends to `out` without clearing it, unlike the collectors for sprites, masks and particles.
void CollectUi(Node& root, std::array<float, 4> safe, std::vector<UiItem>& out) {
    if (!root.ActiveInHierarchy()) return;
    std::vector<Canvas*> canvases;
    FindCanvases(root, canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        CanvasView view = CanvasViewOf(*c, safe);
        for (auto& ch : c->node().Children())
            if (!ch->GetComponent<Canvas>()) Walk(*ch, c, view, out);
    }
}

Button* HitTestButton(Node& root, std::array<float, 4> safe, Vec2 point) {
    std::vector<UiItem> items;
    CollectUi(root, safe, items);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Node& n = *it->node;
        if (!it->rect.Contains(point)) continue;
        auto* img = n.GetComponent<Image>();
        auto* label = n.GetComponent<Label>();
        auto* own = n.GetComponent<Button>();
        bool target = (img && img->enabled && img->raycastTarget) || (label && label->enabled && label->raycastTarget) ||
                      (own && own->enabled);
        if (!target) continue;
        // The first enabled button on the way up settles the search, even if it is not
        // interactable. The canvas node is tested too before the climb stops there.
        for (Node* p = &n; p; p = p->Parent()) {
            if (auto* b = p->GetComponent<Button>(); b && b->enabled)
                return b->interactable ? b : nullptr;
            if (p == &it->canvas->node()) break;
        }
        return nullptr;  // the topmost target takes the click even when it is no button
    }
    return nullptr;
}

namespace {
// The kind bit stands in for a dynamic_cast, so a class that carries T's bit has to derive from T.
template <class T>
void WalkComponents(Node& n, std::vector<T*>& out) {
    if (!n.ActiveSelf() || !n.SubtreeHas(T::kKind)) return;
    for (auto& c : n.Components())
        if (c->KindBits() & T::kKind)
            if (auto* t = static_cast<T*>(c.get()); t->enabled) out.push_back(t);
    for (auto& ch : n.Children()) WalkComponents(*ch, out);
}
}  // namespace

void CollectSprites(Node& root, std::vector<SpriteRenderer*>& out) {
    out.clear();
    if (!root.ActiveInHierarchy()) return;
    WalkComponents(root, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
}

void CollectParticles(Node& root, std::vector<ParticleSystem*>& out) {
    out.clear();
    if (!root.ActiveInHierarchy()) return;
    WalkComponents(root, out);
}

void CollectMasks(Node& root, std::vector<SpriteMask*>& out) {
    out.clear();
    if (!root.ActiveInHierarchy()) return;
    WalkComponents(root, out);
}

}  // namespace engine
