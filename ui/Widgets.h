#pragma once
// Small builders for the menus' drawn pieces: rectangles, pictures, labels
// and buttons with a face, a caption and the press-down look. Positions are
// reference pixels (1080 x 1920 canvas) from the parent's centre, y up.
#include <functional>
#include <string>

#include "engine/Components.h"
#include "engine/Node.h"

namespace ui {

inline constexpr engine::Color kOutline{43, 43, 58, 255};
inline constexpr engine::Color kInk{60, 52, 72, 255};      // body text on light panels
inline constexpr engine::Color kWhite{255, 255, 255, 255};

engine::Node& AddRect(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size);
engine::Image& AddImage(engine::Node& parent, const std::string& name, const std::string& sprite, engine::Vec2 pos,
                        engine::Vec2 size, engine::Color color = kWhite);
engine::Label& AddLabel(engine::Node& parent, const std::string& name, const std::string& text, engine::Vec2 pos,
                        engine::Vec2 size, float fontSize, bool bold = true, engine::Color color = kWhite);
// A dimmed full-screen backdrop that also keeps presses from reaching what is under a pop-up.
engine::Image& AddDim(engine::Node& parent);

struct ButtonParts {
    engine::Node* node = nullptr;
    engine::Button* button = nullptr;
    engine::Image* face = nullptr;
    engine::Label* caption = nullptr;  // null without a caption
};
// A button named after its handler ("Button_PlayNow"): a face picture, a
// caption in white bold with the outline colour as shadow, pressed down by
// the shadow's depth while held.
ButtonParts AddButton(engine::Node& parent, const std::string& name, const std::string& face, engine::Vec2 pos,
                      engine::Vec2 size, const std::string& caption, float fontSize, std::function<void()> onClick);

// Moves the button's content down while the pointer holds it, like a key.
class PressLook : public engine::ComponentT<PressLook> {
public:
    engine::Node* content = nullptr;
    float depth = 10;  // reference px
    void Update(float) override;

private:
    bool down_ = false;
};

// Keeps a shadow label's text equal to its source's.
class LabelShadow : public engine::ComponentT<LabelShadow, engine::LabelMirror> {};

// A store stands behind the purchases (a phone's, or the test store). Offers
// that need one (paid packs, the removal of advertisements, buying hints)
// are not shown without it.
bool HasStore();

// "{0}" (and "{1}") filled in.
std::string Format(std::string text, const std::string& a, const std::string& b = "");
std::string Format(std::string text, int a);
std::string Format(std::string text, int a, int b);

}  // namespace ui
