#pragma once
// Shared pieces of the robustness suites: a small seeded generator (the same
// numbers on every platform and standard library) and the level files we ship
// or keep as test fixtures.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace robustness {

class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) { s_ = Next(); }  // nearby seeds give unrelated runs
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, n); 0 when n <= 0.
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[size_t(Below(int(v.size())))]; }

private:
    uint64_t s_;
};

// Drops the game's log lines while alive: thousands of deaths would flood the test output.
class QuietLog {
public:
    QuietLog() : previous_(engine::SetLogSink([](engine::LogLevel, std::string_view) {})) {}
    ~QuietLog() { engine::SetLogSink(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    engine::LogSink previous_;
};

struct LevelText {
    std::string name;
    std::string text;
};

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every shipped level and every level fixture of the tests, in a stable order.
inline std::vector<LevelText> AllLevelTexts() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(WRIGGLE_ASSETS) / "RoridAdove" / "Easy", fs::path(WRIGGLE_ASSETS) / "Challenge",
                               fs::path(WRIGGLE_TEST_DATA) / "data" / "levels",
                               fs::path(WRIGGLE_TEST_DATA) / "engine_sdl" / "levels"})
        if (fs::is_directory(dir))
            for (auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<LevelText> out;
    for (auto& f : files) out.push_back({f.parent_path().filename().string() + "/" + f.filename().string(), ReadText(f)});
    return out;
}

}  // namespace robustness
