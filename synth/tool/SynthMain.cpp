// synth --effects FILE --scores DIR --out DIR [--check] [--only NAME]
// Renders the game's sound set: every effect of the recipe file as Ogg Vorbis,
// mono at 22,050 Hz, every DIR/*.score as a Vorbis loop at 44,100 Hz. --check
// renders in memory and compares with what is in --out, byte for byte.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "synth/Synth.h"

namespace fs = std::filesystem;

namespace {
constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 44100;
constexpr float kMusicQuality = 0.1f;
// Effects as Vorbis too: a sixth of the download of WAV, and at this quality
// each keeps its length and its loudness (RMS) within a few per cent.
constexpr float kEffectQuality = 0.6f;

// Binary mode keeps the bytes as stored, which the comparison under --check relies on. An empty
// file counts as read; out is left alone when the file cannot be opened.
bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The exit code is 2 for bad arguments or unreadable input, while main uses 1 for encoding
// failures and for results that differ or cannot be written.
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "synth: %s\n", why);
    std::fprintf(stderr, "usage: synth --effects FILE --scores DIR --out DIR [--check] [--only NAME]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    fs::path effectsFile, scoresDir, outDir;
    bool check = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, or gives null when the option is the last word. The condition
        // then fails, and the option falls through to the unknown argument message.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--effects" && (v = next())) effectsFile = v;
        else if (a == "--scores" && (v = next())) scoresDir = v;
        else if (a == "--out" && (v = next())) outDir = v;
        else if (a == "--only" && (v = next())) only = v;
        else if (a == "--check") check = true;
        else return Usage(("unknown argument " + a).c_str());
    }
    if (effectsFile.empty() || scoresDir.empty() || outDir.empty()) return Usage("--effects, --scores and --out are needed");

    std::string text, error;
    if (!ReadFile(effectsFile, text)) return Usage(("cannot read " + effectsFile.string()).c_str());
    std::vector<synth::Effect> effects;
    if (!synth::ParseEffects(text, effects, error)) {
        std::fprintf(stderr, "synth: %s: %s\n", effectsFile.string().c_str(), error.c_str());
        return 2;
    }
    if (!check) fs::create_directories(outDir);

    // differ counts every failed delivery: a mismatch under --check, a name made twice and a
    // failed write. The run carries on after each, so one run reports them all.
    int differ = 0, written = 0;
    std::set<std::string> names;
    auto deliver = [&](const std::string& file, const std::string& bytes, const std::vector<float>& s, int rate) {
        // ParseEffects compares effect names only. Clips can still collide, as when an effect a
        // with two variants makes a_1 beside an effect named a_1, or when a score has the stem of
        // a clip.
        if (!names.insert(file).second) {
            std::fprintf(stderr, "synth: %s made twice\n", file.c_str());
            ++differ;
            return;
        }
        fs::path path = outDir / file;
        std::printf("%-22s %7.3f s  peak %5.3f  rms %5.3f\n", file.c_str(), double(s.size()) / rate, synth::Peak(s),
                    synth::Rms(s));
        if (check) {
            std::string old;
            // A missing file counts as different too.
            if (!ReadFile(path, old) || old != bytes) {
                std::fprintf(stderr, "synth: %s differs from its recipe\n", path.string().c_str());
                ++differ;
            }
            return;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "synth: cannot write %s\n", path.string().c_str());
            ++differ;
        }
        ++written;
    };

    for (auto& e : effects) {
        auto clips = e.ClipNames();
        for (size_t v = 0; v < clips.size(); ++v) {
            // --only takes an effect name, which selects all its variants, or one clip name such
            // as a_2.
            if (!only.empty() && only != e.name && only != clips[v]) continue;
            auto s = synth::RenderEffect(e, int(v), kEffectRate);
            std::string bytes;
            if (!synth::EncodeVorbis(s, kEffectRate, kEffectQuality, bytes)) {
                std::fprintf(stderr, "synth: cannot encode %s\n", clips[v].c_str());
                return 1;
            }
            deliver(clips[v] + ".ogg", bytes, s, kEffectRate);
        }
    }
    std::vector<fs::path> scores;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(scoresDir, ec))
        if (entry.path().extension() == ".score") scores.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same order of work and output on every
    // run.
    std::sort(scores.begin(), scores.end());
    for (auto& p : scores) {
        std::string stem = p.stem().string();
        if (!only.empty() && only != stem) continue;
        // A new Score for each file, so no instrument or pattern of one song reaches the next.
        synth::Score score;
        if (!ReadFile(p, text) || !synth::ParseScore(text, score, error)) {
            std::fprintf(stderr, "synth: %s: %s\n", p.string().c_str(), error.c_str());
            return 2;
        }
        auto s = synth::RenderScore(score, kMusicRate);
        std::string bytes;
        if (!synth::EncodeVorbis(s, kMusicRate, kMusicQuality, bytes)) {
            std::fprintf(stderr, "synth: cannot encode %s\n", stem.c_str());
            return 1;
        }
        deliver(stem + ".ogg", bytes, s, kMusicRate);
    }
    // Comes before the summary, so the count of files is printed only when every delivery
    // succeeded.
    if (differ) return 1;
    if (!check) std::printf("%d files written to %s\n", written, outDir.string().c_str());
    return 0;
}
