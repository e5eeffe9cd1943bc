/*
 * Shows the game's English captions in the player's language, using .po catalogues keyed by the
 * English text. SetLanguage reads a file, Catalogue::Parse turns it into entries and a plural
 * rule, and Install makes it live and prepares patterns for entries with holes. Lookups then go
 * through Tr and TrN, where the caller names the caption, or through Show, which recognises
 * finished text such as "LEVEL 3" by exact match and then by pattern. Whatever has no translation
 * stays English, and is logged once while a catalogue is installed.
 */
#include "engine/Captions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace engine {

// ---------------------------------------------------------------- plural formulas

struct PluralRule::Node {
    // The kind decides which fields count: Num uses value, N stands for the number asked about,
    // Not uses a, Bin uses op with a and b, Cond reads a ? b : c.
    enum Kind { Num, N, Not, Bin, Cond } kind = Num;
    long long value = 0;
    std::string op;
    std::shared_ptr<const Node> a, b, c;
    long long Eval(long long n) const {
        switch (kind) {
            case Num: return value;
            case N: return n;
            case Not: return !a->Eval(n);
            case Cond: return a->Eval(n) ? b->Eval(n) : c->Eval(n);
            case Bin: break;
        }
        // The right side waits until "&&" and "||" are dealt with, so they skip it when the left
        // side decides, as in C.
        long long x = a->Eval(n);
        if (op == "&&") return x && b->Eval(n);
        if (op == "||") return x || b->Eval(n);
        long long y = b->Eval(n);
        if (op == "==") return x == y;
        if (op == "!=") return x != y;
        if (op == "<") return x < y;
        if (op == ">") return x > y;
        if (op == "<=") return x <= y;
        if (op == ">=") return x >= y;
        if (op == "+") return x + y;
        if (op == "-") return x - y;
        if (op == "*") return x * y;
        // Dividing an integer by zero is undefined in C++, and the formula comes from a file, so a
        // zero divisor yields 0 here and for "%".
        if (op == "/") return y ? x / y : 0;
        if (op == "%") return y ? x % y : 0;
        return 0;
    }
};

namespace {

using NodeP = std::shared_ptr<const PluralRule::Node>;

// Recursive descent over a C-like expression: Ternary calls Level, which goes through the binary
// operators down to Unary. A null node means a syntax error, and each step hands it upward, so
// Parse gives either a whole tree or nothing.
class FormulaParser {
public:
    explicit FormulaParser(std::string_view s) : s_(s) {}
    NodeP Parse() {
        NodeP e = Ternary();
        Skip();
        // Text left over is an error too: "n==1)" parses up to the bracket and is then refused.
        return e && pos_ == s_.size() ? e : nullptr;
    }

private:
    void Skip() { while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_; }
    // Consumes tok if it comes next. On a mismatch only blanks have been passed, so the caller can
    // try another token from the same place.
    bool Eat(std::string_view tok) {
        Skip();
        if (s_.substr(pos_, tok.size()) != tok) return false;
        // "<" must not eat the start of "<=", "=" is never alone.
        if (tok.size() == 1 && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=' && (tok == "<" || tok == ">" || tok == "!"))
            return false;
        pos_ += tok.size();
        return true;
    }
    static NodeP Bin(std::string op, NodeP a, NodeP b) {
        // A missing operand arrives here as null, which spares Level a check of its own.
        if (!a || !b) return nullptr;
        auto n = std::make_shared<PluralRule::Node>();
        n->kind = PluralRule::Node::Bin;
        n->op = std::move(op);
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    NodeP Ternary() {
        NodeP cond = Level(0);
        if (!cond || !Eat("?")) return cond;
        NodeP yes = Ternary();
        if (!Eat(":")) return nullptr;
        // The branch is a full Ternary, so "a ? 0 : b ? 1 : 2" groups as a ? 0 : (b ? 1 : 2), the
        // form that rules with three plurals use.
        NodeP no = Ternary();
        if (!yes || !no) return nullptr;
        auto n = std::make_shared<PluralRule::Node>();
        n->kind = PluralRule::Node::Cond;
        n->a = cond;
        n->b = yes;
        n->c = no;
        return n;
    }
    // Binary operators by precedence, loosest first.
    NodeP Level(int level) {
        static const std::vector<std::vector<std::string_view>> ops = {
            {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
        // Past the tightest operators there are only operands left.
        if (level == int(ops.size())) return Unary();
        NodeP left = Level(level + 1);
        // Looping here rather than recursing groups from the left: "n-2-1" becomes (n-2)-1. A
        // failed right side makes left null, which ends the loop and reports the error.
        while (left) {
            bool found = false;
            for (std::string_view op : ops[size_t(level)]) {
                if (Eat(op)) {
                    left = Bin(std::string(op), left, Level(level + 1));
                    found = true;
                    break;
                }
            }
            if (!found) break;
        }
        return left;
    }
    NodeP Unary() {
        if (Eat("!")) {
            NodeP inner = Unary();
            if (!inner) return nullptr;
            auto n = std::make_shared<PluralRule::Node>();
            n->kind = PluralRule::Node::Not;
            n->a = inner;
            return n;
        }
        Skip();
        if (Eat("(")) {
            NodeP e = Ternary();
            // The bracket must close, otherwise the whole formula is refused.
            return e && Eat(")") ? e : nullptr;
        }
        if (pos_ < s_.size() && s_[pos_] == 'n') {
            ++pos_;
            auto n = std::make_shared<PluralRule::Node>();
            n->kind = PluralRule::Node::N;
            return n;
        }
        if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            long long v = 0;
            // Reading stops once v reaches 1000000000, so v stays below ten thousand million and
            // cannot overflow. Digits left unread make the formula fail rather than be cut short.
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) && v < 1000000000)
                v = v * 10 + (s_[pos_++] - '0');
            // kind keeps its default, Num.
            auto n = std::make_shared<PluralRule::Node>();
            n->value = v;
            return n;
        }
        return nullptr;
    }
    std::string_view s_;
    size_t pos_ = 0;
};

std::string Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    // Text of blanks alone has no first character to find and gives an empty string.
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// A quoted .po string; nothing when it is not one.
std::optional<std::string> Unquote(std::string_view s) {
    std::string t = Trim(s);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        char c = t[i];
        if (c == '"') return std::nullopt;  // an unescaped quote inside
        if (c != '\\') { out += c; continue; }
        // The character after the backslash must come before the closing quote, so a string whose
        // last inner character is a lone backslash is refused as not closed.
        if (i + 2 >= t.size()) return std::nullopt;
        switch (t[++i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

// The \4 between the parts keeps them apart: without it, context "a" with id "bc" and context "ab"
// with id "c" would share a key. An empty context still gets the separator, so storing and finding
// agree.
std::string Key(std::string_view context, std::string_view id) {
    std::string k(context);
    k += '\4';
    k += id;
    return k;
}

// Works byte by byte, so in the default C locale only unaccented Latin letters count. MatchPattern
// uses it to tell words in a hole from plain numbers.
bool HasLetters(std::string_view s) {
    for (char c : s)
        if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return false;
}

// Text a player reads as words: two letters in a row outside the markup
// ("x2", "X" and "<sprite=0> 200" are not captions).
bool HasWords(std::string_view s) {
    int run = 0;
    bool inTag = false;
    for (char c : s) {
        // A tag also breaks a run, so "A<b>B</b>" has no two letters in a row.
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag && std::isalpha(static_cast<unsigned char>(c))) { if (++run >= 2) return true; continue; }
        run = 0;
    }
    return false;
}

}  // namespace

std::optional<PluralRule> PluralRule::Parse(std::string_view header) {
    // "nplurals=3; plural=(n%10==1 ? 0 : 1);"
    size_t np = header.find("nplurals");
    // This cannot match inside "nplurals=", where an "s" stands before the equals sign.
    size_t pl = header.find("plural=");
    if (np == std::string_view::npos || pl == std::string_view::npos) return std::nullopt;
    size_t eq = header.find('=', np);
    if (eq == std::string_view::npos) return std::nullopt;
    // atoi stops at the first character that is not a digit, so "3; plural=..." gives 3.
    int forms = std::atoi(std::string(header.substr(eq + 1)).c_str());
    // Six forms at most, the same limit that Catalogue::Parse sets on msgstr[0] to msgstr[5].
    if (forms < 1 || forms > 6) return std::nullopt;
    std::string_view f = header.substr(pl + 7);
    if (size_t semi = f.find(';'); semi != std::string_view::npos) f = f.substr(0, semi);
    NodeP e = FormulaParser(f).Parse();
    if (!e) return std::nullopt;
    PluralRule r;
    r.forms_ = forms;
    r.expr_ = e;
    return r;
}

int PluralRule::Index(long long n) const {
    // Without a formula the English rule applies: 0 for one, 1 for the rest. With "n%10==1 ? 0 :
    // 1", 21 leaves 1 and so picks form 0.
    long long i = expr_ ? expr_->Eval(n) : (n != 1);
    // A formula may yield a number outside the declared forms, so the result is held to 0 up to
    // forms_ - 1.
    return int(std::clamp<long long>(i, 0, forms_ - 1));
}

// ---------------------------------------------------------------- .po files

std::optional<Catalogue> Catalogue::Parse(std::string_view text, std::vector<std::string>* problems) {
    // Reads line by line, gathering one message in cur. Nothing marks the end of a message, so
    // finish files it when the next one begins or the text ends.
    Catalogue cat;
    Entry cur;
    std::string* target = nullptr;  // the string that a continuation line extends
    bool fuzzy = false, damaged = false, any = false, header = false;
    int line = 0;
    // Notes the trouble and spoils the current message alone. With target cleared, its remaining
    // continuation lines are passed over without further reports.
    auto problem = [&](const std::string& why) {
        if (problems) problems->push_back("line " + std::to_string(line) + ": " + why);
        damaged = true;
        target = nullptr;
    };
    // Files the gathered message, if it is whole, and clears the state for the next one.
    auto finish = [&] {
        if (!damaged && (!cur.id.empty() || !cur.strings.empty())) {
            // An empty id without a context marks the header. It is taken even when flagged fuzzy,
            // since that flag is only looked at for ordinary messages.
            if (cur.id.empty() && cur.context.empty()) {
                // The header: "Name: value" lines.
                if (!cur.strings.empty()) {
                    // h looks into cur, so it must be used up before cur is reset below.
                    std::string_view h = cur.strings[0];
                    while (!h.empty()) {
                        size_t nl = h.find('\n');
                        std::string_view l = h.substr(0, nl);
                        if (size_t c = l.find(':'); c != std::string_view::npos)
                            cat.headers_[Trim(l.substr(0, c))] = Trim(l.substr(c + 1));
                        if (nl == std::string_view::npos) break;
                        h = h.substr(nl + 1);
                    }
                    header = true;
                }
            } else if (!fuzzy && !cur.id.empty()) {
                std::string k = Key(cur.context, cur.id);
                // The first of two messages with the same context and id wins; the later one is
                // dropped silently.
                if (!cat.index_.count(k)) {
                    cat.index_[k] = cat.entries_.size();
                    cat.entries_.push_back(cur);
                    any = true;
                }
            }
        }
        cur = Entry{};
        target = nullptr;
        fuzzy = damaged = false;
    };
    enum class Last { None, Ctxt, Id, Plural, Str } last = Last::None;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // One past the end stops the loop after a last line without a newline.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line;
        std::string l = Trim(raw);
        if (l.empty()) continue;
        if (l[0] == '#') {
            if (l.rfind("#,", 0) == 0 && l.find("fuzzy") != std::string::npos) {
                // The flag belongs to the message that follows. The one before is filed first, or
                // it would be taken as fuzzy itself; last then goes back to None so that the
                // coming msgid does not call finish again and wipe the flag.
                if (last == Last::Str) { finish(); last = Last::None; }
                fuzzy = true;
            }
            continue;
        }
        if (l[0] == '"') {
            auto s = Unquote(l);
            if (!s) { problem("a string that is not closed or has an unknown escape"); continue; }
            if (target) *target += *s;
            else if (!damaged) problem("a string outside any message");
            continue;
        }
        size_t sp = l.find_first_of(" \t");
        std::string word = l.substr(0, sp);
        auto value = sp == std::string::npos ? std::nullopt : Unquote(l.substr(sp));
        // A msgctxt opens a new message, and so does a msgid unless it directly follows its
        // msgctxt.
        if (word == "msgctxt" || (word == "msgid" && last != Last::Ctxt)) {
            if (last != Last::None) finish();
        }
        if (!value) {
            problem("\"" + word + "\" without a quoted string");
            // Str makes the next msgid or msgctxt close this message, which is where damaged is
            // cleared.
            last = Last::Str;
            continue;
        }
        // The rest of a spoilt message is skipped without a report for each line.
        if (damaged) { last = Last::Str; continue; }
        if (word == "msgctxt") {
            cur.context = *value;
            target = &cur.context;
            last = Last::Ctxt;
        } else if (word == "msgid") {
            cur.id = *value;
            target = &cur.id;
            last = Last::Id;
        } else if (word == "msgid_plural" && last == Last::Id) {
            cur.idPlural = *value;
            target = &cur.idPlural;
            last = Last::Plural;
        } else if (word == "msgstr" && last == Last::Id && cur.idPlural.empty()) {
            cur.strings.push_back(*value);
            // Taken after push_back, because a growing vector may move its strings and leave an
            // older pointer dangling.
            target = &cur.strings.back();
            last = Last::Str;
        } else if (word.rfind("msgstr[", 0) == 0 && word.back() == ']' && (last == Last::Plural || last == Last::Str) &&
                   !cur.idPlural.empty()) {
            // atoi reads from just past "msgstr[", so "msgstr[2]" gives 2.
            size_t idx = size_t(std::atoi(word.c_str() + 7));
            // Forms must come as 0, 1, 2 and so on, so that a form's place in strings equals its
            // index. A negative number turns into a huge size_t and fails here too.
            if (idx != cur.strings.size() || idx > 5) { problem("plural forms out of order"); continue; }
            cur.strings.push_back(*value);
            target = &cur.strings.back();
            last = Last::Str;
        } else {
            problem("unexpected \"" + word + "\"");
            last = Last::Str;
        }
    }
    // The last message has no successor to close it.
    finish();
    if (auto it = cat.headers_.find("Plural-Forms"); it != cat.headers_.end()) {
        // Read once the whole text is through. A rule that cannot be read leaves the default in
        // place and costs a problem line, not the catalogue.
        if (auto rule = PluralRule::Parse(it->second)) cat.plural_ = *rule;
        else if (problems) problems->push_back("the Plural-Forms header cannot be read: " + it->second);
    }
    // A text with neither a header nor a usable message is taken as no catalogue at all.
    if (!any && !header) return std::nullopt;
    return cat;
}

const std::string* Catalogue::Find(std::string_view id, std::string_view context) const {
    auto it = index_.find(Key(context, id));
    if (it == index_.end()) return nullptr;
    const Entry& e = entries_[it->second];
    // An empty msgstr means not translated yet, so it counts as missing and the caller shows
    // English instead of a blank.
    if (e.strings.empty() || e.strings[0].empty()) return nullptr;
    return &e.strings[0];
}

// Looks up by the singular text, then lets the catalogue's own rule pick the form. A form that is
// absent or empty gives null, without trying another.
const std::string* Catalogue::FindPlural(std::string_view id, long long n, std::string_view context) const {
    auto it = index_.find(Key(context, id));
    if (it == index_.end()) return nullptr;
    const Entry& e = entries_[it->second];
    size_t i = size_t(plural_.Index(n));
    if (i >= e.strings.size() || e.strings[i].empty()) return nullptr;
    return &e.strings[i];
}

const std::string& Catalogue::Header(const std::string& name) const {
    // Gives a missing header something lasting to return a reference to.
    static const std::string none;
    auto it = headers_.find(name);
    return it == headers_.end() ? none : it->second;
}

// ---------------------------------------------------------------- languages

const std::vector<Language>& Languages() {
    // English must stay first, since Current falls back to the front. Each other code also names
    // its file, as in lang/pt_BR.po, and the last two values are font paths, set for Japanese,
    // Chinese and Korean.
    static const std::vector<Language> all = {
        {"en", "English", "", ""},
        {"es", "Español", "", ""},
        {"fr", "Français", "", ""},
        {"de", "Deutsch", "", ""},
        {"pt_BR", "Português (Brasil)", "", ""},
        {"it", "Italiano", "", ""},
        {"ru", "Русский", "", ""},
        {"ja", "日本語", "fonts/NotoSansCJKjp-Wriggle.ttf", "fonts/NotoSansCJKjp-Wriggle-Bold.ttf"},
        {"zh_CN", "简体中文", "fonts/NotoSansCJKsc-Wriggle.ttf", "fonts/NotoSansCJKsc-Wriggle-Bold.ttf"},
        {"ko", "한국어", "fonts/NotoSansCJKkr-Wriggle.ttf", "fonts/NotoSansCJKkr-Wriggle-Bold.ttf"},
    };
    return all;
}

// Tries the full code first, then the language alone: "es-MX" becomes "es_MX", which is not in the
// table, and then "es", which is. A locale that fits nothing, such as "C", ends as English.
std::string MatchLanguage(std::string_view locale) {
    // "pt_BR.UTF-8@euro" -> "pt", "BR"; BCP 47 "zh-Hans-CN" too.
    std::string s(locale.substr(0, locale.find_first_of(".@")));
    std::replace(s.begin(), s.end(), '-', '_');
    std::string lang = s.substr(0, s.find('_'));
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const Language& l : Languages())
        if (l.code == s) return l.code;
    if (lang == "pt") return "pt_BR";   // the one Portuguese we have
    if (lang == "zh") return "zh_CN";   // the one Chinese we have
    for (const Language& l : Languages())
        if (l.code == lang) return l.code;
    return "en";
}

std::string SystemLocale() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to nothing counts as unset.
        if (!v || !*v) continue;
        std::string s(v);
        if (std::string_view(var) == "LANGUAGE") s = s.substr(0, s.find(':'));  // a priority list
        // A list that begins with a colon leaves nothing after the cut, so the next variable is
        // asked.
        if (!s.empty()) return s;
    }
    return "C";
}

// ---------------------------------------------------------------- the live language

Captions::Captions() = default;

const Language& Captions::Current() const {
    for (const Language& l : Languages())
        if (l.code == code_) return l;
    // UseCatalogue accepts codes outside the table, so there may be no entry for the current one.
    return Languages().front();
}

// Every change of language ends here. Patterns point at entries of the installed catalogue, and
// shown_ and reported_ hold results for the old one, so all three are emptied together. References
// that Show gave out from shown_ end with it.
void Captions::Install(const std::string& code, std::optional<Catalogue> cat) {
    code_ = code;
    cat_ = std::move(cat);
    patterns_.clear();
    shown_.clear();
    reported_.clear();
    ++generation_;
    if (!cat_) return;
    for (const Catalogue::Entry& e : cat_->Entries()) {
        // Both English forms become patterns, so "{0} coin" and "{0} coins" are each recognised
        // and lead to the same entry.
        for (bool plural : {false, true}) {
            const std::string& id = plural ? e.idPlural : e.id;
            // A form without {0} gets no pattern; it can still be found as exact text.
            if (id.find("{0}") == std::string::npos) continue;
            Pattern p{{}, {}, {}, &e, plural};
            size_t at = 0;
            std::string piece;
            // Cuts the id at its holes: "BEST: {0} LEVELS" gives the pieces "BEST: " and " LEVELS"
            // and the hole 0. There is one more piece than holes, even if empty, and matching
            // relies on that when it reads piece h + 1.
            while (at < id.size()) {
                if (id[at] == '{' && at + 2 < id.size() && std::isdigit(static_cast<unsigned char>(id[at + 1])) &&
                    id[at + 2] == '}') {
                    p.pieces.push_back(piece);
                    piece.clear();
                    p.holes.push_back(id[at + 1] - '0');
                    at += 3;
                } else {
                    piece += id[at++];
                }
            }
            p.pieces.push_back(piece);
            // A hole with a sentence on both sides may hold a name ("Delete
            // {0}? This cannot be undone."); a bare "LEVEL {0}" or "{0} coins"
            // takes only numbers, so "LEVEL SELECT" stays itself.
            size_t letters = 0;
            // "Delete {0}? This cannot be undone." has 24 letters and words on both sides, so its
            // hole may hold a name; "LEVEL {0}" has 5 and nothing after the hole.
            for (const std::string& s : p.pieces)
                for (char ch : s) letters += std::isalpha(static_cast<unsigned char>(ch)) != 0;
            for (size_t h = 0; h < p.holes.size(); ++h)
                p.named.push_back(letters >= 10 && HasWords(p.pieces[h]) && HasWords(p.pieces[h + 1]));
            patterns_.push_back(std::move(p));
        }
    }
    // Longer literal text first, so "BEST: {0} LEVELS" wins over "{0} LEVELS".
    std::stable_sort(patterns_.begin(), patterns_.end(), [](const Pattern& a, const Pattern& b) {
        // Only literal text is counted: 13 characters for "BEST: {0} LEVELS" against 7 for "{0}
        // LEVELS". Equal lengths keep the catalogue's order.
        size_t la = 0, lb = 0;
        for (auto& s : a.pieces) la += s.size();
        for (auto& s : b.pieces) lb += s.size();
        return la > lb;
    });
}

void Captions::SetLanguage(const std::string& code, Assets& assets) {
    bool known = false;
    for (const Language& l : Languages()) known = known || l.code == code;
    if (!known) {
        LogError("LANGUAGE UNKNOWN " + code + ": English is shown");
        Install("en", std::nullopt);
        return;
    }
    if (code == "en") { Install("en", std::nullopt); return; }
    // The language already loaded is not read again. One whose file was missing or damaged has no
    // catalogue, so choosing it again tries once more.
    if (code == code_ && cat_) return;
    const std::string file = "lang/" + code + ".po";
    // Exists is asked first because LoadText would log a line of its own for a missing file.
    std::optional<std::string> text = assets.Exists(file) ? assets.LoadText(file) : std::nullopt;
    if (!text) {
        LogError("CAPTIONS MISSING " + file + ": English is shown");
        // The chosen code is kept without a catalogue: Current still names that language while the
        // texts stay English.
        Install(code, std::nullopt);
        return;
    }
    std::vector<std::string> problems;
    auto cat = Catalogue::Parse(*text, &problems);
    if (!cat) {
        LogError("CAPTIONS DAMAGED " + file + ": English is shown");
        Install(code, std::nullopt);
        return;
    }
    // A damaged entry loses only itself; one line names them all.
    if (!problems.empty()) {
        std::string all;
        for (auto& p : problems) all += (all.empty() ? "" : "; ") + p;
        LogError("CAPTIONS DAMAGED " + file + " (those show in English): " + all);
    }
    Install(code, std::move(cat));
}

// Installs a catalogue from text already in memory. Problems are not collected, and text that
// cannot be parsed leaves the code without a catalogue.
void Captions::UseCatalogue(const std::string& code, std::string_view poText) {
    Install(code, Catalogue::Parse(poText));
}

void Captions::Missing(std::string_view english) {
    if (code_ == "en" || !cat_) return;  // a missing catalogue was already reported
    // Show may ask for the same text every frame, so each is logged once per installed language,
    // and the set stops growing soon after 512.
    if (reported_.size() > 512 || reported_.count(english)) return;
    reported_.emplace(english);
    LogError("CAPTION MISSING " + code_ + ": \"" + std::string(english) + "\"");
}

std::string Captions::Tr(std::string_view english, std::string_view context) {
    if (!cat_) return std::string(english);
    if (const std::string* s = cat_->Find(english, context)) return *s;
    Missing(english);
    return std::string(english);
}

std::string Captions::TrN(std::string_view singular, std::string_view plural, long long n) {
    // The singular is the key here as well; the plural only serves when English has to be shown.
    const std::string* s = cat_ ? cat_->FindPlural(singular, n) : nullptr;
    if (!s) Missing(singular);
    // The number fills {0} in either language: 3 with "{0} coins" gives "3 coins".
    return FillIn(s ? *s : std::string(n == 1 ? singular : plural), {std::to_string(n)});
}

// A hole in quotes ("\"{0}\"") or on lines of its own ("{0}<br><br>Copied")
// holds data shown as it is: a file name, a cell code, a level code.
static bool Verbatim(const auto& p, size_t h) {
    const std::string& before = p.pieces[h];
    const std::string& after = p.pieces[h + 1];
    auto endsWith = [](const std::string& s, std::string_view e) {
        return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith(before, "\"") && after.rfind("\"", 0) == 0) return true;
    // The last condition asks for a line break on at least one side. In "{0}<br><br>Copied" the
    // text after the hole begins with one; a hole with nothing around it does not qualify.
    return (before.empty() || endsWith(before, "<br>")) && (after.empty() || after.rfind("<br>", 0) == 0) &&
           !(before.empty() && after.empty());
}

// Finds the pattern that finished text was made from, takes the values out of its holes and puts
// them into the translation. Patterns are tried in the order Install sorted them, and the first
// whose text fits decides.
std::optional<std::string> Captions::MatchPattern(const std::string& text) {
    for (const Pattern& p : patterns_) {
        const std::string& first = p.pieces.front();
        if (text.compare(0, first.size(), first) != 0) continue;
        std::vector<std::string> args(10);
        size_t at = first.size();
        bool ok = true;
        for (size_t h = 0; h < p.holes.size() && ok; ++h) {
            const std::string& next = p.pieces[h + 1];
            const bool lastPiece = h + 2 == p.pieces.size();
            size_t end;
            if (lastPiece) {
                // The last piece is held to the end of the text. For "BEST: 12 LEVELS", 15
                // characters long, the hole starts at 6 and ends at 15 - 7 = 8, which gives "12".
                end = next.empty() ? text.size() : (text.size() >= next.size() ? text.size() - next.size() : std::string::npos);
                ok = end != std::string::npos && end > at && text.compare(end, next.size(), next) == 0;
            } else {
                // Earlier pieces match at their first occurrence, starting one character on so
                // that the hole is not empty. Two holes with nothing between them cannot be told
                // apart, so they never match.
                end = next.empty() ? std::string::npos : text.find(next, at + 1);
                ok = end != std::string::npos;
            }
            if (!ok) break;
            std::string arg = text.substr(at, end - at);
            if (arg.empty()) { ok = false; break; }
            if (HasLetters(arg) && !Verbatim(p, h)) {
                // Words in a hole are shown in the player's language when they
                // are a caption themselves ("3 moves", "My level 3", "rock");
                // other words fill only a hole a sentence surrounds (a player's
                // level name), so "LEVEL {0}" is never "LEVEL SELECT".
                if (const std::string* s = cat_->Find(arg)) arg = *s;
                else if (auto m = MatchPattern(arg)) arg = *m;
                else if (!p.named[h]) { ok = false; break; }
            }
            // Stored under the hole's own number, so a translation may put the holes in another
            // order.
            args[size_t(p.holes[h])] = arg;
            at = end + next.size();
        }
        if (!ok || at != text.size()) continue;
        const Catalogue::Entry& e = *p.entry;
        const std::string* tr = nullptr;
        // With a plural entry, the value taken from {0} chooses the form.
        if (e.idPlural.empty()) tr = cat_->Find(e.id, e.context);
        else tr = cat_->FindPlural(e.id, std::atoll(args[0].c_str()), e.context);
        // The text was recognised but its entry has no translation; the entry's id is reported and
        // the search ends.
        if (!tr) {
            Missing(e.id);
            return std::nullopt;
        }
        return FillIn(*tr, args);
    }
    return std::nullopt;
}

// Translates text that is already put together, remembering each answer. The result refers either
// to the argument itself or into shown_, so the argument must outlive its use, and it should be
// used before a later Show or Install can empty shown_.
const std::string& Captions::Show(const std::string& text) {
    if (!cat_ || text.empty()) return text;
    auto it = shown_.find(text);
    if (it != shown_.end()) return it->second;
    std::string out = text;
    // Exact text comes before patterns, so a caption with an entry of its own is not taken apart.
    if (const std::string* s = cat_->Find(text)) out = *s;
    else if (auto m = MatchPattern(text)) out = *m;
    else if (HasWords(text)) Missing(text);
    // Emptied before the new answer goes in, so the reference returned is to an entry that
    // remains.
    if (shown_.size() > 4096) shown_.clear();  // counters change every frame
    return shown_.emplace(text, std::move(out)).first->second;
}

// Always gives English, for text that may be passed to Show later; it asks no catalogue.
std::string Counted(std::string_view singular, std::string_view plural, long long n) {
    return FillIn(std::string(n == 1 ? singular : plural), {std::to_string(n)});
}

std::string FillIn(std::string text, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size() && i < 10; ++i) {
        const std::string hole = "{" + std::to_string(i) + "}";
        // Replaces each occurrence and goes on after the inserted text, so a value that contains
        // its own mark, such as "{0}", does not loop forever. "{0} of {1}" with 3 and 10 gives "3
        // of 10".
        for (size_t at = text.find(hole); at != std::string::npos; at = text.find(hole, at + args[i].size()))
            text.replace(at, hole.size(), args[i]);
    }
    return text;
}

}  // namespace engine
