#pragma once
// Our sound synthesiser: every effect and tune of the game is rendered from a
// handful of numbers per voice, so the whole sound set is small, reviewable
// and rebuilt bit for bit from its recipes. Deterministic: no clock, no
// global random state, plain IEEE arithmetic.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Square, Saw, Triangle, Sine, Noise };

// One voice: an oscillator through an envelope, pitch modulation and filters.
// Times in seconds, pitch changes in semitones.
struct Voice {
    Wave wave = Wave::Square;
    double freq = 440;       // start pitch, Hz
    double duty = 0.5;       // square: share of the period that is high
    double dutySweep = 0;    // change of duty per second
    // Envelope: rise over attack, optional decay to level, held until the gate
    // closes (attack + hold), then released to silence.
    double attack = 0.002;
    double hold = 0.05;
    double release = 0.1;
    double decay = 0;        // seconds from full to level, while held
    double level = 1;        // held level after the decay
    double punch = 0;        // extra loudness at the start of the hold, fading out over it
    // Pitch: slide in semitones per second, with its acceleration.
    double slide = 0;
    double accel = 0;
    double vibrato = 0;      // depth, semitones
    double vibSpeed = 6;     // Hz
    double vibDelay = 0;     // vibrato fades in after this
    double arp = 0;          // jump by this many semitones at arpTime...
    double arpTime = 0;
    double arp2 = 0;         // ...and again by arp2 at arpTime2
    double arpTime2 = 0;
    double repeat = 0;       // pitch and arpeggio start over every repeat seconds
    // Filters: cutoff in Hz (0 = off), sweep in octaves per second.
    double lowpass = 0;
    double lpSweep = 0;
    double resonance = 0.707;
    double highpass = 0;
    double hpSweep = 0;
    double tremolo = 0;      // depth 0..1
    double tremSpeed = 8;
    double gain = 1;
    double delay = 0;        // start offset inside an effect
    uint32_t seed = 1;       // noise sequence

    double Length() const { return attack + hold + release; }
};

// Reads "wave key=value ..." (the first word is the wave). Unknown words are
// errors so that a typo in a recipe cannot pass unnoticed.
bool ParseVoice(const std::vector<std::string>& words, Voice& voice, std::string& error);

// Renders one voice from its start: pitch offset in semitones, gate override
// (< 0: the voice's own attack + hold).
std::vector<float> RenderVoice(const Voice& voice, int sampleRate, double pitchOffset = 0, double gate = -1);

// Adds src into dst at offset (dst grows as needed).
void MixInto(std::vector<float>& dst, const std::vector<float>& src, size_t offset, double gain = 1);

double Peak(const std::vector<float>& s);
double Rms(const std::vector<float>& s);
// Scales to the given peak; silence stays silence.
void Normalize(std::vector<float>& s, double peak);
// RMS of the loudest window of the given length.
double LoudestRms(const std::vector<float>& s, size_t window);

// An effect: voices mixed, peak-normalised; variants are pitch-shifted copies.
struct Effect {
    std::string name;
    std::vector<Voice> layers;
    int variants = 1;
    double pitchSpread = 0;   // semitones between the lowest and highest variant
    double peak = 0.8;        // highest sample
    // Loudness: the loudest 50 ms may not go above this RMS, so a square wave
    // is not louder than a noise burst of the same peak.
    double loudness = 0.18;
    // File stems: name, or name_1..name_N.
    std::vector<std::string> ClipNames() const;
};

// Recipe file: "effect NAME [variants=N spread=S peak=P loudness=L]", then "layer WAVE
// key=value ..." lines, "end". '#' starts a comment.
bool ParseEffects(const std::string& text, std::vector<Effect>& effects, std::string& error);
std::vector<float> RenderEffect(const Effect& effect, int variant, int sampleRate);

// Music score (format: assets/Audio/src/README.md).
struct Score {
    double tempo = 110;
    int stepsPerBar = 8;
    double peak = 0.85;
    double drive = 1.5;  // soft limiting of the mix: louder without clipping
    struct Instrument {
        Voice voice;
        double echo = 0;       // feedback of a loop-aware echo
        double echoBeats = 0.75;
    };
    std::map<std::string, Instrument> instruments;
    std::map<char, Voice> drums;
    struct Track {
        std::string instrument;  // "drums" for the drum letters
        std::vector<std::string> steps;
    };
    struct Pattern {
        std::vector<Track> tracks;
        int steps = 0;
    };
    std::map<std::string, Pattern> patterns;
    std::vector<std::string> song;
};
bool ParseScore(const std::string& text, Score& score, std::string& error);
// The whole song as a seamless loop: tails past the end wrap to the start.
std::vector<float> RenderScore(const Score& score, int sampleRate);

// Files: 16-bit mono WAV, and Ogg Vorbis (fixed stream serial, so the same
// samples give the same bytes).
std::string EncodeWav16(const std::vector<float>& samples, int sampleRate);
bool EncodeVorbis(const std::vector<float>& samples, int sampleRate, float quality, std::string& out);
// Decoding, for checks: mono (channels averaged) floats.
bool DecodeWav(const std::string& bytes, std::vector<float>& samples, int& sampleRate);
bool DecodeVorbis(const std::string& bytes, std::vector<float>& samples, int& sampleRate);
bool DecodeAny(const std::string& bytes, std::vector<float>& samples, int& sampleRate);

}  // namespace synth
