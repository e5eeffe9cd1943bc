/*
 * Reads a song written as text and renders it to one loop of mono samples. ParseScore goes line by
 * line and checks names and notes as it meets them, so instruments and drums must stand before the
 * patterns that use them, and patterns before the song line. RenderScore relies on those checks
 * when it looks up patterns and parses the note tokens again. It builds each instrument's part
 * with its own echo, adds the drums, then applies drive and the final level. Sound that runs past
 * the end is wrapped to the start, so the result can repeat without a gap.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "synth/Synth.h"

namespace synth {
bool NoteFrequency(const std::string& name, double& hz);

namespace {
// '#' starts a comment at the start of a line or after a space (f#4 is a note).
std::string StripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) return line.substr(0, i);
    return line;
}

// Bar lines are dropped here, so they can be placed freely and do not count as steps: "c5 - | e5
// ." gives four words.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(StripComment(line));
    for (std::string w; in >> w;)
        if (w != "|") words.push_back(w);
    return words;
}

// The whole word must be a finite number: "120bpm", "inf" and an empty word are refused. out is
// written even when the answer is false.
bool Number(const std::string& s, double& out) {
    char* e = nullptr;
    out = std::strtod(s.c_str(), &e);
    return e != s.c_str() && *e == 0 && std::isfinite(out);
}

// One sounding note of a flattened track.
struct Note {
    // Counted from the start of the song, not of the pattern.
    size_t step;
    int length;  // in steps
    std::vector<double> freqs;
    double gain;
};

// A note token: c5, c4+e4+g4, with ! (accent) or ? (soft) at the end.
bool ParseNoteToken(std::string token, std::vector<double>& freqs, double& gain) {
    gain = 1;
    if (!token.empty() && token.back() == '!') { gain = 1.25; token.pop_back(); }
    else if (!token.empty() && token.back() == '?') { gain = 0.7; token.pop_back(); }
    // freqs is added to and not cleared, so callers pass an empty list. A token that is just "!"
    // has no text left here and fails.
    std::istringstream in(token);
    for (std::string part; std::getline(in, part, '+');) {
        double hz = 0;
        if (!NoteFrequency(part, hz)) return false;
        freqs.push_back(hz);
    }
    return !freqs.empty();
}

// Adds src into a loop of dst.size() samples starting at offset: what runs
// past the end comes back in at the start.
void MixCircular(std::vector<float>& dst, const std::vector<float>& src, size_t offset, double gain) {
    const size_t n = dst.size();
    if (n == 0) return;
    // In a loop of 100, five samples at offset 98 land on 98, 99, 0, 1 and 2. A source longer than
    // the loop goes round more than once.
    for (size_t i = 0; i < src.size(); ++i) dst[(offset + i) % n] += float(src[i] * gain);
}

// Feedback echo over a loop: the repeats of the end fall onto the start, as
// they would when the loop plays on. Three passes settle the feedback.
void EchoCircular(std::vector<float>& buf, size_t delay, double feedback) {
    const size_t n = buf.size();
    if (n == 0 || delay == 0 || feedback <= 0) return;
    std::vector<float> dry = buf, wet(n, 0.f);
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < n; ++i) {
            // Adding n before subtracting keeps the unsigned value from going below zero, and
            // delay % n allows delays longer than the loop. With n 100 and delay 30, sample 10
            // reads from 80.
            size_t j = (i + n - delay % n) % n;
            // wet feeds itself. With feedback 0.5 and delay 30 in a loop of 100, a click of 1 at 0
            // gives 0.5 at 30, 0.25 at 60 and 0.125 at 90 in the first pass; the 0.0625 at 20
            // needs the second, because 90 was not yet filled when 20 was computed.
            wet[i] = float(feedback * (dry[j] + wet[j]));
        }
    for (size_t i = 0; i < n; ++i) buf[i] = dry[i] + wet[i];
}
}  // namespace

// Fills score as it reads, so after a failure it holds what came before the bad line. error names
// that line.
bool ParseScore(const std::string& text, Score& score, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Set while a pattern is open. Lines are then read as tracks until "end", and settings such as
    // tempo are not recognised.
    Score::Pattern* pattern = nullptr;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        auto w = Words(line);
        if (w.empty()) continue;
        double x = 0;
        if (pattern) {
            if (w[0] == "end") {
                if (pattern->tracks.empty()) return fail("empty pattern");
                pattern = nullptr;
                continue;
            }
            if (w[0] != "drums" && !score.instruments.count(w[0])) return fail("unknown instrument '" + w[0] + "'");
            Score::Track t{w[0], std::vector<std::string>(w.begin() + 1, w.end())};
            for (auto& s : t.steps) {
                if (s == "-" || s == ".") continue;
                if (t.instrument == "drums") {
                    // A mark is taken off only when a letter stands before it, so a lone "?" or
                    // "!" is looked up as a drum. RenderScore splits the step by the same rule.
                    std::string letters = s;
                    if (letters.size() > 1 && (letters.back() == '?' || letters.back() == '!')) letters.pop_back();
                    for (char c : letters)
                        if (!score.drums.count(c)) return fail(std::string("unknown drum '") + c + "'");
                } else {
                    // Parsed just to check the token; the track keeps the text and RenderScore
                    // parses it again.
                    std::vector<double> f;
                    double g;
                    if (!ParseNoteToken(s, f, g)) return fail("bad note '" + s + "'");
                }
            }
            // A step count of 0 means that no length is set yet. Once a track has 16 steps, a
            // later one with 12 is refused, which keeps the tracks of a pattern aligned.
            if (pattern->steps && int(t.steps.size()) != pattern->steps)
                return fail("track " + t.instrument + " has " + std::to_string(t.steps.size()) + " steps, not " +
                            std::to_string(pattern->steps));
            pattern->steps = int(t.steps.size());
            pattern->tracks.push_back(std::move(t));
        } else if (w[0] == "tempo" && w.size() == 2 && Number(w[1], x) && x >= 40 && x <= 240) {
            // A value out of range fails the condition and falls through to the last branch, so
            // "tempo 300" is reported as a line that cannot be read.
            score.tempo = x;
        } else if (w[0] == "steps" && w.size() == 2 && Number(w[1], x) && x >= 1 && x <= 64) {
            score.stepsPerBar = int(x);
        } else if (w[0] == "peak" && w.size() == 2 && Number(w[1], x) && x > 0 && x <= 1) {
            score.peak = x;
        } else if (w[0] == "drive" && w.size() == 2 && Number(w[1], x) && x >= 0 && x <= 5) {
            score.drive = x;
        } else if (w[0] == "instrument" && w.size() >= 3) {
            Score::Instrument ins;
            std::vector<std::string> rest;
            // The echo settings may stand anywhere after the name. Every other word, including an
            // echo with a bad number, goes on to ParseVoice.
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i].rfind("echo=", 0) == 0 && Number(w[i].substr(5), x)) ins.echo = x;
                else if (w[i].rfind("echobeats=", 0) == 0 && Number(w[i].substr(10), x)) ins.echoBeats = x;
                else rest.push_back(w[i]);
            }
            std::string why;
            if (!ParseVoice(rest, ins.voice, why)) return fail(why);
            // Defining the same instrument again replaces the earlier one, as with drums; a
            // repeated pattern name is an error.
            score.instruments[w[1]] = ins;
        } else if (w[0] == "drum" && w.size() >= 3 && w[1].size() == 1) {
            Voice v;
            std::string why;
            if (!ParseVoice(std::vector<std::string>(w.begin() + 2, w.end()), v, why)) return fail(why);
            score.drums[w[1][0]] = v;
        } else if (w[0] == "pattern" && w.size() == 2) {
            if (score.patterns.count(w[1])) return fail("pattern " + w[1] + " twice");
            pattern = &score.patterns[w[1]];
        } else if (w[0] == "song") {
            // Song lines add up, so a long order can be split over several of them.
            for (size_t i = 1; i < w.size(); ++i) {
                if (!score.patterns.count(w[i])) return fail("unknown pattern '" + w[i] + "'");
                score.song.push_back(w[i]);
            }
        } else {
            return fail("cannot read '" + line + "'");
        }
    }
    if (pattern) return fail("pattern not ended");
    if (score.song.empty()) return fail("no song");
    return true;
}

std::vector<float> RenderScore(const Score& score, int rate) {
    // A bar is four beats. At tempo 120 with 16 steps to the bar, a step lasts 0.5 * 4 / 16 =
    // 0.125 seconds.
    const double stepSec = 60.0 / score.tempo * 4.0 / score.stepsPerBar;
    size_t totalSteps = 0;
    for (auto& name : score.song) totalSteps += size_t(score.patterns.at(name).steps);
    const size_t length = size_t(std::llround(double(totalSteps) * stepSec * rate));
    // Each position is rounded from the start of the song instead of adding up rounded steps, so
    // the error never grows beyond half a sample.
    auto at = [&](size_t step) { return size_t(std::llround(double(step) * stepSec * rate)); };

    std::vector<float> mix(length, 0.f);
    // Each instrument's part, flattened over the song so that ties run across patterns.
    for (auto& [name, ins] : score.instruments) {
        std::vector<Note> notes;
        size_t base = 0;
        for (auto& pname : score.song) {
            const auto& p = score.patterns.at(pname);
            for (auto& track : p.tracks) {
                if (track.instrument != name) continue;
                for (size_t i = 0; i < track.steps.size(); ++i) {
                    const std::string& s = track.steps[i];
                    if (s == ".") continue;
                    // Steps are compared over the whole song, so a tie may open a pattern. In "c5
                    // - . -" the note grows to two steps, and the last tie does nothing because
                    // the rest broke the chain.
                    if (s == "-") {
                        // A tie lengthens the note that sounds at the step before.
                        if (!notes.empty() && notes.back().step + size_t(notes.back().length) == base + i)
                            ++notes.back().length;
                        continue;
                    }
                    Note n{base + i, 1, {}, 1};
                    // The result can be ignored because ParseScore refused bad tokens.
                    ParseNoteToken(s, n.freqs, n.gain);
                    notes.push_back(n);
                }
            }
            base += size_t(p.steps);
        }
        std::vector<float> part(length, 0.f);
        for (auto& n : notes) {
            // A hair of silence between notes keeps repeated notes distinct.
            double gate = n.length * stepSec - std::min(0.02, stepSec * 0.15);
            for (double f : n.freqs) {
                Voice v = ins.voice;
                v.freq = f;
                // Dividing by the root of the note count keeps chords from growing too loud: four
                // notes play at half gain each.
                MixCircular(part, RenderVoice(v, rate, 0, gate), at(n.step), n.gain / std::sqrt(double(n.freqs.size())));
            }
        }
        EchoCircular(part, size_t(std::llround(ins.echoBeats * 60.0 / score.tempo * rate)), ins.echo);
        for (size_t i = 0; i < length; ++i) mix[i] += part[i];
    }
    // Drums: each letter is a one-shot voice.
    std::map<char, std::vector<float>> hits;
    // Each drum is rendered once, and every hit mixes in the same samples.
    for (auto& [c, v] : score.drums) hits[c] = RenderVoice(v, rate);
    size_t base = 0;
    for (auto& pname : score.song) {
        const auto& p = score.patterns.at(pname);
        for (auto& track : p.tracks) {
            if (track.instrument != "drums") continue;
            for (size_t i = 0; i < track.steps.size(); ++i) {
                std::string letters = track.steps[i];
                if (letters == "." || letters == "-") continue;
                double gain = 1;
                if (letters.size() > 1 && letters.back() == '?') { gain = 0.6; letters.pop_back(); }
                else if (letters.size() > 1 && letters.back() == '!') { gain = 1.3; letters.pop_back(); }
                // The letters of a step start together and share its gain.
                for (char c : letters) MixCircular(mix, hits[c], at(base + i), gain);
            }
        }
        base += size_t(p.steps);
    }
    // A drive of 0 has to be skipped, since k would be 0. Dividing by k keeps full level at 1
    // while quieter samples rise: at drive 2, 0.5 becomes about 0.79.
    if (score.drive > 0) {
        Normalize(mix, 1);
        const double k = std::tanh(score.drive);
        for (float& x : mix) x = float(std::tanh(score.drive * x) / k);
    }
    // Comes last because the mixing and the drive both change the level.
    Normalize(mix, score.peak);
    return mix;
}

}  // namespace synth
