/*
 * Drives SoundManager through a World with a headless audio backend that records what it is asked
 * to play. Each test gets a fresh World, sets stored preferences where start-up should see them,
 * calls Make, and then moves time on with Run. Checks read the recorded shots for effects, played
 * for music starts, the manager's own fields and the stored preferences. Time moves only in Step,
 * so calls without a Run between them fall in the same frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/SoundManager.h"
#include "engine/History.h"
#include "engine/Log.h"
#include "engine/World.h"

using engine::HeadlessAudio;

namespace {
constexpr float kFrame = 1.f / 60;

struct SoundTest : ::testing::Test {
    engine::World world;
    // world must be declared first, since members are built in that order. The cast to a reference
    // throws if the World has another audio backend, so a wrong set-up fails at once.
    HeadlessAudio& audio = dynamic_cast<HeadlessAudio&>(world.GetAudio());
    SoundTest() { world.GetAssets().SetRoot(WRIGGLE_ASSETS); }

    // The manager as the scene makes it: created, then started.
    SoundManager& Make() {
        auto& s = world.Root().AddChild("SoundManager").AddComponent<SoundManager>();
        world.Step(kFrame);
        return s;
    }
    int ShotsOf(const std::string& prefix) const {
        // rfind with position 0 tests for a prefix, so Audio/coin_ counts clips whatever follows
        // the underscore.
        return int(std::count_if(audio.shots.begin(), audio.shots.end(),
                                 [&](auto& s) { return s.clip.rfind(prefix, 0) == 0; }));
    }
    void Run(float seconds) {
        // Rounds to whole frames: 0.05 s is 3 steps and 0.06 s is 4. Without the added half, a
        // quotient just below 3 would be cut to 2.
        for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) world.Step(kFrame);
    }
};

TEST_F(SoundTest, StartsTheThemeAtStartUpUnlessMusicIsOff) {
    SoundManager& s = Make();
    EXPECT_EQ(audio.played, std::vector<std::string>{"Audio/theme.ogg"});
    EXPECT_TRUE(s.musicPlayer->Loop());
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.9f);
}

TEST_F(SoundTest, MusicStoredOffKeepsSilenceAtStartUp) {
    // Stored before Make, because the theme is started during start-up.
    world.Prefs().SetInt("Music", 0);
    SoundManager& s = Make();
    EXPECT_TRUE(audio.played.empty());
    EXPECT_FALSE(s.IsActivating(AudioType::Music));
    EXPECT_TRUE(s.IsActivating(AudioType::Sound));
}

TEST_F(SoundTest, TenCoinsInOneFramePlayOneAndTheNextAfterATenthOfASecond) {
    SoundManager& s = Make();
    for (int i = 0; i < 10; ++i) s.PlaySFX(SFX::singleCoin, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/coin_"), 1);
    Run(0.05f);
    s.PlaySFX(SFX::singleCoin, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/coin_"), 1);
    Run(0.06f);
    // Seven frames (0.117 s) after the coin that played but only four (0.067 s) after the refused
    // one, so a refused coin must not start the wait again.
    s.PlaySFX(SFX::singleCoin, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/coin_"), 2);
    // Other sounds are not limited.
    for (int i = 0; i < 3; ++i) s.PlaySFX(SFX::clickSFX, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/clickSFX"), 3);
}

// After a long quiet spell (nothing to count) the limit holds as on the first coin.
TEST_F(SoundTest, CoinsAfterAQuietSpellAreLimitedTheSameWay) {
    SoundManager& s = Make();
    Run(2);
    s.PlaySFX(SFX::singleCoin, 1, 0);
    Run(0.05f);
    // Three frames after the last coin. A limit that had saved up time over the 120 quiet frames
    // would let this one through.
    s.PlaySFX(SFX::singleCoin, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/coin_"), 1);
    Run(0.06f);
    s.PlaySFX(SFX::singleCoin, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/coin_"), 2);
}

TEST_F(SoundTest, SoundOffInTheStoreSilencesEffectsBeforeTheMirrorKnows) {
    SoundManager& s = Make();
    world.Prefs().SetInt("SoundOn", 0);  // written by someone else; soundBool still says on
    // If the mirror had already followed the store, the silence below would not show that the
    // store itself is read.
    ASSERT_TRUE(s.soundBool);
    s.PlaySFX(SFX::appleEat, 1, 0);
    s.PlaySFX(SFX::endgamefail, 0.8f, 0.5f);
    // Long enough for the effect delayed by 0.5 s to come due, so it is shown to be dropped and
    // not just late.
    Run(1);
    EXPECT_TRUE(audio.shots.empty());
    world.Prefs().SetInt("SoundOn", 1);
    s.PlaySFX(SFX::appleEat, 1, 0);
    EXPECT_EQ(ShotsOf("Audio/appleEat"), 1);
}

TEST_F(SoundTest, ADelayedEffectPlaysLaterAtItsVolumePlusAnEighthAndABit) {
    SoundManager& s = Make();
    s.PlaySFX(SFX::endgamefail, 0.8f, 0.5f);
    s.PlaySFX(SFX::hitToxic, 0.5f, 0.1f);  // several may wait at once
    // 27 frames: past the 0.1 s delay but short of the 0.5 s one. The six frames after it bring
    // the second effect due.
    Run(0.45f);
    EXPECT_EQ(ShotsOf("Audio/endgamefail"), 0);
    EXPECT_EQ(ShotsOf("Audio/hitToxic"), 1);
    Run(0.1f);
    // An ASSERT, because the iterator found next is dereferenced.
    ASSERT_EQ(ShotsOf("Audio/endgamefail"), 1);
    auto shot = std::find_if(audio.shots.begin(), audio.shots.end(), [](auto& x) { return x.clip == "Audio/endgamefail.ogg"; });
    // 0.95 lies 0.15 above the 0.8 asked for.
    EXPECT_NEAR(shot->volume, 0.95f, 1e-5);
}

TEST_F(SoundTest, ANewFadeTakesOverFromWhereTheRunningOneHadGot) {
    SoundManager& s = Make();
    s.FadeMusicVolume(0.1f, 1);
    Run(0.5f);
    // Halfway from 0.9 to 0.1 is 0.5; the bounds leave room for a frame or so either way.
    float reached = s.musicPlayer->Volume();
    EXPECT_GT(reached, 0.4f);
    EXPECT_LT(reached, 0.6f);
    s.FadeMusicVolume(0.5f, 0.5f);
    // Its first step starts from the current volume, not from where the old fade began or was going.
    EXPECT_NEAR(s.musicPlayer->Volume(), reached + (0.5f - reached) * (kFrame / 0.5f), 1e-3);
    Run(0.25f);
    EXPECT_NEAR(s.musicPlayer->Volume(), reached + (0.5f - reached) * 0.5f, 0.02f);
    Run(1.5f);  // the old fade is gone: nothing pulls the volume on to 0.1
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.5f);
    EXPECT_FALSE(bool(s.fadeIE));
    s.FadeMusicVolume(0.7f, 0);  // no time: at once
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.7f);
}

TEST_F(SoundTest, MusicOffPausesAndOnStartsTheThemeAgainFromTheTop) {
    SoundManager& s = Make();
    // Leaves the volume at 0.5, so the 0.9 checked later shows that switching the music on resets
    // it.
    s.FadeMusicVolume(0.5f, 0.5f);
    Run(1);
    s.SetActivating(AudioType::Music, false);
    EXPECT_FALSE(s.IsMusicPlaying());
    // The default given is the opposite of the value expected, so a key that was never written
    // fails the check.
    EXPECT_EQ(world.Prefs().GetInt("Music", 1), 0);
    s.SetActivating(AudioType::Music, true);
    EXPECT_TRUE(s.IsMusicPlaying());
    // A second entry means the theme was started again, not resumed.
    EXPECT_EQ(audio.played, (std::vector<std::string>{"Audio/theme.ogg", "Audio/theme.ogg"}));
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.9f);
    EXPECT_EQ(world.Prefs().GetInt("Music", 0), 1);
}

TEST_F(SoundTest, SoundOffStoresItAndSilencesEffects) {
    SoundManager& s = Make();
    s.SetActivating(AudioType::Sound, false);
    EXPECT_EQ(world.Prefs().GetInt("SoundOn", 1), 0);
    s.PlaySFX(SFX::clickSFX);
    EXPECT_TRUE(audio.shots.empty());
    s.SetActivating(AudioType::Vibration, false);
    EXPECT_EQ(world.Prefs().GetInt("Vibration", 1), 0);
    EXPECT_FALSE(s.IsActivating(AudioType::Vibration));
}

TEST_F(SoundTest, CrossFadesQueueBehindEachOther) {
    SoundManager& s = Make();
    // Must exist before the calls whose messages it is to catch.
    engine::LogCapture log;
    s.ChangeMusic(SFX::menutheme, 0.6f, false, false);
    s.ChangeMusic(SFX::menutheme, 0.8f, false, false);  // the theme is still on: a second cross-fade
    EXPECT_EQ(log.debug, (std::vector<std::string>{"ISISIS:False", "ISISIS:True"}));
    // The first takes the theme out (about half a second), starts its track and brings it in.
    Run(0.3f);
    // Times from the two calls: at 0.3 s the theme is still fading, by 0.7 s the new track is on,
    // by 1.1 s the second fade is under way, and by 2.6 s both are done.
    EXPECT_TRUE(s.isChanging);
    EXPECT_EQ(s.musicPlayer->Clip(), "Audio/theme.ogg");
    EXPECT_LT(s.musicPlayer->Volume(), 0.9f);
    Run(0.4f);
    EXPECT_EQ(s.musicPlayer->Clip(), "Audio/menutheme.ogg");
    Run(0.4f);
    // The second waited for it, and only now takes the volume down again.
    EXPECT_EQ(s.musicPlayer->Clip(), "Audio/menutheme.ogg");
    EXPECT_TRUE(s.isChanging);
    EXPECT_LT(s.musicPlayer->Volume(), 0.6f);
    Run(1.5f);
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.8f);
    EXPECT_FALSE(s.isChanging);
    // menutheme appears twice because the second cross-fade starts it again, although it is
    // already on.
    EXPECT_EQ(audio.played,
              (std::vector<std::string>{"Audio/theme.ogg", "Audio/menutheme.ogg", "Audio/menutheme.ogg"}));
    // The track already on only takes the new volume.
    s.ChangeMusic(SFX::menutheme, 0.3f, false, false);
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.3f);
    EXPECT_EQ(audio.played.size(), 3u);
}

TEST_F(SoundTest, ChangeWithoutFadeSwitchesAtOnce) {
    SoundManager& s = Make();
    s.ChangeMusic(SFX::menutheme, 0.4f, true, false);
    EXPECT_EQ(s.musicPlayer->Clip(), "Audio/menutheme.ogg");
    EXPECT_FLOAT_EQ(s.musicPlayer->Volume(), 0.4f);
    EXPECT_TRUE(s.IsMusicPlaying());
    world.Prefs().SetInt("MusicOn", 0);  // the master switch nothing writes
    // Asks for another track with the same immediate switch that worked above, so the unchanged
    // clip is due to MusicOn alone.
    s.ChangeMusic(SFX::theme, 0.9f, true, false);
    EXPECT_EQ(s.musicPlayer->Clip(), "Audio/menutheme.ogg");
}

struct AdsCase {
    const char* name;
    int soundOn, music;
    int mutes;  // notices of the advertisement opening
};

class AdsMute : public SoundTest, public ::testing::WithParamInterface<AdsCase> {};

TEST_P(AdsMute, LeavesThePlayersSettingsAsTheyWere) {
    const AdsCase& c = GetParam();
    // Both settings are stored before Make, so the manager starts in the state of the case.
    world.Prefs().SetInt("SoundOn", c.soundOn);
    world.Prefs().SetInt("Music", c.music);
    SoundManager& s = Make();
    // With more than one notice, the later ones find the settings already at 0. Saving them again
    // would make the restore bring back 0 instead of the player's values.
    for (int i = 0; i < c.mutes; ++i) s.SetMusicAndSoundAds(false);
    EXPECT_EQ(world.Prefs().GetInt("SoundOn", 1), 0);
    EXPECT_EQ(world.Prefs().GetInt("Music", 1), 0);
    EXPECT_FALSE(s.IsMusicPlaying());
    s.PlaySFX(SFX::clickSFX);
    EXPECT_TRUE(audio.shots.empty());
    s.SetMusicAndSoundAds(true);
    // -1 is neither on nor off, so a missing key cannot pass as a restored one.
    EXPECT_EQ(world.Prefs().GetInt("SoundOn", -1), c.soundOn);
    EXPECT_EQ(world.Prefs().GetInt("Music", -1), c.music);
    EXPECT_EQ(s.IsActivating(AudioType::Sound), c.soundOn == 1);
    EXPECT_EQ(s.IsActivating(AudioType::Music), c.music == 1);
    EXPECT_EQ(s.IsMusicPlaying(), c.music == 1);
    // A second restore (or one without a mute) changes nothing.
    s.SetMusicAndSoundAds(true);
    EXPECT_EQ(world.Prefs().GetInt("SoundOn", -1), c.soundOn);
    EXPECT_EQ(world.Prefs().GetInt("Music", -1), c.music);
}

// The two-notice and three-notice cases cover repeated mutes, with both settings on, with one off
// and with both off. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Settings, AdsMute,
                         ::testing::Values(AdsCase{"AllOn", 1, 1, 1}, AdsCase{"AllOnTwoNotices", 1, 1, 2},
                                           AdsCase{"MusicOff", 1, 0, 1}, AdsCase{"SoundOffTwoNotices", 0, 1, 2},
                                           AdsCase{"AllOffThreeNotices", 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, PausedApplicationPausesBothChannelsAndResumes) {
    SoundManager& s = Make();
    world.SendPause(true);
    EXPECT_FALSE(s.IsMusicPlaying());
    world.SendPause(false);
    EXPECT_TRUE(s.IsMusicPlaying());
    world.SendFocus(false);
    EXPECT_FALSE(s.IsMusicPlaying());
    world.SendFocus(true);
    EXPECT_TRUE(s.IsMusicPlaying());
    s.SetActivating(AudioType::Music, false);
    world.SendFocus(true);  // music switched off stays off
    EXPECT_FALSE(s.IsMusicPlaying());
    // Still only the start-up entry: coming back from pause or focus loss resumes the theme and
    // does not start it again.
    EXPECT_EQ(audio.played.size(), 1u);
}

TEST_F(SoundTest, DeathWinAndBlastRumbleOnlyWithVibrationOn) {
    SoundManager& s = Make();
    // A reference, so each size below includes the calls made since.
    auto& rumbles = world.GetPlatform().vibrations;
    s.PlaySFX(SFX::hurt);
    s.PlaySFX(SFX::winSfx);
    s.PlaySFX(SFX::explore);
    s.PlaySFX(SFX::slide);
    // Four effects but three rumbles: slide is the one without.
    EXPECT_EQ(rumbles.size(), 3u);
    s.SetActivating(AudioType::Sound, false);  // vibration is its own setting
    s.PlaySFX(SFX::hurt);
    EXPECT_EQ(rumbles.size(), 4u);
    s.SetActivating(AudioType::Vibration, false);
    s.PlaySFX(SFX::explore);
    EXPECT_EQ(rumbles.size(), 4u);
}

TEST_F(SoundTest, AFirstInstanceIsKeptAndALaterOneReadsTheSettingsOnly) {
    SoundManager& first = Make();
    world.Prefs().SetInt("Vibration", 0);
    // No Step follows, so the second manager must have read the setting by the time AddComponent
    // returns.
    auto& second = world.Root().AddChild("Other").AddComponent<SoundManager>();
    EXPECT_EQ(SoundManager::Instance, &first);
    EXPECT_FALSE(second.vibrateBool);
}

}  // namespace

// An evening of play asks for hundreds of thousands of sounds: the record of
// them kept for the trace stays bounded and keeps the newest.
TEST_F(SoundTest, TheRecordOfSoundsAskedForStaysBounded) {
    SoundManager& s = Make();
    // The delay doubles as a serial number, and a float holds 99999 exactly. No Step runs, so the
    // record grows by requests alone.
    for (int i = 0; i < 100000; ++i) s.PlaySFX(SFX::clickSFX, 1, float(i));
    EXPECT_LE(s.requested.size(), engine::kHistoryCap);
    // An ASSERT, since back() on an empty record is undefined.
    ASSERT_FALSE(s.requested.empty());
    EXPECT_EQ(s.requested.back().delay, 99999.f);
}
