// The shipped fonts are cut down to what the game shows (scripts/make_fonts.py):
// every letter of every catalogue, and every language's name, must still be in
// the fonts its language draws with, in both weights, or it shows as a box.
#include <gtest/gtest.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Captions.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

std::vector<char32_t> Codepoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

struct Font {
    TTF_Font* font = nullptr;
    explicit Font(const fs::path& path) : font(TTF_OpenFont(path.c_str(), 24)) {}
    ~Font() { if (font) TTF_CloseFont(font); }
    bool Has(char32_t c) const { return font && TTF_GlyphIsProvided32(font, Uint32(c)); }
};

}  // namespace

// The game draws a word with the first font of the chain that has all its
// letters: the language's own font, the default one, the other languages' fonts.
TEST(Fonts, EveryWordOfEveryCatalogueHasOneFontWithAllItsLetters) {
    ASSERT_EQ(TTF_Init(), 0);
    const fs::path assets(WRIGGLE_ASSETS);
    std::string names;  // on the settings page in every language
    for (const Language& l : Languages()) names += l.name + " ";
    for (const Language& l : Languages()) {
        for (bool boldWeight : {false, true}) {
            std::vector<std::unique_ptr<Font>> chain;
            auto add = [&](const Language& from) {
                const std::string& file = boldWeight ? from.boldFont : from.font;
                if (!file.empty()) chain.push_back(std::make_unique<Font>(assets / file));
            };
            add(l);
            chain.push_back(std::make_unique<Font>(assets / "fonts" / (boldWeight ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")));
            for (const Language& other : Languages())
                if (other.code != l.code) add(other);
            for (auto& f : chain) ASSERT_TRUE(f->font) << l.code << ": " << TTF_GetError();

            std::vector<std::string> texts{names};
            if (l.code != "en") {
                std::ifstream in(assets / "lang" / (l.code + ".po"));
                ASSERT_TRUE(in) << l.code;
                std::string text((std::istreambuf_iterator<char>(in)), {});
                auto cat = Catalogue::Parse(text);
                ASSERT_TRUE(cat) << l.code;
                for (const auto& e : cat->Entries()) texts.insert(texts.end(), e.strings.begin(), e.strings.end());
            }
            for (const std::string& text : texts) {
                size_t at = 0;
                while (at < text.size()) {
                    size_t end = text.find(' ', at);
                    if (end == std::string::npos) end = text.size();
                    const std::string word = text.substr(at, end - at);
                    at = end + 1;
                    bool drawn = false;
                    for (auto& f : chain) {
                        bool all = true;
                        for (char32_t c : Codepoints(word)) all = all && (c <= 0x20 || f->Has(c));
                        if (all) { drawn = true; break; }
                    }
                    EXPECT_TRUE(drawn) << l.code << (boldWeight ? " bold" : "") << ": no font has every letter of \""
                                       << word << "\"";
                }
            }
        }
    }
    TTF_Quit();
}
