#pragma once
// Drawable and UI components. They hold what is drawn; the back end draws it.
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace engine {

enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

// A picture is named by its asset path ("Sprites/rock.svg"); empty draws a
// plain rectangle in `color`.
class SpriteRenderer : public ComponentT<SpriteRenderer> {
public:
    WRIGGLE_COMPONENT_KIND(SpriteRenderer, kKindSpriteRenderer)
    std::string sprite;
    Vec2 size{1, 1};  // world units
    Color color{255, 255, 255, 255};
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;
    MaskInteraction maskInteraction = MaskInteraction::None;
};

// Cuts what sprites with a mask interaction show. Its area is its node's
// world position +/- size / 2.
class SpriteMask : public ComponentT<SpriteMask> {
public:
    WRIGGLE_COMPONENT_KIND(SpriteMask, kKindSpriteMask)
    std::string sprite;
    Vec2 size{1, 1};
};

class Camera : public ComponentT<Camera> {
public:
    float orthographicSize = 5;  // half the visible height, world units
    Color background{30, 30, 40, 255};
    static Camera* main;
    void Awake() override { if (!main) main = this; }
    ~Camera() override { if (main == this) main = nullptr; }
};

// UI elements live under a node with a Canvas; their transform's position is
// in reference pixels from the canvas centre, y up.
class Canvas : public ComponentT<Canvas> {
public:
    WRIGGLE_COMPONENT_KIND(Canvas, kKindCanvas)
    Vec2 referenceResolution{1080, 1920};
    int sortingOrder = 0;
};

class RectTransform : public ComponentT<RectTransform> {
public:
    WRIGGLE_COMPONENT_KIND(RectTransform, kKindRectTransform)
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

class Image : public ComponentT<Image> {
public:
    WRIGGLE_COMPONENT_KIND(Image, kKindImage)
    std::string sprite;
    Color color{255, 255, 255, 255};
    float fillAmount = 1;  // 0..1, horizontal fill
    bool raycastTarget = true;
    bool preserveAspect = false;  // fit the picture inside the rectangle, centred
    // Sizes the node's RectTransform to the picture's own pixel size; false
    // (and nothing changed) when there is no such picture.
    bool SetNativeSize();
};

// Flat convex shapes filled in one colour inside a UI rectangle, edges
// smoothed. Turning them costs no more than drawing them, where a turned
// picture is re-sampled whole every frame (a spinning glow behind a reward).
// Points are fractions of the rectangle: (0, 0) its centre, (0.5, 0.5) its
// upper right corner.
class UiShapes : public ComponentT<UiShapes> {
public:
    WRIGGLE_COMPONENT_KIND(UiShapes, kKindUiShapes)
    std::vector<std::vector<Vec2>> polygons;
    Color color{255, 255, 255, 255};
};

// Clicked when the pointer is pressed and released over it (see View.h for
// which element a press reaches).
class Button : public ComponentT<Button> {
public:
    WRIGGLE_COMPONENT_KIND(Button, kKindButton)
    Button() = default;
    Button(const Button& o) : ComponentT<Button>(o), interactable(o.interactable), onClick(o.onClick) {}
    ~Button() override;
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    void RemoveAllListeners() { onClick.clear(); }
    void Click() { if (interactable) { auto copy = onClick; for (auto& f : copy) if (f) f(); } }
};

enum class TextAlign { Left, Center, Right };

// Rich text, drawn inside its RectTransform (centred on its node without one):
//   "<br>" line break (so is "\n");  "<s>" .. "</s>" strike-through;
//   "<size=N>" font size N reference pixels ("N%" of fontSize, "+N"/"-N"
//   relative), "</size>" back;  "<sprite=N>" picture N of spriteAssets, a
//   square as tall as the text (0 is the coin);  "<b>" .. "</b>" bold;
//   "<color=#RRGGBB[AA]>" .. "</color>".  Any other tag is shown as written.
// Lines wrap at spaces to the rectangle's width (wordWrap); with bestFit the
// text shrinks until it fits the rectangle.
class Label : public ComponentT<Label> {
public:
    WRIGGLE_COMPONENT_KIND(Label, kKindLabel)
    std::string text;
    float fontSize = 40;  // reference pixels
    Color color{255, 255, 255, 255};
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    bool bestFit = true;
    bool wordWrap = true;
    bool raycastTarget = false;
    // Shown in the player's language (Captions::Show); off for names and
    // texts the player typed.
    bool translate = true;
    // Pictures for "<sprite=N>", by index.
    static std::vector<std::string> spriteAssets;
};

// Shows another label's text on its node's label: a shadow or an outline
// drawn behind it. The world copies the text of every shown one in one pass
// right after the frame's Updates: an Update each cost more than the copy.
class LabelMirror : public ComponentT<LabelMirror> {
public:
    WRIGGLE_COMPONENT_KIND(LabelMirror, kKindLabelMirror)
    LabelMirror() = default;
    // A copy (Instantiate) finds its own node's label.
    LabelMirror(const LabelMirror& o) : ComponentT<LabelMirror>(o), source(o.source) {}
    Label* source = nullptr;
    // Copies the source's text and its language flag now.
    void Sync();
    // The world's pass: the same, when started, shown and enabled, unless the
    // source still shows what was last copied (then only the source is read).
    void SyncIfShown() {
        if (source && seenSource_ == source && source->translate == seenTranslate_ && Same(source->text, seen_))
            return;
        if (started && IsActiveAndEnabled()) Sync();
    }

private:
    static bool Same(const std::string& a, const std::string& b);
    Label* own_ = nullptr;  // looked up once: components stay with their node
    // What the last copy took, and from which label.
    const Label* seenSource_ = nullptr;
    std::string seen_;
    bool seenTranslate_ = true;
};

}  // namespace engine
