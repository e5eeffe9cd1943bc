#include "game/Solver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "game/RuleSearch.h"

namespace {

constexpr char kLetters[4] = {'U', 'D', 'L', 'R'};
constexpr uint32_t kNone = 0xffffffffu;

// Every state seen, by id in the order found (so ids in breadth-first order
// are also the queue): its key in one arena, its parent and the move from it.
class StateStore {
public:
    StateStore() {
        offsets_.push_back(0);
        table_.assign(1024, 0);
    }
    size_t Size() const { return parent_.size(); }
    std::string_view KeyOf(uint32_t id) const {
        return std::string_view(arena_).substr(offsets_[id], offsets_[id + 1] - offsets_[id]);
    }
    uint32_t Parent(uint32_t id) const { return parent_[id]; }
    char Move(uint32_t id) const { return kLetters[move_[id] & 3]; }
    bool Full() const { return arena_.size() > 0xf0000000u || parent_.size() >= 0xfffffff0u; }
    // The id of `key`, added when new (then `added` is set).
    uint32_t Insert(std::string_view key, uint32_t parent, uint8_t move, bool& added) {
        if ((parent_.size() + 1) * 2 > table_.size()) Grow();
        const size_t mask = table_.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = table_[i];
            if (slot == 0) {
                const uint32_t id = uint32_t(parent_.size());
                arena_.append(key);
                offsets_.push_back(uint32_t(arena_.size()));
                parent_.push_back(parent);
                move_.push_back(move);
                table_[i] = id + 1;
                added = true;
                return id;
            }
            if (KeyOf(slot - 1) == key) {
                added = false;
                return slot - 1;
            }
        }
    }
    size_t Bytes() const {
        return arena_.capacity() + offsets_.capacity() * 4 + parent_.capacity() * 4 + move_.capacity() +
               table_.capacity() * 4;
    }

private:
    static size_t Hash(std::string_view s) {
        // 64-bit FNV-1a, then mixed: short keys differing in one byte spread well.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 32;
        return size_t(h);
    }
    void Grow() {
        std::vector<uint32_t> bigger(table_.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t id = 0; id < parent_.size(); ++id) {
            size_t i = Hash(KeyOf(id)) & mask;
            while (bigger[i]) i = (i + 1) & mask;
            bigger[i] = id + 1;
        }
        table_.swap(bigger);
    }
    std::string arena_;
    std::vector<uint32_t> offsets_;
    std::vector<uint32_t> parent_;
    std::vector<uint8_t> move_;
    std::vector<uint32_t> table_;
};

std::string PathTo(const StateStore& store, uint32_t id) {
    std::string moves;
    while (store.Parent(id) != kNone) {
        moves.push_back(store.Move(id));
        id = store.Parent(id);
    }
    std::reverse(moves.begin(), moves.end());
    return moves;
}

size_t DepthOf(const StateStore& store, uint32_t id) {
    size_t d = 0;
    while (store.Parent(id) != kNone) {
        ++d;
        id = store.Parent(id);
    }
    return d;
}

// Nobody listens to the rules' log lines during a search.
struct QuietLog {
    engine::LogSink previous = engine::SetLogSink(nullptr);
    ~QuietLog() { engine::SetLogSink(std::move(previous)); }
};

}  // namespace

SolveResult SolveLevel(const LevelFile& level, const SolveLimits& limits) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    SolveResult result;
    QuietLog quiet;
    RuleSearch search(level, limits.assets);
    if (!search.Playable()) {
        result.solvable = false;
        result.error = "the level ends at its opening";
        result.states = 1;
        result.seconds = elapsed();
        return result;
    }

    StateStore store;
    bool added = false;
    store.Insert(search.StartKey(), kNone, 0, added);
    // With dead-end counting: the edges between states and the states with a winning move.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<uint32_t> winners;
    bool limited = false;
    std::string key, child;
    double lastReport = 0;
    for (uint32_t cur = 0; cur < store.Size(); ++cur) {
        if ((cur & 255) == 0) {
            const double t = elapsed();
            if (limits.maxSeconds > 0 && t >= limits.maxSeconds) {
                limited = true;
                break;
            }
            if (limits.progress && t - lastReport >= 0.25) {
                lastReport = t;
                limits.progress({store.Size(), DepthOf(store, cur), t});
            }
        }
        key.assign(store.KeyOf(cur));
        bool dirty = true;
        bool wonHere = false;
        for (uint8_t d = 0; d < 4; ++d) {
            if (dirty) search.Restore(key);
            const RuleSearch::Outcome o = search.Play(kLetters[d]);
            dirty = o != RuleSearch::Outcome::Refused;
            if (o == RuleSearch::Outcome::Won) {
                if (!result.solvable) {
                    result.solvable = true;
                    result.moves = PathTo(store, cur) + kLetters[d];
                }
                wonHere = true;
                continue;
            }
            if (o != RuleSearch::Outcome::Moved) continue;
            search.Key(child);
            const uint32_t id = store.Insert(child, cur, d, added);
            if (limits.countDeadEnds && id != cur) edges.emplace_back(cur, id);
        }
        if (wonHere) winners.push_back(cur);
        if (result.solvable && !limits.countDeadEnds) break;
        if ((limits.maxStates > 0 && store.Size() >= limits.maxStates) || store.Full()) {
            // States found but not expanded could still lead to a win.
            if (cur + 1 < store.Size()) limited = true;
            break;
        }
    }
    result.states = store.Size();
    if (!result.solvable && !limited) result.solvable = false;
    if (limits.countDeadEnds && !limited) {
        // Backwards from the states with a winning move.
        std::sort(edges.begin(), edges.end(), [](auto& a, auto& b) { return a.second < b.second; });
        std::vector<uint32_t> first(store.Size() + 1, 0);
        for (auto& e : edges) ++first[e.second + 1];
        for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        std::vector<char> reaches(store.Size(), 0);
        std::vector<uint32_t> queue;
        for (uint32_t w : winners)
            if (!reaches[w]) {
                reaches[w] = 1;
                queue.push_back(w);
            }
        for (size_t q = 0; q < queue.size(); ++q) {
            const uint32_t to = queue[q];
            for (uint32_t e = first[to]; e < first[to + 1]; ++e) {
                const uint32_t from = edges[e].first;
                if (!reaches[from]) {
                    reaches[from] = 1;
                    queue.push_back(from);
                }
            }
        }
        result.deadEnds = store.Size() - queue.size();
        result.deadEndsCounted = true;
    }
    result.bytes = store.Bytes();
    result.seconds = elapsed();
    return result;
}

HintData HintOfMoves(const LevelFile& level, const std::string& moves, const std::filesystem::path& assets) {
    QuietLog quiet;
    HintData hint;
    RuleSearch search(level, assets);
    if (!search.Playable()) return hint;
    for (char c : moves) {
        const RuleSearch::Outcome o = search.Play(c);
        if (o == RuleSearch::Outcome::Refused) break;
        hint.RecordStep(search.LastStepCell(), search.LastStepDirection());
        if (o != RuleSearch::Outcome::Moved) break;
    }
    return hint;
}
