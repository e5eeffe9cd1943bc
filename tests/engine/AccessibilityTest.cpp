/*
 * These tests cover the player's settings: which keys do what, and the motion, speed, text, HUD
 * and language choices kept in a preference store. KeyBindings ties key names to actions and turns
 * itself into text and back, and KeyRouter uses it to press and release the engine's own keys.
 * Accessibility saves each change as it is made and checks values when loading. The last test
 * follows the game speed into the World's clocks.
 */
#include <gtest/gtest.h>

#include "engine/Accessibility.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/World.h"

using namespace engine;

TEST(KeyBindings, EveryActionCanBeRemappedAndAKeyAnotherActionHoldsIsRefused) {
    KeyBindings b = KeyBindings::Defaults();
    for (int i = 0; i < kActionCount; ++i) EXPECT_FALSE(b.KeysOf(Action(i)).empty()) << ActionName(Action(i));
    std::string why;
    // The third argument chooses which binding is replaced, false for the keyboard and true for
    // the pad. That is why "Pad Up" survives this change while "Up" is freed.
    EXPECT_TRUE(b.Rebind(Action::MoveUp, "W", false, &why)) << why;
    EXPECT_EQ(b.ActionOf("w"), Action::MoveUp) << "names compare without case";
    EXPECT_FALSE(b.ActionOf("Up")) << "the old key is free";
    EXPECT_EQ(b.ActionOf("Pad Up"), Action::MoveUp) << "the pad button stays";
    EXPECT_FALSE(b.Rebind(Action::MoveLeft, "W", false, &why));
    EXPECT_EQ(why, "W is already MoveUp");
    EXPECT_EQ(b.ActionOf("Left"), Action::MoveLeft) << "a refused change keeps what was";
    EXPECT_TRUE(b.Rebind(Action::Undo, "Pad RB", true, &why)) << why;
    EXPECT_EQ(b.ActionOf("Pad RB"), Action::Undo);
    EXPECT_FALSE(b.ActionOf("Pad Y"));
    EXPECT_FALSE(b.Rebind(Action::Undo, "Pad Q", true, &why)) << "no such pad button";
    EXPECT_FALSE(b.Rebind(Action::Undo, "Q", true, &why)) << "a key is not a pad button";
    // The rest of the game still sees fixed engine keys: a rebound W arrives as Key::Up, and Up
    // itself now gives nothing.
    EXPECT_EQ(InputKeyFor(b, "W"), Key::Up);
    EXPECT_EQ(InputKeyFor(b, "Tab"), Key::Tab) << "fixed keys still work";
    EXPECT_FALSE(InputKeyFor(b, "Up"));
}

TEST(KeyBindings, ATextRoundTripsAndABadEntryIsRefusedByItselfTheRestKept) {
    KeyBindings b = KeyBindings::Defaults();
    b.Rebind(Action::MoveUp, "W", false);
    b.Rebind(Action::MoveLeft, "A", false);
    EXPECT_EQ(KeyBindings::FromText(b.ToText()), b);

    std::vector<std::string> problems;
    // Four entries are bad: the unknown action, the W already taken, the empty key list and the
    // second MoveUp. The comment line is not a problem. Order decides who wins, as the earlier
    // MoveUp holds W before MoveDown asks for it, and the later MoveUp does not replace the first.
    KeyBindings r = KeyBindings::FromText("MoveUp = W, Pad Up\n"
                                          "Jump = Space\n"            // unknown action
                                          "MoveDown = W\n"            // W is MoveUp's
                                          "Hint =\n"                  // no keys
                                          "# a comment\n"
                                          "MoveUp = Q\n"              // named twice
                                          "Undo = U, Pad Y\n",
                                          &problems);
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_EQ(r.ActionOf("W"), Action::MoveUp);
    EXPECT_EQ(r.ActionOf("U"), Action::Undo);
    EXPECT_EQ(r.ActionOf("Down"), Action::MoveDown) << "a refused action keeps its default";
    EXPECT_EQ(r.ActionOf("H"), Action::Hint);
    EXPECT_FALSE(r.ActionOf("Q"));
    EXPECT_FALSE(r.ActionOf("Z")) << "Undo was rebound";
}

// Release gets no bindings, so the router has to remember what each key pressed. If it looked the
// key up again after a rebind, the old engine key would stay held for good.
TEST(KeyRouter, AKeyReleasesWhatItPressedEvenAfterARebind) {
    Input in;
    KeyRouter router;
    KeyBindings b = KeyBindings::Defaults();
    router.Press(in, b, "Up");
    EXPECT_TRUE(in.GetKey(Key::Up));
    b.Rebind(Action::MoveDown, "Up", false);  // not possible: Up is MoveUp's
    // From here "Up" belongs to no action, yet releasing it below must still let go of Key::Up.
    b.Rebind(Action::MoveUp, "W", false);
    router.Release(in, "Up");
    EXPECT_FALSE(in.GetKey(Key::Up));
    router.Press(in, b, "W");
    // Two physical keys now hold the same engine key, which may be released only when the last of
    // them goes up.
    router.Press(in, b, "Pad Up");
    router.Release(in, "W");
    EXPECT_TRUE(in.GetKey(Key::Up)) << "the pad still holds it";
    router.Release(in, "Pad Up");
    EXPECT_FALSE(in.GetKey(Key::Up));
}

// There is no save call: a second object loading from the same store must see every change at
// once. The 1.4 comes back as 1.5, so speeds settle on fixed steps.
TEST(Accessibility, SettingsAreStoredAtOnceAndReadBackAndBadValuesReadAsDefaults) {
    MemoryPreferenceStore store;
    Accessibility a;
    a.Load(store, false);
    EXPECT_FALSE(a.reduceMotion);
    a.SetReduceMotion(true);
    a.SetGameSpeed(1.4f);
    a.SetLargeText(true);
    a.SetHudSide(HudSide::Left);
    a.SetLanguage("ja");
    KeyBindings k = KeyBindings::Defaults();
    k.Rebind(Action::Hint, "F1", false);
    a.SetKeys(k);
    Accessibility b;
    b.Load(store, false);
    EXPECT_TRUE(b.reduceMotion);
    EXPECT_EQ(b.gameSpeed, 1.5f);
    EXPECT_TRUE(b.largeText);
    EXPECT_FLOAT_EQ(b.TextScale(), 1.25f);
    EXPECT_EQ(b.hudSide, HudSide::Left);
    EXPECT_EQ(b.language, "ja");
    EXPECT_EQ(b.keys.ActionOf("F1"), Action::Hint);

    // Each of these three values is bad in one place, and each gives one error. The number
    // settings fall back to their defaults, while the key text loses only its Fly entry.
    store.SetInt(Accessibility::kGameSpeedKey, 700);
    store.SetInt(Accessibility::kHudSideKey, 9);
    store.SetString(Accessibility::kKeyBindingsKey, "Hint = F1\nFly = X\n");
    LogCapture log;
    Accessibility c;
    c.Load(store, false);
    EXPECT_EQ(c.gameSpeed, 1.f);
    EXPECT_EQ(c.hudSide, HudSide::Centre);
    EXPECT_EQ(c.keys.ActionOf("F1"), Action::Hint) << "the good entry is kept";
    EXPECT_EQ(log.error.size(), 3u);

    // A reset also removes the stored key bindings, so a later Load cannot bring them back.
    c.ResetToDefaults();
    EXPECT_EQ(c.keys, KeyBindings::Defaults());
    EXPECT_FALSE(store.HasKey(Accessibility::kKeyBindingsKey));
    EXPECT_EQ(store.GetString(Accessibility::kLanguageKey), "ja") << "the language is its own setting";
}

// The second argument of Load is the system's own wish. It counts until SetReduceMotion stores a
// choice, here a false that wins over the system's true, and a reset makes it count again.
TEST(Accessibility, ReducedMotionFollowsTheSystemUntilThePlayerChooses) {
    MemoryPreferenceStore store;
    Accessibility a;
    a.Load(store, true);
    EXPECT_TRUE(a.reduceMotion);
    a.SetReduceMotion(false);
    a.Load(store, true);
    EXPECT_FALSE(a.reduceMotion);
    a.ResetToDefaults();
    EXPECT_TRUE(a.reduceMotion);
}

// At speed 2 a frame of 1/60 s moves play on by 2/60 s, while DeltaTime stays as it is.
// PlaySeconds goes the other way: one second of play passes in half a real second.
TEST(Accessibility, GameSpeedScalesOnlyThePlayClock) {
    World w;
    w.Access().SetGameSpeed(2);
    w.Step();
    EXPECT_FLOAT_EQ(w.DeltaTime(), 1.f / 60);
    EXPECT_FLOAT_EQ(w.PlayDeltaTime(), 2.f / 60);
    EXPECT_FLOAT_EQ(w.PlaySeconds(1), 0.5f);
}
