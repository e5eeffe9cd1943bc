// The game as a player hears it: a short level played by the real program on
// SDL's disk audio driver, and the step, the bite, the win and the music found
// in what it mixed. Takes about seven seconds of real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "audio/SoundCatalog.h"
#include "synth/Synth.h"

namespace fs = std::filesystem;

namespace {
constexpr int kRate = 22050;  // both sides compared at the clips' own rate

using Complex = std::complex<double>;
void Fft(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = 2 * M_PI / double(len) * (inverse ? 1 : -1);
        Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (auto& x : a) x /= double(n);
}

// The best normalised cross-correlation of the clip anywhere in the capture
// (1: the capture holds the clip exactly, at any volume), and where.
struct Match {
    double score = 0;
    double seconds = 0;
};
// after: where in the capture to start looking, in seconds.
Match Find(const std::vector<float>& capture, std::vector<float> clip, double maxClipSeconds = 0.15, double from = 0,
           double after = 0) {
    clip.erase(clip.begin(), clip.begin() + std::min(clip.size(), size_t(from * kRate)));
    clip.resize(std::min(clip.size(), size_t(maxClipSeconds * kRate)));
    size_t n = 1;
    while (n < capture.size() + clip.size()) n <<= 1;
    std::vector<Complex> a(n), b(n);
    for (size_t i = 0; i < capture.size(); ++i) a[i] = capture[i];
    for (size_t i = 0; i < clip.size(); ++i) b[i] = clip[i];
    Fft(a, false);
    Fft(b, false);
    for (size_t i = 0; i < n; ++i) a[i] *= std::conj(b[i]);
    Fft(a, true);
    double clipEnergy = 0;
    for (float x : clip) clipEnergy += double(x) * x;
    std::vector<double> prefix(capture.size() + 1, 0);
    for (size_t i = 0; i < capture.size(); ++i) prefix[i + 1] = prefix[i] + double(capture[i]) * capture[i];
    Match best;
    for (size_t lag = size_t(after * kRate); lag + clip.size() <= capture.size(); ++lag) {
        double energy = prefix[lag + clip.size()] - prefix[lag];
        if (energy < 1e-6 || clipEnergy <= 0) continue;
        double score = a[lag].real() / std::sqrt(energy * clipEnergy);
        if (score > best.score) best = {score, double(lag) / kRate};
    }
    return best;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<float> Clip(const std::string& name) {
    std::vector<float> s;
    int rate = 0;
    EXPECT_TRUE(synth::DecodeAny(ReadFile(fs::path(WRIGGLE_ASSETS) / name), s, rate)) << name;
    if (rate == 2 * kRate) {  // the music: down to the compared rate
        std::vector<float> half(s.size() / 2);
        for (size_t i = 0; i < half.size(); ++i) half[i] = 0.5f * (s[2 * i] + s[2 * i + 1]);
        s.swap(half);
    }
    return s;
}

TEST(DiskCapture, APlayedLevelSoundsItsStepsItsBiteItsWinAndItsMusic) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-capture-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The shipped assets, with a first level of three moves: a step, a bite, into the portal
    // (all to the right: the first level's pad has only its right arrow).
    fs::create_directories(dir / "assets" / "RoridAdove" / "Easy");
    for (auto& e : fs::directory_iterator(WRIGGLE_ASSETS))
        if (e.path().filename() != "RoridAdove") fs::create_symlink(e.path(), dir / "assets" / e.path().filename());
    std::ofstream(dir / "assets" / "RoridAdove" / "Easy" / "Level 1.json")
        << R"({"mapData": {"SizeX": 6, "SizeY": 5, "Data": ["000000", "000000", "03902X", "111111", "111111"]}})";
    fs::create_directories(dir / "data");
    const fs::path raw = dir / "out.raw";
    std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "' '" + WRIGGLE_BINARY +
                      "' --assets '" + (dir / "assets").string() + "' --data-dir '" + (dir / "data").string() +
                      "' --screenshot '" + (dir / "end.png").string() + "' --moves RRR > '" +
                      (dir / "log.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string runLog = ReadFile(dir / "log.txt");
    ASSERT_EQ(status, 0) << runLog;

    // Signed 16-bit stereo at 44.1 kHz: to mono at 22.05 kHz.
    std::string bytes = ReadFile(raw);
    std::vector<float> capture(bytes.size() / 8);
    for (size_t i = 0; i < capture.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 8 + size_t(k) * 2;
            sum += int16_t(uint16_t(p[0] | p[1] << 8)) / 32768.0;
        }
        capture[i] = float(sum / 4);
    }
    fs::remove_all(dir);
    ASSERT_GT(capture.size(), size_t(5 * kRate)) << "the capture lasts " << double(capture.size()) / kRate << " s\n" << runLog;

    engine::Assets assets(WRIGGLE_ASSETS);
    SoundCatalog catalog = SoundCatalog::Load(assets);
    auto best = [&](SFX sfx, double from = 0, double after = 0) {
        Match m;
        for (auto& clip : catalog.ClipsOf(sfx)) {
            Match one = Find(capture, Clip(clip), 0.15, from, after);
            if (one.score > m.score) m = one;
        }
        return m;
    };
    // The bite sounds with a step: its second crunch and gulp come after the step has ended.
    // The win jingle is looked for after the bite (the move before the last):
    // with the music streamed, a step under the theme can resemble the
    // jingle's opening more than the jingle does under the sounds over it.
    Match step = best(SFX::slide), bite = best(SFX::appleEat, 0.075);
    Match win = best(SFX::winSfx, 0, bite.seconds);
    Match music = Find(capture, Clip("Audio/theme.ogg"), 1.0);
    // Gliding sounds that were not played score what chance gives (low: nothing in the music glides).
    Match never = best(SFX::hurt);
    for (SFX other : {SFX::fall, SFX::spin}) never = std::max(never, best(other), [](auto& a, auto& b) { return a.score < b.score; });
    const double floor = 0.5;
    EXPECT_GT(step.score, floor) << "step at " << step.seconds;
    EXPECT_GT(bite.score, floor) << "bite at " << bite.seconds;
    EXPECT_GT(win.score, floor) << "win at " << win.seconds;
    EXPECT_GT(music.score, floor) << "theme at " << music.seconds;
    EXPECT_LT(never.score, 0.45) << "an unplayed sound at " << never.seconds;
    // In the order they were played: the opening's music, the moves, then the win.
    EXPECT_LT(music.seconds, step.seconds);
    EXPECT_LT(step.seconds, win.seconds);
    EXPECT_LT(bite.seconds, win.seconds);
    std::printf("scores: step %.2f at %.2f s, bite %.2f at %.2f s, win %.2f at %.2f s, theme %.2f at %.2f s, unplayed %.2f\n",
                step.score, step.seconds, bite.score, bite.seconds, win.score, win.seconds, music.score,
                music.seconds, never.score);
}

}  // namespace

namespace {
TEST(DiskCapture, TheFirstSoundRisesFromSilenceWithoutAClick) {
    const fs::path dir = fs::temp_directory_path() / ("wriggle-start-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path raw = dir / "out.raw";
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "' '" + WRIGGLE_BINARY +
                            "' --assets '" + WRIGGLE_ASSETS + "' --data-dir '" + (dir / "data").string() +
                            "' --screenshot '" + (dir / "home.png").string() + "' --frames 30 > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string bytes = ReadFile(raw);
    fs::remove_all(dir);
    std::vector<int> left;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        left.push_back(int16_t(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
    size_t first = 0;
    while (first < left.size() && left[first] == 0) ++first;
    ASSERT_LT(first + 441, left.size()) << "the start plays some sound";
    // The theme starts mid-wave at three quarters of full scale; in its first
    // millisecond the mix stays under 5 % of full scale.
    int peak = 0;
    for (size_t i = first; i < first + 44; ++i) peak = std::max(peak, std::abs(left[i]));
    EXPECT_LT(peak, 1638) << "a click at " << double(first) / 44100 << " s";
}
}  // namespace
