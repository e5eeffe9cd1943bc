// wriggle generate --out FILE [--seed N] [--size WxH] [--mechanisms LIST] [--difficulty D]
//                  [--candidates N] [--max-states N] [--worm-length N]
// wriggle generate --measure FILE... : the difficulty figures of existing levels, one CSV line each
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "core/LevelFile.h"
#include "game/GeneratorGame.h"
#include "game/LevelGenerator.h"
#include "app/AnalysisJson.h"
#include "engine/Assets.h"
#include "game/LevelClimb.h"
#include "game/PlayableLevel.h"
#include "game/Solver.h"
#include "undo_hint/HintManager.h"

namespace {

// Printed after the messages for an unknown argument, an unknown mechanism and a missing --out.
// The other option errors name only the option and its range.
const char* kUsage =
    "usage: wriggle generate --out FILE [--seed N] [--size WxH] [--mechanisms LIST] [--difficulty D]"
    " [--min-difficulty D] [--candidates N] [--max-states N] [--worm-length N] [--preview N: print N candidates unsolved]"
    " (LIST: apple,climb,fall,spike,rock,rock-on-spike,vip,net,toxic,teleport,teleport2,door,laser,bomb,slidebar,"
    "reversed) or wriggle generate --measure [--max-states N] FILE... (CSV: file,size,mechanisms,length,states,"
    "deadShare,awayMoves,difficulty); with --climb [--from LEVEL [--drop LIST]] [--seconds S] [--restarts N] [--target-length N]"
    " [--target-states N] [--target-traps N] [--target-difficulty D] [--max-difficulty D] [--greedy-may-win] [--max-random R] the seed layout grows by mutation"
    " on the analyser's score";

// Returns the exit status itself, so callers can write return Bad(...). Status 2 stands for bad
// arguments and for files that cannot be read or written; status 1 is kept for runs that worked
// but gave no acceptable level.
int Bad(const std::string& message) {
    std::fprintf(stderr, "wriggle generate: %s\n", message.c_str());
    return 2;
}

// Accepts a string only if strtol consumes it to the terminator, so "12x" fails, as does a number
// that overflows a long. A sign passes, so callers check the range themselves. On failure out
// keeps its old value.
bool ToLong(const std::string& s, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || errno) return false;
    out = v;
    return true;
}

// The mechanisms a level shows, by the codes and lists it holds.
std::string MechanismsOf(const MapData& d) {
    // Used as a set: only the presence of a key counts. Several codes can lead to one name, as
    // u'L' and u'l' both give "door", and repeated cells change nothing.
    std::map<std::string, bool> has;
    for (char16_t c : d.Data) {
        switch (c) {
            case u'2': has["apple"] = true; break;
            case u'8': has["vip"] = true; break;
            case u'5': has["rock"] = true; break;
            case u'6': has["toxic"] = true; break;
            case u'A': has["net"] = true; break;
            case u'K': case u'k': has["bomb"] = true; break;
            case u'g': case u'h': case u'i': case u'j': has["spike"] = true; break;
            case u'q': case u'r': case u's': case u't': has["laser"] = true; break;
            case u'c': case u'd': case u'e': case u'f': has["teleport"] = true; break;
            case u'C': case u'D': case u'E': case u'F': has["teleport2"] = true; break;
            case u'L': case u'M': case u'N': case u'O': case u'l': case u'm': case u'n': case u'o': has["door"] = true; break;
            case u'Q': case u'R': case u'S': case u'T': has["slidebar"] = true; break;
            default: break;
        }
    }
    // Reversed gravity is a flag of the map, not a cell code, so the scan above cannot find it.
    if (d.IsGravityReversed) has["reversed"] = true;
    std::string s;
    // This list fixes the order of the names, whatever order the cells came in. A reversed map
    // with a u'5' before a u'2' gives "apple+rock+reversed". A name set above but absent here
    // would not be shown.
    for (const char* name : {"apple", "vip", "spike", "rock", "net", "toxic", "teleport", "teleport2", "door", "laser",
                             "bomb", "slidebar", "reversed"})
        if (has.count(name)) s += std::string(s.empty() ? "" : "+") + name;
    // The dash keeps the CSV column filled when nothing was found.
    return s.empty() ? "-" : s;
}

// The codes that show each planned mechanism (one of a set must stay).
std::vector<std::u16string> KeepOf(const std::vector<levelgen::Mech>& mechs) {
    using levelgen::Mech;
    // Each entry is a separate demand, met by any one of its codes. A mechanism that needs two
    // things therefore pushes two entries: a door needs one code of lmno and also one of LMNO.
    // Joining them in one string would let either half disappear. Overlapping mechanisms can push
    // the same entry twice.
    std::vector<std::u16string> keep;
    for (Mech m : mechs) switch (m) {
            case Mech::Apple: keep.push_back(u"2"); break;
            case Mech::Spike: keep.push_back(u"ghij"); break;
            case Mech::Rock: keep.push_back(u"5"); break;
            case Mech::RockOnSpike: keep.push_back(u"5"); keep.push_back(u"ghij"); break;
            case Mech::VipApple: keep.push_back(u"8"); break;
            case Mech::Net: keep.push_back(u"A"); break;
            case Mech::Toxic: keep.push_back(u"6"); break;
            case Mech::Teleport: keep.push_back(u"cdef"); break;
            case Mech::Teleport2: keep.push_back(u"CDEF"); break;
            case Mech::Door: keep.push_back(u"lmno"); keep.push_back(u"LMNO"); break;
            case Mech::Laser: keep.push_back(u"qrst"); break;
            case Mech::Bomb: keep.push_back(u"K"); break;
            case Mech::SlideBar: keep.push_back(u"QRST"); break;
            // A mechanism without a case adds no entry, so the climb receives no keep rule for it.
            default: break;
        }
    return keep;
}

// Settings that only the climb reads. RunGenerate fills them while parsing, and RunClimb copies
// them into the ClimbRequest.
struct ClimbOptions {
    // Empty means that seed layouts are built from the request instead of read from a file.
    std::string from;
    std::vector<levelgen::Mech> drop;  // of what the seed shows, these may go
    double seconds = 30;
    // Without a seed file this is also the number of solvable layouts RunClimb tries to collect.
    int restarts = 3;
    levelgen::ClimbTargets targets;
};

// generate --climb: a seed layout (a file, or the builder's first solvable
// candidate) grown by mutation on the analyser's score.
int RunClimb(const levelgen::Request& req, const ClimbOptions& o, const std::string& out, long maxStates,
             const std::filesystem::path& assets) {
    levelgen::ClimbRequest cr;
    cr.rngSeed = req.seed;
    cr.seconds = o.seconds;
    cr.restarts = o.restarts;
    cr.targets = o.targets;
    // The same state limit bounds the analysis here and the solvability check of built seeds
    // below.
    cr.analysis.maxStates = size_t(maxStates);
    cr.analysis.randomTries = 100;
    cr.analysis.assets = assets;
    // Empty when no mechanisms were asked for; the list is then filled from the seed layout
    // further down.
    cr.keep = KeepOf(req.mechs);
    if (!o.from.empty()) {
        std::string error;
        if (!ReadPlayableLevel(o.from, assets, cr.seed, error)) return Bad(error);
    } else {
        // A different seed layout for each climb.
        for (int i = 0; i < 400 && int(cr.seeds.size()) < o.restarts; ++i) {
            // The builder seed depends only on the request seed and i, so a run tries the same
            // layouts again. Seed 7 tries 7000, 7001 and so on up to 7399 at most; the factor 1000
            // keeps the ranges of neighbouring request seeds apart.
            levelgen::Candidate c = levelgen::BuildCandidate(req, req.seed * 1000 + uint64_t(i));
            SolveLimits sl;
            sl.maxStates = size_t(maxStates);
            sl.assets = assets;
            // Only a layout shown to be solvable within the limits becomes a seed; otherwise the
            // loop goes on to the next i.
            if (SolveLevel(c.level, sl).solvable == true) cr.seeds.push_back(c.level);
        }
        // Fewer seeds than restarts are accepted. Only an empty list stops the command, and this
        // check must come before seeds[0] is read.
        if (cr.seeds.empty()) return Bad(out + ": no solvable seed layout for these mechanisms and size");
        cr.seed = cr.seeds[0];
    }
    // An explicit mechanism list takes precedence: the seed is not scanned then, and the drop list
    // is not consulted.
    if (req.mechs.empty()) {
        // Keep what the seed shows.
        for (std::u16string set : {u"2", u"8", u"5", u"K", u"A", u"6", u"ghij", u"cdef", u"CDEF", u"lmno", u"qrst", u"QRST"})
            if (std::any_of(cr.seed.mapData.Data.begin(), cr.seed.mapData.Data.end(),
                            [&](char16_t c) { return set.find(c) != std::u16string::npos; }))
                cr.keep.push_back(set);
        // Entries are erased by comparing whole strings, so the sets listed above must be spelled
        // as in KeepOf. Dropping rock-on-spike, for example, yields "5" and "ghij" and removes
        // both, which frees the climb to lose rocks and spikes.
        for (const std::u16string& set : KeepOf(o.drop)) std::erase(cr.keep, set);
    }
    const levelgen::ClimbResult r = levelgen::Climb(cr);
    LevelFile level = r.level;
    // Shifts the map down by half its height. The float division keeps the half: 9 rows give -4.5.
    level.mapData.mapOffset = {0, -float(level.mapData.SizeY) / 2.f, 0};
    // The hint is made from the moves found for the final layout and replaces whatever hint the
    // level carried, since moves for another layout need not solve this one.
    level.hintData = HintOfMoves(level, r.analysis.moves, assets);
    nlohmann::ordered_json j;
    j["file"] = out;
    j["tried"] = r.tried;
    j["accepted"] = r.accepted;
    j["score"] = r.score;
    // A default-constructed JSON value is null, so an accepted result shows null here and a
    // rejected one shows its reason as text.
    j["rejected"] = r.rejected.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.rejected);
    j["analysis"] = AnalysisJson(r.analysis);
    std::string writeError;
    // Writing comes before printing, so a JSON line on stdout means that the file was written.
    if (!WriteFileAtomically(out, WriteLevel(level) + "\n", writeError)) return Bad("cannot write " + out + ": " + writeError);
    std::printf("%s\n", j.dump().c_str());
    // A rejected result has still been saved and reported by now; status 1 and the reason on
    // stderr tell it from an accepted one.
    if (!r.rejected.empty()) {
        std::fprintf(stderr, "wriggle generate: %s: %s\n", out.c_str(), r.rejected.c_str());
        return 1;
    }
    return 0;
}

// Prints one CSV row for each level that is solved. A file that cannot be read or solved gets a
// line on stderr and no row, the remaining files are still measured, and the status is then not
// zero.
int Measure(const std::vector<std::string>& files, long maxStates) {
    // The same solver and hint maker that RunGenerate hands to Generate, so existing levels are
    // solved by the same means as generated ones.
    const auto solve = levelgen::GameSolver(maxStates);
    const auto hint = levelgen::GameHint();
    std::printf("file,size,mechanisms,length,states,deadShare,awayMoves,difficulty\n");
    int status = 0;
    for (const auto& f : files) {
        LevelFile level;
        std::string error;
        if (!ReadLevelFile(f, level, error)) {
            std::fprintf(stderr, "wriggle generate: %s\n", error.c_str());
            status = 2;
            continue;
        }
        const levelgen::SolveReport r = solve(level, true);
        // The answer has three states: solvable, unsolvable, or no value when the search ended at
        // the state limit. The last two both skip the row, and the message keeps them apart.
        if (!r.solvable.value_or(false)) {
            std::fprintf(stderr, "wriggle generate: %s: %s\n", f.c_str(),
                         r.solvable.has_value() ? "unsolvable" : "not proven within the state limit");
            status = 1;
            continue;
        }
        LevelFile solved = level;
        // The moves just found go into a copy as its hint before AwayMoves looks at it. If no hint
        // can be made, the copy keeps the one from the file.
        if (auto h = hint(level, r.moves)) solved.hintData = *h;
        // The dead ends as a share of the states: 50 of 200 give 0.25. A negative count or zero
        // states gives 0, which also avoids dividing by zero.
        const double dead = r.deadEnds >= 0 && r.states > 0 ? double(r.deadEnds) / double(r.states) : 0.0;
        const int away = levelgen::AwayMoves(solved);
        // The columns must stay in the order of the header above. The length is that of the
        // solver's moves, not of a solution stored in the file.
        std::printf("%s,%dx%d,%s,%zu,%ld,%.3f,%d,%.1f\n", f.c_str(),
                    level.mapData.SizeX, level.mapData.SizeY, MechanismsOf(level.mapData).c_str(), r.moves.size(),
                    r.states, dead, away, levelgen::Difficulty(int(r.moves.size()), r.states, dead, away));
    }
    return status;
}

}  // namespace

// Parses all arguments first and then runs one mode. Measuring goes before preview, preview before
// climbing, and plain generation comes last; only the last two need --out. A bad option returns at
// once, before any level is built or read.
int RunGenerate(int argc, char** argv) {
    levelgen::Request req;
    std::string out;
    long maxStates = 200000;
    bool measure = false;
    int preview = 0;
    std::vector<std::string> files;
    bool climb = false;
    ClimbOptions co;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like, even one that begins with a dash, and
        // moves the loop index so that it is not parsed again. It returns false at the end of the
        // list.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (a == "--out") {
            if (!value(out) || out.empty()) return Bad("--out needs a file");
        } else if (a == "--seed") {
            if (!value(v) || !ToLong(v, n) || n < 0) return Bad("--seed needs a whole number");
            req.seed = uint64_t(n);
        } else if (a == "--size") {
            int w = 0, h = 0;
            // Both limits are inclusive, so 6x5 and 40x30 pass. The count from sscanf is tested
            // before w and h.
            if (!value(v) || std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 6 || h < 5 || w > 40 || h > 30)
                return Bad("--size needs WxH between 6x5 and 40x30");
            req.width = w;
            req.height = h;
        } else if (a == "--drop") {
            std::string bad;
            if (!value(v) || !levelgen::ParseMechs(v, co.drop, bad)) return Bad("unknown mechanism '" + bad + "'; " + kUsage);
        } else if (a == "--mechanisms") {
            std::string bad;
            if (!value(v) || !levelgen::ParseMechs(v, req.mechs, bad)) return Bad("unknown mechanism '" + bad + "'; " + kUsage);
        } else if (a == "--difficulty") {
            if (!value(v)) return Bad("--difficulty needs a number");
            req.difficulty = std::atof(v.c_str());
        } else if (a == "--min-difficulty") {
            if (!value(v)) return Bad("--min-difficulty needs a number");
            req.minDifficulty = std::atof(v.c_str());
        } else if (a == "--candidates") {
            if (!value(v) || !ToLong(v, n) || n < 1 || n > 100000) return Bad("--candidates needs 1 to 100000");
            req.candidates = int(n);
        } else if (a == "--max-states") {
            if (!value(v) || !ToLong(v, n) || n < 10) return Bad("--max-states needs a number of at least 10");
            maxStates = n;
        } else if (a == "--worm-length") {
            if (!value(v) || !ToLong(v, n) || n < 2 || n > 8) return Bad("--worm-length needs 2 to 8");
            req.wormLength = int(n);
        } else if (a == "--preview") {
            if (!value(v) || !ToLong(v, n) || n < 1 || n > 1000) return Bad("--preview needs 1 to 1000");
            preview = int(n);
        } else if (a == "--climb") {
            climb = true;
        } else if (a == "--from") {
            if (!value(co.from) || co.from.empty()) return Bad("--from needs a level file");
        } else if (a == "--seconds") {
            // Written as a negated comparison so that NaN is refused along with zero, negative
            // numbers and text, for which atof gives 0.
            if (!value(v) || !(std::atof(v.c_str()) > 0)) return Bad("--seconds needs a number of seconds");
            co.seconds = std::atof(v.c_str());
        } else if (a == "--restarts") {
            if (!value(v) || !ToLong(v, n) || n < 1 || n > 1000) return Bad("--restarts needs 1 to 1000");
            co.restarts = int(n);
        } else if (a == "--target-length") {
            if (!value(v) || !ToLong(v, n) || n < 0) return Bad("--target-length needs a number of moves");
            co.targets.length = int(n);
        } else if (a == "--target-states") {
            if (!value(v) || !ToLong(v, n) || n < 0) return Bad("--target-states needs a number of states");
            co.targets.states = size_t(n);
        } else if (a == "--max-difficulty") {
            if (!value(v)) return Bad("--max-difficulty needs a number");
            co.targets.maxDifficulty = std::atof(v.c_str());
        } else if (a == "--target-difficulty") {
            if (!value(v)) return Bad("--target-difficulty needs a number");
            co.targets.difficulty = std::atof(v.c_str());
        } else if (a == "--target-traps") {
            if (!value(v) || !ToLong(v, n) || n < 0) return Bad("--target-traps needs a number");
            co.targets.traps = int(n);
        } else if (a == "--greedy-may-win") {
            co.targets.greedyMustLose = false;
        } else if (a == "--max-random") {
            if (!value(v)) return Bad("--max-random needs a share from 0 to 1");
            co.targets.maxRandomWin = std::atof(v.c_str());
        } else if (a == "--measure") {
            measure = true;
        } else if (measure && !a.empty() && a[0] != '-') {
            // Names are taken only once --measure has been seen, so it must stand before the
            // files. A name that starts with a dash is treated as an unknown argument.
            files.push_back(a);
        } else {
            return Bad("unknown argument '" + a + "'; " + kUsage);
        }
    }
    if (measure) return files.empty() ? Bad("--measure needs level files") : Measure(files, maxStates);
    if (preview > 0) {
        // The candidates as built, unsolved: for looking at the builder's work.
        for (int i = 0; i < preview; ++i) {
            // The same seed formula as in RunClimb: for equal requests, candidate 3 here is the
            // layout the climb builds at i = 3.
            const levelgen::Candidate c = levelgen::BuildCandidate(req, req.seed * 1000 + uint64_t(i));
            std::printf("candidate %d:", i);
            for (const auto& f : c.features) std::printf(" %s", f.name.c_str());
            std::printf("\n");
            for (int y = 0; y < c.level.mapData.SizeY; ++y) std::printf("  %s\n", c.level.mapData.RowString(y).c_str());
        }
        return 0;
    }
    if (out.empty()) return Bad(std::string("--out is required; ") + kUsage);
    if (climb) return RunClimb(req, co, out, maxStates, engine::Assets::FindRoot(argv[0]));

    const levelgen::Result result = levelgen::Generate(req, levelgen::GameSolver(maxStates), levelgen::GameHint());
    nlohmann::ordered_json j;
    j["tried"] = result.tried;
    j["solvable"] = result.solvable;
    j["accepted"] = result.accepted;
    std::map<std::string, int> tally;
    // Counts reasons by the text before the first colon, so "a: 1" and "a: 2" both count under
    // "a". Without a colon, find gives npos and the whole text is the key.
    for (const auto& r : result.rejections) tally[r.substr(0, r.find(':'))]++;
    j["rejected"] = tally;
    // The counts are still printed, with a null file, so the caller can see why nothing passed.
    // The output file is not touched.
    if (!result.best) {
        j["file"] = nullptr;
        std::printf("%s\n", j.dump().c_str());
        std::fprintf(stderr, "wriggle generate: no candidate was accepted\n");
        return 1;
    }
    const levelgen::Scored& best = *result.best;
    const std::string text = WriteLevel(best.candidate.level);
    {
        // The text goes to a neighbouring file that is then renamed over the target, so a failed
        // write does not leave a half-written level under the requested name.
        const std::string tmp = out + ".tmp";
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text << "\n";
        // Closing flushes the buffer; done before the test of f, it lets a late write error show
        // there.
        f.close();
        std::error_code ec;
        // The rename runs only if the stream is good. The comma then makes ec the value tested, so
        // either failure leads to the same message.
        if (!f || (std::filesystem::rename(tmp, out, ec), ec)) return Bad("cannot write " + out);
    }
    j["file"] = out;
    j["length"] = best.measures.length;
    j["states"] = best.measures.states;
    j["deadShare"] = best.measures.deadShare;
    j["awayMoves"] = best.measures.awayMoves;
    j["difficulty"] = best.measures.difficulty;
    j["used"] = best.used;
    std::printf("%s\n", j.dump().c_str());
    return 0;
}
