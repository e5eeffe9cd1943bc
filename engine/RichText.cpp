/*
 * Turns label markup into a flat list of runs in one pass from left to right. Open sizes and
 * colours sit on stacks, bold and strike in depth counters, while text gathers in one pending run
 * that is closed at a newline or a recognised tag. A tag that is unknown or has a bad value stays
 * in the text as written, so parsing has no failure result. PlainText goes through the same parser
 * and drops the styles.
 */
#include "engine/RichText.h"

#include <charconv>
#include <cstdlib>

namespace engine {
namespace {
// The whole string must be a number, so "12px" fails and leaves out untouched. The copy gives
// strtof the terminating zero that a view may lack.
bool ParseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    std::string tmp(s);
    char* end = nullptr;
    float v = std::strtof(tmp.c_str(), &end);
    if (end != tmp.c_str() + tmp.size()) return false;
    out = v;
    return true;
}

// Takes six or eight hex digits after '#', optionally in double quotes; with six, alpha stays 255.
// "#FF8000" gives 255, 128, 0, 255.
std::optional<Color> ParseColor(std::string_view s) {
    if (!s.empty() && s.front() == '"' && s.size() >= 2 && s.back() == '"') s = s.substr(1, s.size() - 2);
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return std::nullopt;
    uint8_t c[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, v, 16);
        // from_chars stops quietly at the first character that is not a hex digit, so a pair such
        // as "1G" shows only in where it stopped.
        if (r.ec != std::errc() || r.ptr != s.data() + 3 + i) return std::nullopt;
        c[i / 2] = uint8_t(v);
    }
    return Color{c[0], c[1], c[2], c[3]};
}
}  // namespace

std::vector<TextRun> ParseRichText(std::string_view m, float baseSize, bool bold) {
    std::vector<TextRun> runs;
    // The bottom entry of each stack is never popped, so back() stays valid after stray closing
    // tags.
    std::vector<float> sizes{baseSize};
    std::vector<std::optional<Color>> colors{std::nullopt};
    int boldDepth = bold ? 1 : 0, strikeDepth = 0;
    TextRun cur;
    auto style = [&](TextRun& r) {
        r.size = sizes.back();
        r.bold = boldDepth > 0;
        r.strike = strikeDepth > 0;
        r.color = colors.back();
    };
    auto flush = [&] {
        // Empty runs are dropped, so adjacent tags leave no blank entries.
        if (!cur.text.empty()) runs.push_back(cur);
        cur = TextRun{};
        style(cur);
    };
    style(cur);
    size_t i = 0;
    while (i < m.size()) {
        char ch = m[i];
        if (ch == '\n') {
            flush();
            TextRun br;
            style(br);
            br.lineBreak = true;
            runs.push_back(br);
            ++i;
            continue;
        }
        // Dropped, so "\r\n" makes one break.
        if (ch == '\r') { ++i; continue; }
        if (ch != '<') { cur.text += ch; ++i; continue; }
        size_t close = m.find('>', i);
        if (close == std::string_view::npos) { cur.text += m.substr(i); break; }
        std::string_view tag = m.substr(i + 1, close - i - 1);
        std::string_view name = tag, value;
        if (auto eq = tag.find('='); eq != std::string_view::npos) { name = tag.substr(0, eq); value = tag.substr(eq + 1); }
        bool known = true;
        if (tag == "br" || tag == "br/" || tag == "br /") {
            flush();
            TextRun br;
            style(br);
            br.lineBreak = true;
            runs.push_back(br);
        } else if (tag == "s") { flush(); ++strikeDepth; }
        else if (tag == "/s") { flush(); if (strikeDepth) --strikeDepth; }
        else if (tag == "b") { flush(); ++boldDepth; }
        else if (tag == "/b") { flush(); if (boldDepth) --boldDepth; }
        else if (tag == "/size") { flush(); if (sizes.size() > 1) sizes.pop_back(); }
        else if (tag == "/color") { flush(); if (colors.size() > 1) colors.pop_back(); }
        else if (name == "size") {
            float v = 0;
            bool percent = !value.empty() && value.back() == '%';
            std::string_view num = percent ? value.substr(0, value.size() - 1) : value;
            bool relative = !percent && !num.empty() && (num[0] == '+' || num[0] == '-');
            if (ParseFloat(num, v) && (percent || relative || v > 0)) {
                flush();
                // A percentage is of the base size and does not compound when nested; a signed
                // value adds to the enclosing size. With base 40, "50%" gives 20, and "+10" inside
                // it gives 30.
                float s = percent ? baseSize * v / 100 : relative ? sizes.back() + v : v;
                sizes.push_back(s > 1 ? s : 1);
            } else known = false;
        } else if (name == "color") {
            if (auto c = ParseColor(value)) { flush(); colors.push_back(c); }
            else known = false;
        } else if (name == "sprite") {
            int idx = -1;
            auto r = std::from_chars(value.data(), value.data() + value.size(), idx);
            if (r.ec == std::errc() && r.ptr == value.data() + value.size() && idx >= 0) {
                flush();
                TextRun pic;
                style(pic);
                pic.sprite = idx;
                runs.push_back(pic);
            } else known = false;
        } else known = false;
        if (!known) cur.text += m.substr(i, close - i + 1);
        if (cur.text.empty()) style(cur);  // text after a tag takes the new style
        i = close + 1;
    }
    flush();
    return runs;
}

std::string PlainText(std::string_view markup) {
    std::string out;
    // The base size of 10 affects only run sizes, which are ignored here.
    for (auto& r : ParseRichText(markup, 10)) out += r.lineBreak ? "\n" : r.text;
    return out;
}

}  // namespace engine
