/*
 * Turns recipe text into mono float samples. ParseEffects reads the text line by line into Effects
 * and hands the words of each layer to ParseVoice. RenderEffect renders every layer with
 * RenderVoice, sums them with MixInto, scales the sum and fades its end. RenderVoice works sample
 * by sample in a fixed order: pitch, oscillator, DC removal, low-pass, high-pass, then envelope
 * and tremolo. No writable state is kept between calls; oscillator, noise and filter state lives
 * in locals, so a voice does not depend on what was rendered before it.
 */
#include "synth/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace synth {
namespace {
constexpr double kPi = 3.14159265358979323846;

// Small, fast and the same everywhere.
struct XorShift {
    uint32_t s;
    // Zero maps to itself under the shifts and would give -1 for ever, so seed 0 is swapped for a
    // non-zero constant.
    explicit XorShift(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    double Next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) / 2147483648.0 - 1.0;
    }
};

// Band-limited step correction: keeps the square and saw from aliasing.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Two-pole state-variable filter (topology-preserving form): stable while the
// cutoff moves every sample.
struct Svf {
    double ic1 = 0, ic2 = 0;
    void Run(double x, double cutoff, double q, int rate, double& low, double& high) {
        // tan runs off towards infinity at half the sample rate, so a swept cutoff is held below
        // it.
        cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
        double g = std::tan(kPi * cutoff / rate);
        double k = 1 / std::max(q, 0.05);
        double a1 = 1 / (1 + g * (g + k));
        double a2 = g * a1;
        double a3 = g * a2;
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        // ic1 and ic2 carry the filter from one sample to the next. They are updated only after v1
        // and v2 have used the old values, and each filter of a voice needs its own Svf.
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        high = x - k * v1 - v2;
    }
};

double Envelope(const Voice& v, double t, double gate) {
    if (t < 0) return 0;
    double a = std::max(v.attack, 0.0005);
    double env;
    auto held = [&](double u) {  // u: time since the attack ended
        double e = 1;
        // With decay 0.2 and level 0.5 the curve is at 0.75 when u is 0.1.
        if (v.decay > 0) e = u >= v.decay ? v.level : 1 + (v.level - 1) * (u / v.decay);
        // Punch 0.4 starts the hold at 1.4 times the decay curve and has faded to nothing when the
        // gate closes, so the release starts without it. The floor avoids a division by zero when
        // the gate closes just as the attack ends.
        double holdLen = std::max(gate - a, 1e-6);
        if (v.punch > 0) e *= 1 + v.punch * std::max(0.0, 1 - u / holdLen);
        return e;
    };
    if (t < a && t < gate) env = t / a;
    else if (t < gate) env = held(t - a);
    else {
        // A gate that closes during the attack releases from the height reached: attack 0.1 with
        // gate 0.05 starts the release at 0.5, without a jump.
        double atGate = gate < a ? gate / a : held(gate - a);
        double r = std::max(v.release, 0.002);
        double x = (t - gate) / r;
        // Past the end of the release the squared curve would rise again.
        if (x >= 1) return 0;
        env = atGate * (1 - x) * (1 - x);
    }
    return env;
}

bool ParseNumber(const std::string& s, double& out) {
    const char* b = s.c_str();
    char* e = nullptr;
    // out is written even when the result is false. The checks refuse an empty string, trailing
    // characters as in 10ms, and inf, nan or a value too large for a double.
    out = std::strtod(b, &e);
    return e != b && *e == 0 && std::isfinite(out);
}
}  // namespace

// A note name such as c5, f#3 or bb4, as Hz (a4 = 440).
bool NoteFrequency(const std::string& name, double& hz) {
    if (name.size() < 2) return false;
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    char c = char(std::tolower(name[0]));
    if (c < 'a' || c > 'g') return false;
    int semis = base[c - 'a'];
    size_t i = 1;
    if (name[i] == '#') { ++semis; ++i; }
    else if (name[i] == 'b' && i + 1 < name.size()) { --semis; ++i; }
    if (i >= name.size()) return false;
    int octave = 0;
    for (; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
        octave = octave * 10 + (name[i] - '0');
    }
    // a4 gives 12 * 5 + 9 = 69 and so 440 Hz; bb4 gives 70, about 466.2 Hz. Octaves change at c,
    // so cb4 is 59, the same as b3.
    int midi = 12 * (octave + 1) + semis;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

bool ParseVoice(const std::vector<std::string>& words, Voice& v, std::string& error) {
    if (words.empty()) { error = "a voice needs a wave"; return false; }
    static const std::map<std::string, Wave> waves = {{"square", Wave::Square}, {"saw", Wave::Saw},
        {"triangle", Wave::Triangle}, {"sine", Wave::Sine}, {"noise", Wave::Noise}};
    auto w = waves.find(words[0]);
    if (w == waves.end()) { error = "unknown wave '" + words[0] + "'"; return false; }
    v.wave = w->second;
    // Each key points at its member of v, so values are stored as they are read: a later word
    // overrides an earlier one, and v stays half filled when a word fails.
    std::map<std::string, double*> fields = {
        {"freq", &v.freq}, {"duty", &v.duty}, {"dutysweep", &v.dutySweep}, {"attack", &v.attack},
        {"hold", &v.hold}, {"release", &v.release}, {"decay", &v.decay}, {"level", &v.level},
        {"punch", &v.punch}, {"slide", &v.slide}, {"accel", &v.accel}, {"vibrato", &v.vibrato},
        {"vibspeed", &v.vibSpeed}, {"vibdelay", &v.vibDelay}, {"arp", &v.arp}, {"arptime", &v.arpTime},
        {"arp2", &v.arp2}, {"arptime2", &v.arpTime2}, {"repeat", &v.repeat}, {"lowpass", &v.lowpass},
        {"lpsweep", &v.lpSweep}, {"resonance", &v.resonance}, {"highpass", &v.highpass},
        {"hpsweep", &v.hpSweep}, {"tremolo", &v.tremolo}, {"tremspeed", &v.tremSpeed}, {"gain", &v.gain},
        {"delay", &v.delay}};
    for (size_t i = 1; i < words.size(); ++i) {
        auto eq = words[i].find('=');
        if (eq == std::string::npos) { error = "expected key=value, got '" + words[i] + "'"; return false; }
        std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        double number = 0;
        if (key == "note") {
            if (!NoteFrequency(value, v.freq)) { error = "bad note '" + value + "'"; return false; }
            continue;
        }
        if (!ParseNumber(value, number)) { error = "bad number '" + value + "' for " + key; return false; }
        // seed is a uint32_t, so it cannot sit in the table of double pointers.
        if (key == "seed") { v.seed = uint32_t(number); continue; }
        auto f = fields.find(key);
        if (f == fields.end()) { error = "unknown key '" + key + "'"; return false; }
        *f->second = number;
    }
    if (v.freq <= 0 || v.attack < 0 || v.hold < 0 || v.release < 0) {
        error = "freq must be positive and times not negative";
        return false;
    }
    return true;
}

std::vector<float> RenderVoice(const Voice& v, int rate, double pitchOffset, double gate) {
    if (gate < 0) gate = v.attack + v.hold;
    // The buffer ends where Envelope reaches 0, so this release floor must match the one there. A
    // default voice lasts 0.052 + 0.1 s, which at 22050 Hz rounds up to 3352 samples.
    const double length = gate + std::max(v.release, 0.002);
    const size_t n = size_t(std::ceil(length * rate));
    std::vector<float> out(n);
    XorShift rng(v.seed);
    Svf lp, hp;
    double phase = 0, noise = rng.Next(), noisePhase = 0;
    const double dt = 1.0 / rate;
    // A narrow square carries DC; a one-pole high-pass at 20 Hz takes it out.
    const double dcPole = 1 - 2 * kPi * 20.0 / rate;
    double dcIn = 0, dcOut = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) * dt;
        // Only slide, accel and the arpeggio run on tp; vibrato, duty, filters, tremolo and
        // envelope follow t and carry on across a repeat.
        double tp = v.repeat > 0 ? std::fmod(t, v.repeat) : t;
        double semis = pitchOffset + v.slide * tp + 0.5 * v.accel * tp * tp;
        // The jumps add up: arp 4 and arp2 3 step from 0 to 4 to 7 semitones. A time of 0 switches
        // its jump off.
        if (v.arpTime > 0 && tp >= v.arpTime) semis += v.arp;
        if (v.arpTime2 > 0 && tp >= v.arpTime2) semis += v.arp2;
        if (v.vibrato > 0 && t >= v.vibDelay) {
            double fadeIn = std::min(1.0, (t - v.vibDelay) / 0.15);
            semis += fadeIn * v.vibrato * std::sin(2 * kPi * v.vibSpeed * (t - v.vibDelay));
        }
        // The upper limit keeps inc below 0.5, so the two windows of PolyBlep, at the start and
        // the end of a period, cannot overlap.
        double f = std::clamp(v.freq * std::pow(2.0, semis / 12.0), 1.0, rate * 0.49);
        double inc = f * dt;
        double s = 0;
        switch (v.wave) {
            case Wave::Square: {
                double d = std::clamp(v.duty + v.dutySweep * t, 0.05, 0.95);
                s = phase < d ? 1 : -1;
                s += PolyBlep(phase, inc);
                // The falling edge sits at phase d, so the phase is shifted to put that edge at 0;
                // the correction is subtracted because the step goes down. With d 0.25, phase 0.1
                // becomes 0.85.
                double p2 = phase - d;
                if (p2 < 0) p2 += 1;
                s -= PolyBlep(p2, inc);
                break;
            }
            case Wave::Saw: s = 2 * phase - 1 - PolyBlep(phase, inc); break;
            // The triangle is at -1 on both sides of the wrap, so it has no jump for PolyBlep to
            // round off.
            case Wave::Triangle: s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
            case Wave::Sine: s = std::sin(2 * kPi * phase); break;
            case Wave::Noise: s = noise; break;
        }
        phase += inc;
        if (phase >= 1) phase -= std::floor(phase);
        // Uses the previous dcIn, so dcIn may only be replaced afterwards. Coming before the
        // envelope, it keeps a constant offset from being shaped into a thump by attack and
        // release.
        dcOut = s - dcIn + dcPole * dcOut;
        dcIn = s;
        s = dcOut;
        // Noise: a new value eight times per period, so its pitch colours it.
        noisePhase += inc * 8;
        // At 440 Hz and a rate of 22050 noisePhase grows by about 0.16 per sample, so a value is
        // held for six or seven samples. At high pitch it can pass several whole numbers at once,
        // but still draws one value.
        if (noisePhase >= 1) {
            noisePhase -= std::floor(noisePhase);
            noise = rng.Next();
        }
        double low = s, high = s;
        if (v.lowpass > 0) {
            // A cutoff of 2000 with lpSweep -2 has fallen to 1000 after half a second; Run clamps
            // it if it goes too far.
            lp.Run(s, v.lowpass * std::pow(2.0, v.lpSweep * t), v.resonance, rate, low, high);
            s = low;
        }
        // Its input is the low-pass result, so with both filters on they work in series.
        if (v.highpass > 0) {
            hp.Run(s, v.highpass * std::pow(2.0, v.hpSweep * t), 0.707, rate, low, high);
            s = high;
        }
        double amp = Envelope(v, t, gate) * v.gain;
        // With depth 0.5 the factor starts at 0.75 and swings between 0.5 and 1, so the peaks stay
        // at the envelope's level.
        if (v.tremolo > 0) amp *= 1 - v.tremolo * 0.5 * (1 + std::sin(2 * kPi * v.tremSpeed * t));
        out[i] = float(s * amp);
    }
    return out;
}

void MixInto(std::vector<float>& dst, const std::vector<float>& src, size_t offset, double gain) {
    // resize fills the new samples with 0, so the sum below also holds past the old end. Nothing
    // is clipped here; RenderEffect scales the finished mix.
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size());
    for (size_t i = 0; i < src.size(); ++i) dst[offset + i] += float(src[i] * gain);
}

double Peak(const std::vector<float>& s) {
    double p = 0;
    for (float x : s) p = std::max(p, double(std::fabs(x)));
    return p;
}

double Rms(const std::vector<float>& s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (float x : s) sum += double(x) * x;
    return std::sqrt(sum / double(s.size()));
}

void Normalize(std::vector<float>& s, double peak) {
    double p = Peak(s);
    if (p <= 1e-9) return;
    double g = peak / p;
    for (float& x : s) x = float(x * g);
}

double LoudestRms(const std::vector<float>& s, size_t window) {
    if (s.empty()) return 0;
    // A clip shorter than the window is measured over its whole length, and a window of 0 counts
    // as 1.
    window = std::clamp<size_t>(window, 1, s.size());
    double sum = 0, best = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
        // Dropping the square that leaves the window keeps this to one pass. For 0, 3, 4, 0 and
        // window 2 the full sums are 9, 25 and 16, so the result is sqrt(25 / 2).
        if (i >= window) sum -= double(s[i - window]) * s[i - window];
        if (i + 1 >= window) best = std::max(best, sum);
    }
    return std::sqrt(std::max(best, 0.0) / double(window));
}

std::vector<std::string> Effect::ClipNames() const {
    if (variants <= 1) return {name};
    std::vector<std::string> names;
    // Names count from 1 but RenderEffect counts variants from 0, so the position in this list is
    // the variant to render.
    for (int i = 1; i <= variants; ++i) names.push_back(name + "_" + std::to_string(i));
    return names;
}

namespace {
// '#' starts a comment at the start of a line or after a space (f#4 is a note).
std::string StripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) return line.substr(0, i);
    return line;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(StripComment(line));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}
}  // namespace

bool ParseEffects(const std::string& text, std::vector<Effect>& effects, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Points into effects, which a push_back may move. That is fine only because an effect is
    // added solely while current is null.
    Effect* current = nullptr;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        auto words = Words(line);
        if (words.empty()) continue;
        if (words[0] == "effect") {
            if (current) return fail("effect inside effect (missing end)");
            if (words.size() < 2) return fail("effect needs a name");
            for (auto& e : effects)
                if (e.name == words[1]) return fail("effect " + words[1] + " twice");
            effects.push_back({});
            current = &effects.back();
            current->name = words[1];
            for (size_t i = 2; i < words.size(); ++i) {
                auto eq = words[i].find('=');
                double x = 0;
                if (eq == std::string::npos || !ParseNumber(words[i].substr(eq + 1), x))
                    return fail("bad option '" + words[i] + "'");
                std::string key = words[i].substr(0, eq);
                // A known key with a value out of range matches no branch and ends as a bad
                // option; variants=2.9 is cut to 2.
                if (key == "variants" && x >= 1 && x <= 16) current->variants = int(x);
                else if (key == "spread") current->pitchSpread = x;
                else if (key == "peak" && x > 0 && x <= 1) current->peak = x;
                else if (key == "loudness" && x > 0 && x <= 1) current->loudness = x;
                else return fail("bad option '" + words[i] + "'");
            }
        } else if (words[0] == "layer") {
            if (!current) return fail("layer outside an effect");
            Voice v;
            // Layers get different noise by default; a seed= in the recipe replaces this.
            v.seed = uint32_t(current->layers.size() + 1);
            std::vector<std::string> rest(words.begin() + 1, words.end());
            std::string why;
            if (!ParseVoice(rest, v, why)) return fail(why);
            current->layers.push_back(v);
        } else if (words[0] == "end") {
            if (!current) return fail("end without effect");
            if (current->layers.empty()) return fail("effect " + current->name + " has no layer");
            current = nullptr;
        } else {
            return fail("unknown word '" + words[0] + "'");
        }
    }
    if (current) return fail("effect " + current->name + " not ended");
    return true;
}

std::vector<float> RenderEffect(const Effect& e, int variant, int rate) {
    double offset = 0;
    // Spreads the variants evenly around the written pitch: spread 2 with three variants gives -1,
    // 0 and 1 semitones.
    if (e.variants > 1) offset = e.pitchSpread * (double(variant) / (e.variants - 1) - 0.5);
    std::vector<float> out;
    for (auto& layer : e.layers)
        MixInto(out, RenderVoice(layer, rate, offset), size_t(std::llround(layer.delay * rate)));
    double p = Peak(out), loud = LoudestRms(out, size_t(rate / 20));
    if (p > 1e-9 && loud > 1e-9) {
        // The stricter limit wins. With the default limits, a mix of peak 1.5 and loudest RMS 0.6
        // gets min(0.533, 0.3) = 0.3 and ends at peak 0.45.
        double g = std::min(e.peak / p, e.loudness / loud);
        for (float& x : out) x = float(x * g);
    }
    // A 2 ms fade at the end: a tail cut short must not click.
    size_t fade = std::min(out.size(), size_t(rate / 500));
    // Runs backwards from the last sample, which becomes 0. At 22050 Hz that is 44 samples; with
    // an empty clip the loop does not run, so nothing is divided by 0.
    for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= float(i) / float(fade);
    return out;
}

}  // namespace synth
