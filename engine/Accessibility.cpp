/*
 * Turns named keys and pad buttons into the game's input keys, and holds and stores the player's
 * settings. A name goes through ActionOf to an action and through KeyOf to an input key, which
 * KeyRouter remembers from press to release. FromText and Rebind put new keys through Bind, which
 * refuses a key another action holds, and try them on a copy first. Load hands over the store that
 * the setters write to; only a pointer is kept, so the store must outlive the settings object.
 * Load, the setters and ResetToDefaults each raise generation_, so a reader can notice a change by
 * comparing numbers.
 */
#include "engine/Accessibility.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace engine {

namespace {

// Indexed by the Action value, so the order must follow the enum. These names are also written
// into stored binding texts; renaming one makes old lines fail as unknown actions.
constexpr std::array<const char*, kActionCount> kActionNames = {"MoveUp", "MoveDown", "MoveLeft", "MoveRight", "Undo",
                                                                "Hint",   "Restart",  "Back",     "Confirm"};

// The casts to unsigned char are needed because tolower is undefined for negative values, which
// plain char can give for non-ASCII letters.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Stripping the carriage return lets FromText, which splits at line feeds, read texts with Windows
// line ends. A blank input returns before b, then also npos, is used.
std::string Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

}  // namespace

const char* ActionName(Action a) { return int(a) >= 0 && int(a) < kActionCount ? kActionNames[size_t(a)] : "?"; }

std::optional<Action> ActionNamed(std::string_view name) {
    for (int i = 0; i < kActionCount; ++i)
        if (SameName(name, kActionNames[size_t(i)])) return Action(i);
    return std::nullopt;
}

Key KeyOf(Action a) {
    switch (a) {
        case Action::MoveUp: return Key::Up;
        case Action::MoveDown: return Key::Down;
        case Action::MoveLeft: return Key::Left;
        case Action::MoveRight: return Key::Right;
        case Action::Undo: return Key::Z;
        case Action::Hint: return Key::H;
        case Action::Restart: return Key::R;
        case Action::Back: return Key::Escape;
        // Confirm shares the Enter result with Count and with values outside the enum.
        case Action::Confirm: case Action::Count: break;
    }
    return Key::Enter;
}

// ---------------------------------------------------------------- key bindings

KeyBindings KeyBindings::Defaults() {
    // The lists are filled directly, without Bind's check, so a key must not be put under two
    // actions here: ActionOf would find only the first.
    KeyBindings b;
    b.keys_[size_t(Action::MoveUp)] = {"Up", "Pad Up"};
    b.keys_[size_t(Action::MoveDown)] = {"Down", "Pad Down"};
    b.keys_[size_t(Action::MoveLeft)] = {"Left", "Pad Left"};
    b.keys_[size_t(Action::MoveRight)] = {"Right", "Pad Right"};
    b.keys_[size_t(Action::Undo)] = {"Z", "Pad Y"};
    b.keys_[size_t(Action::Hint)] = {"H", "Pad X"};
    b.keys_[size_t(Action::Restart)] = {"R", "Pad LB"};
    b.keys_[size_t(Action::Back)] = {"Escape", "AC Back", "Pad B"};
    b.keys_[size_t(Action::Confirm)] = {"Return", "Keypad Enter", "Pad A", "Pad Start"};
    return b;
}

const std::vector<std::string>& KeyBindings::PadButtonNames() {
    static const std::vector<std::string> names = {"Pad A",    "Pad B",     "Pad X",  "Pad Y",  "Pad Back",
                                                   "Pad Start", "Pad Up",   "Pad Down", "Pad Left", "Pad Right",
                                                   "Pad LB",   "Pad RB",    "Pad LS", "Pad RS"};
    return names;
}

// Only the first four characters count, so "Keypad 8" is a keyboard key, and "Pad " with nothing
// after it is not a pad name.
bool KeyBindings::IsPadName(std::string_view name) { return name.size() > 4 && SameName(name.substr(0, 4), "Pad "); }

std::optional<Action> KeyBindings::ActionOf(std::string_view keyName) const {
    for (int i = 0; i < kActionCount; ++i)
        for (const std::string& k : keys_[size_t(i)])
            if (SameName(k, keyName)) return Action(i);
    return std::nullopt;
}

bool KeyBindings::Bind(Action a, const std::string& key, std::string* why) {
    if (int(a) < 0 || int(a) >= kActionCount) {
        if (why) *why = "no such action";
        return false;
    }
    std::string k = Trim(key);
    // Comma, equals sign and line feed are the separators of the binding text, so a key holding
    // one could not be read back by FromText.
    if (k.empty() || k.find_first_of(",=\n") != std::string::npos) {
        if (why) *why = "\"" + key + "\" is not a key name";
        return false;
    }
    // Only pad names can be checked against a list; a keyboard name is accepted as it is, even if
    // no such key exists.
    if (IsPadName(k) && std::none_of(PadButtonNames().begin(), PadButtonNames().end(),
                                     [&](const std::string& n) { return SameName(n, k); })) {
        if (why) *why = "\"" + k + "\" is not a pad button";
        return false;
    }
    if (auto owner = ActionOf(k)) {
        // Binding a key again to its own action succeeds without adding a second entry.
        if (*owner == a) return true;
        if (why) *why = k + " is already " + ActionName(*owner);
        return false;
    }
    keys_[size_t(a)].push_back(k);
    return true;
}

bool KeyBindings::Rebind(Action a, const std::string& key, bool pad, std::string* why) {
    if (int(a) < 0 || int(a) >= kActionCount) return false;
    // Works on a copy, so a refusal leaves the present bindings whole. Rebinding Undo from its
    // defaults to keyboard key U drops Z, keeps Pad Y and ends with Pad Y, U.
    KeyBindings trial = *this;
    auto& list = trial.keys_[size_t(a)];
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::string& k) { return IsPadName(k) == pad; }),
               list.end());
    // The kind must match what was just removed, or a pad button could replace the action's
    // keyboard keys. The name is trimmed as Bind will trim it.
    if (IsPadName(Trim(key)) != pad) {
        if (why) *why = pad ? "not a pad button" : "a pad button, not a key";
        return false;
    }
    if (!trial.Bind(a, key, why)) return false;
    *this = trial;
    return true;
}

void KeyBindings::Clear(Action a) {
    if (int(a) >= 0 && int(a) < kActionCount) keys_[size_t(a)].clear();
}

std::string KeyBindings::ToText() const {
    std::string out;
    for (int i = 0; i < kActionCount; ++i) {
        out += kActionNames[size_t(i)];
        out += " =";
        const auto& ks = keys_[size_t(i)];
        for (size_t j = 0; j < ks.size(); ++j) out += (j ? ", " : " ") + ks[j];
        out += "\n";
    }
    return out;
}

KeyBindings KeyBindings::FromText(std::string_view text, std::vector<std::string>* problems) {
    // Read every line first; an action named twice keeps the first line.
    struct Line {
        Action action;
        std::vector<std::string> keys;
        int number;
    };
    std::vector<Line> lines;
    int number = 0;
    auto refuse = [&](int n, const std::string& why) {
        if (problems) problems->push_back("line " + std::to_string(n) + ": " + why);
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string l = Trim(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // Blank lines and # lines are counted too, so the number in a problem message matches the
        // line in the text.
        ++number;
        if (l.empty() || l[0] == '#') continue;
        size_t eq = l.find('=');
        if (eq == std::string::npos) { refuse(number, "no \"=\""); continue; }
        std::string name = Trim(l.substr(0, eq));
        auto action = ActionNamed(name);
        if (!action) { refuse(number, "unknown action \"" + name + "\""); continue; }
        // Only lines kept so far are compared, so an action whose earlier line had no keys may
        // still be named again.
        if (std::any_of(lines.begin(), lines.end(), [&](const Line& x) { return x.action == *action; })) {
            refuse(number, std::string(ActionName(*action)) + " is named twice");
            continue;
        }
        Line line{*action, {}, number};
        std::string rest = l.substr(eq + 1);
        size_t at = 0;
        // The bound includes rest.size(), where substr still gives an empty string; a trailing
        // comma thus yields one empty piece, which is dropped.
        while (at <= rest.size()) {
            size_t comma = rest.find(',', at);
            std::string k = Trim(rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (!k.empty()) line.keys.push_back(k);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (line.keys.empty()) { refuse(number, std::string(ActionName(*action)) + " has no keys"); continue; }
        lines.push_back(std::move(line));
    }
    // Actions not named keep their defaults; a named one starts empty. A line
    // whose key is held elsewhere is refused whole and the action keeps its default.
    KeyBindings b = Defaults();
    // All named actions are emptied before any key is bound, so two actions can swap keys: "MoveUp
    // = Down" and "MoveDown = Up" both succeed, whichever comes first.
    for (const Line& line : lines) b.keys_[size_t(line.action)].clear();
    for (const Line& line : lines) {
        // Bound on a copy, so one refused key drops the whole line: with MoveDown at its default,
        // "MoveUp = W, Down" does not leave W behind.
        KeyBindings trial = b;
        std::string why;
        bool ok = true;
        for (const std::string& k : line.keys)
            if (!trial.Bind(line.action, k, &why)) { ok = false; break; }
        if (ok) b = trial;
        else refuse(line.number, std::string(ActionName(line.action)) + ": " + why);
    }
    // Refused actions get their defaults back where no other action took them.
    const KeyBindings defaults = Defaults();
    // Runs after all lines, because a later one may have taken a default key. With "Undo = H" and
    // "Restart = Z", Undo is refused since Hint holds H, Restart gets Z, and Undo gets back only
    // Pad Y.
    for (int i = 0; i < kActionCount; ++i) {
        if (!b.keys_[size_t(i)].empty()) continue;
        for (const std::string& k : defaults.keys_[size_t(i)])
            if (!b.ActionOf(k)) b.keys_[size_t(i)].push_back(k);
    }
    return b;
}

std::optional<Key> InputKeyFor(const KeyBindings& bindings, std::string_view name) {
    // Bindings are asked first, so a player who binds Tab or Space to an action overrides its
    // fixed meaning below.
    if (auto a = bindings.ActionOf(name)) return KeyOf(*a);
    if (SameName(name, "Tab") || SameName(name, "Pad Back") || SameName(name, "Pad RB")) return Key::Tab;
    if (SameName(name, "Space")) return Key::Space;
    return std::nullopt;
}

void KeyRouter::Press(Input& input, const KeyBindings& bindings, const std::string& name) {
    // The name is noted before the lookup, so names bound to nothing reach the input as well.
    input.NoteKeyName(name);
    auto k = InputKeyFor(bindings, name);
    if (!k) return;
    // A repeat must not add a second entry: Release removes just one, and the other would keep the
    // key down.
    for (auto& [n, key] : held_)
        if (n == name) return;  // a repeat
    held_.emplace_back(name, *k);
    input.PressKey(*k);
}

void KeyRouter::Release(Input& input, const std::string& name) {
    for (size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].first != name) continue;
        // Copied before the erase, which destroys the entry. For example, with Up and Pad Up both
        // held, letting go of one finds the other still holding Key::Up and releases nothing.
        Key k = held_[i].second;
        held_.erase(held_.begin() + long(i));
        // Another key held for the same action keeps it down.
        for (auto& [n, key] : held_)
            if (key == k) return;
        input.ReleaseKey(k);
        return;
    }
}

// ---------------------------------------------------------------- settings

const std::vector<float>& Accessibility::Speeds() {
    static const std::vector<float> speeds = {1.f, 1.5f, 2.f};
    return speeds;
}

void Accessibility::Load(PreferenceStore& store, bool systemReducedMotion) {
    store_ = &store;
    systemReducedMotion_ = systemReducedMotion;
    const Accessibility defaults;
    // HasKey tells a choice of "off" from no choice: a stored 0 keeps motion on even when the
    // system asks for less.
    reduceMotion = store.HasKey(kReduceMotionKey) ? store.GetInt(kReduceMotionKey, 0) != 0 : systemReducedMotion;
    const int percent = store.GetInt(kGameSpeedKey, 100);
    gameSpeed = 1;
    bool speedOk = false;
    // Compared as whole percents, so 150 gives 1.5, while 125 matches no speed, leaves 1 and is
    // logged.
    for (float s : Speeds())
        if (int(std::lround(s * 100)) == percent) { gameSpeed = s; speedOk = true; }
    if (!speedOk) LogError("SETTING REFUSED " + std::string(kGameSpeedKey) + " " + std::to_string(percent));
    largeText = store.GetInt(kLargeTextKey, 0) != 0;
    const int side = store.GetInt(kHudSideKey, 0);
    hudSide = side >= 0 && side <= 2 ? HudSide(side) : HudSide::Centre;
    if (side < 0 || side > 2) LogError("SETTING REFUSED " + std::string(kHudSideKey) + " " + std::to_string(side));
    language = store.GetString(kLanguageKey, "");
    keys = KeyBindings::Defaults();
    if (store.HasKey(kKeyBindingsKey)) {
        std::vector<std::string> problems;
        keys = KeyBindings::FromText(store.GetString(kKeyBindingsKey, ""), &problems);
        for (const std::string& p : problems) LogError("KEY BINDING REFUSED " + p);
    }
    ++generation_;
}

void Accessibility::SetReduceMotion(bool on) {
    reduceMotion = on;
    if (store_) store_->SetInt(kReduceMotionKey, on ? 1 : 0);
    ++generation_;
}

void Accessibility::SetGameSpeed(float speed) {
    // The strict comparison gives a tie to the slower speed: 1.25 is 0.25 from both 1 and 1.5 and
    // stays 1. A NaN fails each comparison and also gives 1.
    float best = 1;
    for (float s : Speeds())
        if (std::fabs(s - speed) < std::fabs(best - speed)) best = s;
    gameSpeed = best;
    if (store_) store_->SetInt(kGameSpeedKey, int(std::lround(best * 100)));
    ++generation_;
}

void Accessibility::SetLargeText(bool on) {
    largeText = on;
    if (store_) store_->SetInt(kLargeTextKey, on ? 1 : 0);
    ++generation_;
}

void Accessibility::SetHudSide(HudSide side) {
    hudSide = side;
    if (store_) store_->SetInt(kHudSideKey, int(side));
    ++generation_;
}

void Accessibility::SetLanguage(const std::string& code) {
    language = code;
    if (store_) store_->SetString(kLanguageKey, code);
    ++generation_;
}

void Accessibility::SetKeys(const KeyBindings& bindings) {
    keys = bindings;
    if (store_) store_->SetString(kKeyBindingsKey, bindings.ToText());
    ++generation_;
}

void Accessibility::ResetToDefaults() {
    reduceMotion = systemReducedMotion_;
    gameSpeed = 1;
    largeText = false;
    hudSide = HudSide::Centre;
    keys = KeyBindings::Defaults();
    if (store_) {
        // The keys are deleted, not written with default values, so the next Load follows the
        // system's reduced-motion preference again.
        for (const char* k : {kReduceMotionKey, kGameSpeedKey, kLargeTextKey, kHudSideKey, kKeyBindingsKey})
            store_->DeleteKey(k);
    }
    ++generation_;
}

}  // namespace engine
