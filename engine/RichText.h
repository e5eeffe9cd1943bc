#pragma once
// The label markup (see Label in Components.h), parsed into runs of one style.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct TextRun {
    std::string text;   // UTF-8, empty for a picture or a line break
    float size = 40;    // reference pixels
    bool bold = false;
    bool strike = false;
    std::optional<Color> color;  // none: the label's colour
    int sprite = -1;    // >= 0: picture index instead of text
    bool lineBreak = false;
    bool operator==(const TextRun&) const = default;
};

std::vector<TextRun> ParseRichText(std::string_view markup, float baseSize, bool bold = false);
// The text without markup (pictures dropped, breaks as "\n").
std::string PlainText(std::string_view markup);

}  // namespace engine
