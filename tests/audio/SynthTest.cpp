// The synthesiser's readers: a mistake in a recipe or a score is refused with
// the line that holds it, never rendered as something else.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/Synth.h"

namespace {
// A faulty text and the message it must give, shared by the recipe and the score tests. The name
// becomes the test's suffix.
struct BadText {
    const char* name;
    const char* text;
    const char* error;  // the start of the message
};

class BadRecipe : public ::testing::TestWithParam<BadText> {};
TEST_P(BadRecipe, IsRefusedWithItsLine) {
    std::vector<synth::Effect> effects;
    std::string error;
    EXPECT_FALSE(synth::ParseEffects(GetParam().text, effects, error));
    // rfind from position 0 can match only at the very start, so this is a prefix test: it gives 0
    // on a match and npos otherwise. The rest of the message may be reworded freely.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRecipe,
    ::testing::Values(BadText{"UnknownKey", "effect a\n  layer sine frq=3\nend\n", "line 2: unknown key 'frq'"},
                      BadText{"UnknownWave", "effect a\n  layer pulse\nend\n", "line 2: unknown wave"},
                      BadText{"BadNumber", "effect a\n  layer sine freq=1k\nend\n", "line 2: bad number"},
                      BadText{"BadNote", "effect a\n  layer sine note=h4\nend\n", "line 2: bad note"},
                      BadText{"NoEnd", "effect a\n  layer sine\n", "line 2: effect a not ended"},
                      BadText{"NoLayer", "effect a\nend\n", "line 2: effect a has no layer"},
                      BadText{"Twice", "effect a\n layer sine\nend\neffect a\n", "line 4: effect a twice"},
                      BadText{"LayerOutside", "layer sine\n", "line 1: layer outside"},
                      BadText{"NegativeTime", "effect a\n layer sine hold=-1\nend\n", "line 2: freq must be"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadScore : public ::testing::TestWithParam<BadText> {};
TEST_P(BadScore, IsRefusedWithItsLine) {
    synth::Score score;
    std::string error;
    EXPECT_FALSE(synth::ParseScore(GetParam().text, score, error));
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}
// In UnevenTracks the first row sets the length at two steps, so the shorter second row is the one
// blamed. In BadNote, c4 is valid but one bad note refuses the whole chord.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScore,
    ::testing::Values(
        BadText{"UnevenTracks", "instrument a sine\npattern p\n a c4 d4\n a c4\nend\nsong p\n", "line 4: track a has 1 steps, not 2"},
        BadText{"UnknownInstrument", "pattern p\n b c4\nend\n", "line 2: unknown instrument 'b'"},
        BadText{"UnknownDrum", "drum k noise\npattern p\n drums k x\nend\n", "line 3: unknown drum 'x'"},
        BadText{"BadNote", "instrument a sine\npattern p\n a c4+q4\nend\n", "line 3: bad note"},
        BadText{"UnknownPattern", "song q\n", "line 1: unknown pattern 'q'"},
        BadText{"NoSong", "instrument a sine\npattern p\n a c4\nend\n", "line 4: no song"},
        BadText{"TempoOutOfRange", "tempo 5000\n", "line 1: cannot read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Synth, ALoopEndsWhereItStartsAndVariantsDiffer) {
    // A held note across the loop's end carries on at its start.
    synth::Score score;
    std::string error;
    // The only note sits on the last of four half-second steps, from 1.5 s to the loop's end at 2
    // s, so its release and echo have nowhere to go but the start.
    ASSERT_TRUE(synth::ParseScore("tempo 120\nsteps 4\ndrive 0\ninstrument a sine attack=0.001 release=0.3 echo=0.3\n"
                                  "pattern p\n a . . . c5\nend\nsong p\n", score, error)) << error;
    auto loop = synth::RenderScore(score, 22050);
    // Exactly 44100 samples: a tail appended after the bar instead of wrapped would make the loop
    // longer.
    ASSERT_EQ(loop.size(), size_t(22050 * 2));  // one 4/4 bar at 120 bpm
    // The first 0.1 s falls in a rest, so whatever is heard there came round from the end.
    EXPECT_GT(synth::Peak(std::vector<float>(loop.begin(), loop.begin() + 2205)), 0.2) << "the tail wraps to the start";

    std::vector<synth::Effect> effects;
    ASSERT_TRUE(synth::ParseEffects("effect s variants=3 spread=2\n layer triangle freq=200 hold=0.1\nend\n", effects, error));
    // Names count from 1 but RenderEffect counts variants from 0, so s_1 is variant 0.
    ASSERT_EQ(effects[0].ClipNames(), (std::vector<std::string>{"s_1", "s_2", "s_3"}));
    // Counts sign changes, with zero taken as positive. A steady tone crosses twice per cycle, so
    // for equal lengths the ratio of two counts is the ratio of their pitches.
    auto crossings = [](const std::vector<float>& s) {
        int n = 0;
        for (size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    int low = crossings(synth::RenderEffect(effects[0], 0, 22050));
    int high = crossings(synth::RenderEffect(effects[0], 2, 22050));
    // Two semitones are a ratio of 2^(2/12), about 1.122, so 1.072 to 1.172 passes. A spread of
    // one semitone, about 1.059, would fall outside.
    EXPECT_NEAR(double(high) / low, std::pow(2.0, 2 / 12.0), 0.05) << "two semitones from lowest to highest";
    // Rendering must be repeatable to the last bit; noise seeded differently on each call would
    // fail here.
    EXPECT_EQ(synth::RenderEffect(effects[0], 1, 22050), synth::RenderEffect(effects[0], 1, 22050));
}
}  // namespace
