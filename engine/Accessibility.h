#pragma once
// The player's comfort settings: reduced motion, game speed, larger text,
// the side of the move pad, the language and the key bindings. They are
// stored with the rest of the preferences, written at once and read live, so
// a change shows at once, also in the middle of a level.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"

namespace engine {

class PreferenceStore;

// What a key or a pad button does. Each action presses the game's input key
// of the same meaning (`KeyOf`).
enum class Action { MoveUp, MoveDown, MoveLeft, MoveRight, Undo, Hint, Restart, Back, Confirm, Count };
inline constexpr int kActionCount = int(Action::Count);
const char* ActionName(Action a);  // "MoveUp": the name in binding texts and UI scripts
std::optional<Action> ActionNamed(std::string_view name);
Key KeyOf(Action a);

// Physical keys and pad buttons by name: keyboard keys as SDL names them
// ("Up", "W", "Return", "Keypad 8"), pad buttons "Pad A", "Pad Up" ... (see
// PadButtonNames). Names compare without regard to case.
class KeyBindings {
public:
    static KeyBindings Defaults();
    static const std::vector<std::string>& PadButtonNames();
    static bool IsPadName(std::string_view name);

    const std::vector<std::string>& KeysOf(Action a) const { return keys_[size_t(a)]; }
    std::optional<Action> ActionOf(std::string_view keyName) const;
    // Adds a key to an action; refused (and why) when another action holds it.
    bool Bind(Action a, const std::string& key, std::string* why = nullptr);
    // Replaces the action's keyboard keys (or its pad buttons) by one key;
    // refused like Bind.
    bool Rebind(Action a, const std::string& key, bool pad, std::string* why = nullptr);
    void Clear(Action a);
    bool operator==(const KeyBindings&) const = default;

    // "MoveUp = Up, W" lines, one per action.
    std::string ToText() const;
    // Reads ToText's form onto the defaults: a line with an unknown action, a
    // key another action already holds, or no keys at all is refused (named in
    // problems) and that action keeps its default; the rest is kept.
    static KeyBindings FromText(std::string_view text, std::vector<std::string>* problems = nullptr);

private:
    std::array<std::vector<std::string>, kActionCount> keys_;
};

// The game's input key a named key or button presses: its action's, else
// the fixed ones (Tab and the pad's Back and RB move the focus, Space).
std::optional<Key> InputKeyFor(const KeyBindings& bindings, std::string_view name);

// Presses what a physical key is bound to, and on its release lets go of that
// same input key, even if the binding changed while it was held.
class KeyRouter {
public:
    void Press(Input& input, const KeyBindings& bindings, const std::string& name);
    void Release(Input& input, const std::string& name);

private:
    std::vector<std::pair<std::string, Key>> held_;
};

// Where the move pad sits; the booster row goes to the side the pad leaves.
enum class HudSide { Centre = 0, Right = 1, Left = 2 };

class Accessibility {
public:
    bool reduceMotion = false;
    float gameSpeed = 1;  // 1, 1.5 or 2: the worm's moves, falls and effects
    bool largeText = false;
    HudSide hudSide = HudSide::Centre;
    std::string language;  // empty: the system's
    KeyBindings keys = KeyBindings::Defaults();

    static constexpr float kLargeTextScale = 1.25f;
    float TextScale() const { return largeText ? kLargeTextScale : 1.f; }
    static const std::vector<float>& Speeds();

    // Reads the stored settings; what was never set takes the system's
    // preference (reduced motion) or the default. Bad stored values are
    // refused with an error line and read as the default.
    void Load(PreferenceStore& store, bool systemReducedMotion);
    // Each setter stores at once (in the store given to Load, if any).
    void SetReduceMotion(bool on);
    void SetGameSpeed(float speed);  // the nearest of Speeds()
    void SetLargeText(bool on);
    void SetHudSide(HudSide side);
    void SetLanguage(const std::string& code);
    void SetKeys(const KeyBindings& bindings);
    // Everything back to the defaults (reduced motion back to the system's).
    void ResetToDefaults();
    // A change of any setting.
    uint64_t Generation() const { return generation_; }

    static constexpr const char* kReduceMotionKey = "ACCESS_REDUCE_MOTION";
    static constexpr const char* kGameSpeedKey = "ACCESS_GAME_SPEED";  // percent: 100, 150, 200
    static constexpr const char* kLargeTextKey = "ACCESS_LARGE_TEXT";
    static constexpr const char* kHudSideKey = "ACCESS_HUD_SIDE";
    static constexpr const char* kLanguageKey = "LANGUAGE";
    static constexpr const char* kKeyBindingsKey = "KEY_BINDINGS";

private:
    PreferenceStore* store_ = nullptr;
    bool systemReducedMotion_ = false;
    uint64_t generation_ = 0;
};

}  // namespace engine
