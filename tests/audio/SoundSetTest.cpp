// The shipped sound set: every name has its own audible clip, the files are
// what the recipes make, and the set stays small and unclipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "audio/SoundCatalog.h"
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "synth/Synth.h"

namespace fs = std::filesystem;

namespace {
// Scratch folder for one test, deleted with all its contents when the object goes out of scope.
// Don't copy one: the first copy destroyed would delete the folder the other still uses.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        // The process id keeps test programs running at the same time apart; within one process
        // only the tag does, so each test needs its own.
        path = fs::temp_directory_path() / ("wriggle-audio-" + tag + "-" + std::to_string(::getpid()));
        // A crashed run may have left a folder under a reused process id, and its stale files
        // would be read as this test's.
        fs::remove_all(path);
        // Write opens files without creating their folders, so Audio must exist before anything is
        // written below it.
        fs::create_directories(path / "Audio");
    }
    ~TempDir() { fs::remove_all(path); }
    // Binary mode keeps WAV bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the file is complete when Write returns.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name, std::ios::binary) << text; }
};

TEST(SoundSet, EveryNameHasItsOwnAudibleClip) {
    engine::Assets assets(WRIGGLE_ASSETS);
    engine::LogCapture log;
    SoundCatalog catalog = SoundCatalog::Load(assets);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(log.error.empty()) << log.error.front();

    std::map<std::string, std::string> ownerOfAudio;  // decoded samples -> the name that plays them
    for (int i = 0; i < kSfxCount; ++i) {
        SFX sfx = SFX(i);
        auto clips = catalog.ClipsOf(sfx);
        ASSERT_FALSE(clips.empty()) << SFXName(sfx);
        for (auto& clip : clips) {
            auto bytes = assets.LoadText(clip);
            ASSERT_TRUE(bytes) << clip;
            std::vector<float> samples;
            int rate = 0;
            ASSERT_TRUE(synth::DecodeAny(*bytes, samples, rate)) << clip;
            // The window is 50 ms, 1102 samples at 22050 Hz, so a short effect followed by silence
            // is judged by its loudest stretch and not by its average.
            EXPECT_GT(synth::LoudestRms(samples, size_t(rate / 20)), 0.05) << clip << " is (nearly) silent";
            // The raw bytes of the samples are the key, so only bit-identical audio collides; the
            // same sound at another volume counts as different.
            std::string key(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
            // emplace keeps the first owner when the key is already there. Two variants under one
            // name may therefore share audio, while a second name with the same samples fails
            // below.
            auto [it, fresh] = ownerOfAudio.emplace(key, SFXName(sfx));
            EXPECT_TRUE(fresh || it->second == SFXName(sfx))
                << SFXName(sfx) << " sounds exactly like " << it->second << " (" << clip << ")";
        }
    }
    EXPECT_GE(catalog.coinClips.size(), 3u);
    EXPECT_GE(catalog.ScreamClip.size(), 2u);
    EXPECT_GE(catalog.ClipsOf(SFX::slide).size(), 3u);
}

TEST(SoundSet, EffectsAreShortUnclippedAndTheSetIsSmall) {
    uintmax_t bytes = 0;
    int effects = 0, long_ = 0;
    const fs::path audio = fs::path(WRIGGLE_ASSETS) / "Audio";
    // The iterator doesn't descend, so the recipes and scores in src don't count towards the size.
    for (auto& e : fs::directory_iterator(audio)) {
        if (!e.is_regular_file()) continue;
        // Added before the skip below, so the music loops and files of other types count towards
        // the size limit too.
        bytes += e.file_size();
        // The music loops are the ones with a score.
        if (e.path().extension() != ".ogg" || fs::exists(audio / "src" / (e.path().stem().string() + ".score"))) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> s;
        int rate = 0;
        ASSERT_TRUE(synth::DecodeAny(data, s, rate)) << e.path();
        double seconds = double(s.size()) / rate;
        EXPECT_LT(synth::Peak(s), 0.99) << e.path() << " clips";
        EXPECT_LT(seconds, 1.2) << e.path();
        // Sharp starts: the clip is loud within its first 10 ms.
        std::vector<float> head(s.begin(), s.begin() + std::min<size_t>(s.size(), size_t(rate / 100)));
        // The head is 220 samples at 22050 Hz, or the whole clip if that is shorter.
        EXPECT_GT(synth::Peak(head), 0.02) << e.path() << " starts slowly";
        ++effects;
        long_ += seconds > 0.6;
    }
    // Without a minimum count, a folder with few or no effects would pass the loop unchecked.
    EXPECT_GE(effects, 47 - 2);
    // Integer division: 47 effects allow 47 / 6 = 7 long ones, and an eighth fails.
    EXPECT_LE(long_, effects / 6) << "most effects end within 0.6 s";
    EXPECT_LT(bytes, 3u * 1024 * 1024);
}

// The effects are stored lossy: each must still sound as its recipe renders,
// as long, as loud, and as sharp at the top.
TEST(SoundSet, EachEffectFileSoundsLikeItsRecipe) {
    const fs::path audio = fs::path(WRIGGLE_ASSETS) / "Audio";
    std::ifstream in(audio / "src" / "effects.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {}), error;
    std::vector<synth::Effect> effects;
    ASSERT_TRUE(synth::ParseEffects(text, effects, error)) << error;
    engine::Assets assets(WRIGGLE_ASSETS);
    int compared = 0;
    for (const auto& effect : effects) {
        const auto clips = effect.ClipNames();
        for (size_t v = 0; v < clips.size(); ++v) {
            const std::string name = "Audio/" + clips[v] + ".ogg";
            auto bytes = assets.LoadText(name);
            ASSERT_TRUE(bytes) << name;
            std::vector<float> file;
            int rate = 0;
            ASSERT_TRUE(synth::DecodeAny(*bytes, file, rate)) << name;
            // Rendered at the rate the file decoded to, since lengths can only be compared sample
            // for sample at one rate. The index v picks both the clip name and the variant, so
            // ClipNames must list variants in rendering order.
            const auto made = synth::RenderEffect(effect, int(v), rate);
            EXPECT_EQ(file.size(), made.size()) << name;
            // The ratio must lie between 0.95 and 1.05. A silent recipe divides by zero, and the
            // resulting infinity or NaN fails the check as well.
            EXPECT_NEAR(synth::Rms(file) / synth::Rms(made), 1.0, 0.05) << name << " is not as loud as its recipe";
            // Wider than the loudness margin, because lossy coding shifts single samples more than
            // it shifts the overall energy.
            EXPECT_NEAR(synth::Peak(file) / synth::Peak(made), 1.0, 0.15) << name;
            ++compared;
        }
    }
    EXPECT_GE(compared, 47 - 2);
}

TEST(SoundSet, TheMusicLoopsAreLongAndJoinWithoutAClick) {
    engine::Assets assets(WRIGGLE_ASSETS);
    for (const char* name : {"Audio/theme.ogg", "Audio/menutheme.ogg"}) {
        auto bytes = assets.LoadText(name);
        ASSERT_TRUE(bytes) << name;
        std::vector<float> s;
        int rate = 0;
        ASSERT_TRUE(synth::DecodeVorbis(*bytes, s, rate)) << name;
        double seconds = double(s.size()) / rate;
        EXPECT_GE(seconds, std::string(name) == "Audio/theme.ogg" ? 60 : 30) << name;
        // The step from the last sample to the first is no bigger than steps inside the music.
        double biggest = 0;
        for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, double(std::fabs(s[i] - s[i - 1])));
        // The seam must be under half the largest inner step: if that is 0.2, the jump from last
        // sample to first has to stay below 0.1. A silent file fails too, as 0 is not less than 0.
        EXPECT_LT(std::fabs(s.front() - s.back()), biggest * 0.5) << name;
        EXPECT_LT(synth::Peak(s), 0.99) << name;
    }
}

TEST(SoundSet, TheFilesAreWhatTheRecipesMake) {
    fs::path src = fs::path(WRIGGLE_ASSETS) / "Audio" / "src";
    // Paths are in single quotes so that spaces in them reach the tool intact. Only standard
    // output is dropped; anything on standard error still shows in the test log.
    std::string cmd = std::string(WRIGGLE_SYNTH) + " --check --effects '" + (src / "effects.txt").string() +
                      "' --scores '" + src.string() + "' --out '" + (fs::path(WRIGGLE_ASSETS) / "Audio").string() +
                      "' > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "rebuild them with: cmake --build build --target sounds";
}

TEST(SoundSet, TheListCommandNamesEveryClipWithItsLength) {
    TempDir dir("list");
    std::string cmd = std::string("'") + WRIGGLE_BINARY + "' sounds --list --assets '" + WRIGGLE_ASSETS + "' > '" +
                      (dir.path / "list.json").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir.path / "list.json");
    // With exceptions turned off, malformed output gives a discarded value, which the is_array
    // check reports as an ordinary failure.
    auto list = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), size_t(kSfxCount));
    engine::Assets assets(WRIGGLE_ASSETS);
    for (int i = 0; i < kSfxCount; ++i) {
        // Entries are expected in enum order, so the position in the list is also the id.
        const auto& e = list[size_t(i)];
        EXPECT_EQ(e["id"], i);
        EXPECT_EQ(e["name"], SFXName(SFX(i)));
        ASSERT_FALSE(e["clips"].empty()) << SFXName(SFX(i));
        for (auto& c : e["clips"]) {
            std::vector<float> s;
            int rate = 0;
            ASSERT_TRUE(synth::DecodeAny(*assets.LoadText(c["file"].get<std::string>()), s, rate));
            // Two milliseconds leave room for lengths printed to three decimals, which are off by
            // at most 0.0005 s.
            EXPECT_NEAR(c["seconds"].get<double>(), double(s.size()) / rate, 0.002) << c["file"];
        }
    }
}

// One damaged catalogue and what should survive it. The name also becomes part of the temporary
// folder and the test's own name, so it must be unique and hold only letters and digits.
struct CatalogCase {
    const char* name;
    const char* file;  // nullptr: no catalogue file at all
    // Errors logged by the end of the first Step; playing afterwards must add none.
    int errors;
    int playable;  // names left with a clip
};

class BrokenCatalog : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(BrokenCatalog, LogsOnceAtLoadAndPlaysNothingForWhatIsMissing) {
    const CatalogCase& c = GetParam();
    TempDir dir(c.name);
    // Written in every case, so NoFile and NotJson show that a clip on disk doesn't play unless
    // the catalogue names it.
    dir.Write("Audio/click.wav", synth::EncodeWav16(std::vector<float>(100, 0.5f), 22050));
    if (c.file) dir.Write("Audio/SoundCatalog.json", c.file);
    engine::LogCapture log;
    engine::World world;
    // The root has to change before the first Step, or the catalogue would be read from somewhere
    // other than the temporary folder.
    world.GetAssets().SetRoot(dir.path);
    auto& sound = world.Root().AddChild("SoundManager").AddComponent<SoundManager>();
    world.Step();
    EXPECT_EQ(int(log.error.size()), c.errors);
    int playable = 0;
    for (int i = 0; i < kSfxCount; ++i) playable += !sound.soundCatalog.ClipsOf(SFX(i)).empty();
    EXPECT_EQ(playable, c.playable);
    // Forgets the load errors, so the check after playing sees only what PlaySFX and the following
    // frames log.
    log.Clear();
    for (int i = 0; i < kSfxCount; ++i) sound.PlaySFX(SFX(i), 1, 0);
    world.StepFrames(3);
    EXPECT_TRUE(log.error.empty()) << log.error.front();
    // The cast throws if the world runs on another audio backend, so the shots are counted only on
    // the headless one.
    auto& audio = dynamic_cast<engine::HeadlessAudio&>(world.GetAudio());
    EXPECT_EQ(int(audio.shots.size()), c.playable);
}

// A bad entry costs one error and leaves the good ones alone: MissingVariant loses gone.wav but
// its name still plays through click.wav, giving 1 and 1. WrongShapes has three separate mistakes,
// so 3 errors and nothing playable.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenCatalog,
    ::testing::Values(
        CatalogCase{"NoFile", nullptr, 1, 0}, CatalogCase{"NotJson", "{\"clips\": [", 1, 0},
        CatalogCase{"UnknownName", R"({"clips": [{"name": "clickSFX", "clip": "Audio/click.wav"},
                                                  {"name": "kaboom", "clip": "Audio/click.wav"}]})", 1, 1},
        CatalogCase{"MissingClip", R"({"clips": [{"name": "clickSFX", "clip": "Audio/click.wav"},
                                                  {"name": "tack", "clip": "Audio/tack.wav"}]})", 1, 1},
        CatalogCase{"MissingVariant", R"({"clips": [], "coinClips": ["Audio/gone.wav", "Audio/click.wav"]})", 1, 1},
        CatalogCase{"WrongShapes", R"({"clips": [{"name": 3}, {"name": "tack", "clip": 7}], "ScreamClip": "x"})", 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
