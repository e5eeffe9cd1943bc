#pragma once
// The captions the game shows, in the player's language. Translations are
// gettext catalogues (assets/lang/<code>.po, the template wriggle.pot) so that
// any translation tool reads them. A message's id is its English text; a
// missing catalogue or message shows the English text (one error line each).
//
// Labels show their text through `Captions::Show`, so a caption needs no call
// where it is set: "LEVEL {0}" in a catalogue also matches "LEVEL 12". Code
// that builds a text with a count uses `TrN` for the plural.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Assets;

// A gettext plural formula ("n != 1", "n%10==1 && n%100!=11 ? 0 : ..."),
// evaluated for a count.
class PluralRule {
public:
    PluralRule() = default;  // the English rule
    // Reads a Plural-Forms header value; nothing when it cannot be read.
    static std::optional<PluralRule> Parse(std::string_view header);
    int Forms() const { return forms_; }
    int Index(long long n) const;  // 0 .. Forms()-1

    struct Node;

private:
    int forms_ = 2;
    std::shared_ptr<const Node> expr_;
};

// One catalogue, read from .po text.
class Catalogue {
public:
    struct Entry {
        std::string context;
        std::string id, idPlural;
        std::vector<std::string> strings;  // msgstr or msgstr[0..]
    };
    // Reads .po text. A damaged entry is skipped and named in `problems`;
    // a text with no readable entry at all is nothing.
    static std::optional<Catalogue> Parse(std::string_view text, std::vector<std::string>* problems = nullptr);

    // The translation, or nothing when the message is missing or untranslated.
    const std::string* Find(std::string_view id, std::string_view context = {}) const;
    const std::string* FindPlural(std::string_view id, long long n, std::string_view context = {}) const;
    const PluralRule& Plural() const { return plural_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    const std::string& Header(const std::string& name) const;

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;  // context + '\4' + id
    std::map<std::string, std::string> headers_;
    PluralRule plural_;
};

// A language the game is translated into.
struct Language {
    std::string code;        // "pt_BR": also the catalogue's file name
    std::string name;        // in its own language, for the settings page
    std::string font;        // text font for this language (assets path), empty: the default
    std::string boldFont;
};
const std::vector<Language>& Languages();
// The supported language closest to a locale name ("pt_BR.UTF-8", "de-AT",
// "zh-Hans-CN", "C"); English when none is near.
std::string MatchLanguage(std::string_view locale);
// The system's language from LANGUAGE, LC_ALL, LC_MESSAGES, LANG (in that order).
std::string SystemLocale();

class Captions {
public:
    Captions();
    // Loads "lang/<code>.po" from the assets (English needs no file). An unknown
    // code, or a catalogue missing or damaged, leaves English with one error line.
    void SetLanguage(const std::string& code, Assets& assets);
    const std::string& LanguageCode() const { return code_; }
    const Language& Current() const;
    // Changes whenever the shown language does (drawers rebuild their text caches).
    uint64_t Generation() const { return generation_; }

    // The message in the current language; English (and one error line per
    // message) when it is missing.
    std::string Tr(std::string_view english, std::string_view context = {});
    // The plural form for n, "{0}" replaced by n.
    std::string TrN(std::string_view singular, std::string_view plural, long long n);
    // A label's text as shown: its translation, or a translated pattern with the
    // same "{0}" / "{1}" parts filled in, else the text itself.
    const std::string& Show(const std::string& text);

    // Test support: load a catalogue from text.
    void UseCatalogue(const std::string& code, std::string_view poText);

private:
    struct Pattern {
        std::vector<std::string> pieces;  // literal text around the holes; holes = pieces - 1
        std::vector<int> holes;           // which argument each hole is
        std::vector<bool> named;          // the hole may hold words (a level's name)
        const Catalogue::Entry* entry;
        bool plural;                      // matched through the plural id
    };
    void Install(const std::string& code, std::optional<Catalogue> cat);
    void Missing(std::string_view english);
    std::optional<std::string> MatchPattern(const std::string& text);
    std::string code_ = "en";
    std::optional<Catalogue> cat_;
    std::vector<Pattern> patterns_;
    std::unordered_map<std::string, std::string> shown_;
    std::set<std::string, std::less<>> reported_;
    uint64_t generation_ = 0;
};

// "{0}" and "{1}" in text replaced.
std::string FillIn(std::string text, const std::vector<std::string>& args);
// An English count ("1 move", "12 moves") for a label: shown, it finds its
// plural entry, so other languages get their own forms.
std::string Counted(std::string_view singular, std::string_view plural, long long n);

}  // namespace engine
