#pragma once
// Where things land on the screen: the orthographic world camera, the UI
// canvases and their elements, and the pointer's hit test against buttons.
// Shared by the drawing back end and the headless frame loop, so a click
// found in a test is the click a player makes. Screen pixels: origin at the
// top left of the game's area, y down.
#include <array>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Math.h"

namespace engine {

class World;

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Vec2 Center() const { return {x + w / 2, y + h / 2}; }
    bool operator==(const ScreenRect&) const = default;
};

struct CameraView {
    Vec2 screen{540, 960};
    Vec2 center;              // world point at the middle of the screen
    float pixelsPerUnit = 96;
    Vec2 WorldToScreen(Vec3 p) const {
        return {screen.x / 2 + (p.x - center.x) * pixelsPerUnit, screen.y / 2 - (p.y - center.y) * pixelsPerUnit};
    }
    Vec3 ScreenToWorld(Vec2 s) const {
        return {center.x + (s.x - screen.x / 2) / pixelsPerUnit, center.y - (s.y - screen.y / 2) / pixelsPerUnit, 0};
    }
};
// Camera::main's view (a camera of size 5 at the origin when there is none).
CameraView MainCameraView(Vec2 screen);

// UI: a canvas fits its reference resolution into the safe area.
struct CanvasView {
    Vec2 origin;      // screen point of the canvas centre
    float scale = 1;  // screen pixels per reference pixel
};
CanvasView CanvasViewOf(const Canvas& canvas, std::array<float, 4> safeArea);
// A screen point as a position in the canvas (reference pixels from its
// centre, y up), and back: for UI that follows something in the world, e.g.
// a coin flying from a level cell to the coin counter.
Vec3 ScreenToCanvas(const CanvasView& view, Vec2 screen);
Vec2 CanvasToScreen(const CanvasView& view, Vec3 canvasPoint);

// One UI element in drawing order.
struct UiItem {
    Node* node = nullptr;
    const Canvas* canvas = nullptr;
    ScreenRect rect;
    float scale = 1;  // screen pixels per reference pixel, node scale included
    float rotation = 0;  // degrees, counter-clockwise
};
// Every shown UI element (a node with a RectTransform under a shown Canvas),
// canvases by sortingOrder then tree order, parents before children.
void CollectUi(Node& root, std::array<float, 4> safeArea, std::vector<UiItem>& out);

// The button a click at `point` reaches: the topmost raycast target (an image
// or label with raycastTarget, or a button's own rectangle) under the point,
// then up its parents to the first Button. Null when that button is not
// interactable or there is none.
Button* HitTestButton(Node& root, std::array<float, 4> safeArea, Vec2 point);

// Sprites in drawing order: sortingOrder, then tree order. Hidden subtrees and
// disabled renderers are left out.
void CollectSprites(Node& root, std::vector<SpriteRenderer*>& out);
void CollectMasks(Node& root, std::vector<SpriteMask*>& out);
void CollectParticles(Node& root, std::vector<ParticleSystem*>& out);

}  // namespace engine
