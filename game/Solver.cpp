#include "game/Solver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "game/RuleSearch.h"
#include "game/SliceTask.h"

namespace {

// States (of `total`) from which no winning state is reached: a walk backwards
// along the (from, to) edges from the states with a winning move.
size_t CountDeadEnds(std::vector<std::pair<uint32_t, uint32_t>>& edges, const std::vector<uint32_t>& winners,
                     size_t total) {
    std::sort(edges.begin(), edges.end(), [](auto& a, auto& b) { return a.second < b.second; });
    std::vector<uint32_t> first(total + 1, 0);
    for (auto& e : edges) ++first[e.second + 1];
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<char> reaches(total, 0);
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
    return total - queue.size();
}

// The process's resident memory, from /proc (0 where there is none).
size_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return n == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

bool OverMemory(const SolveLimits& limits) { return limits.maxBytes > 0 && ResidentBytes() >= limits.maxBytes; }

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

enum class Layered { Done, KeyTooLong };

using SearchTask = SliceTask<Layered>;

// A sort done a piece at a time, for a slice that must end on time: sorted
// blocks, then merged pairwise. Gives std::sort's order for distinct keys.
template <class T>
class PiecewiseSort {
public:
    explicit PiecewiseSort(std::vector<T>& v) : v_(v) {}
    // One piece; true when the vector is sorted.
    bool Step() {
        const size_t n = v_.size();
        if (width_ == 0) {
            const size_t e = std::min(n, lo_ + kBlock);
            std::sort(v_.begin() + long(lo_), v_.begin() + long(e));
            lo_ = e;
            if (lo_ < n) return false;
            if (n <= kBlock) return true;
            width_ = kBlock;
            lo_ = 0;
            tmp_.resize(n);
            StartPair();
            return false;
        }
        const size_t stop = std::min(hi_, k_ + kBlock);
        while (k_ < stop) {
            if (j_ >= hi_ || (i_ < mid_ && !(v_[j_] < v_[i_]))) tmp_[k_++] = v_[i_++];
            else tmp_[k_++] = v_[j_++];
        }
        if (k_ < hi_) return false;
        lo_ = hi_;
        if (lo_ >= n) {
            v_.swap(tmp_);
            width_ *= 2;
            lo_ = 0;
            if (width_ >= n) {
                tmp_ = {};
                return true;
            }
        }
        StartPair();
        return false;
    }

private:
    static constexpr size_t kBlock = 8192;
    void StartPair() {
        const size_t n = v_.size();
        mid_ = std::min(lo_ + width_, n);
        hi_ = std::min(lo_ + 2 * width_, n);
        i_ = k_ = lo_;
        j_ = mid_;
    }
    std::vector<T>& v_;
    std::vector<T> tmp_;
    size_t width_ = 0, lo_ = 0, mid_ = 0, hi_ = 0, i_ = 0, j_ = 0, k_ = 0;
};

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

struct SolveSearch::Impl {
    LevelFile level;
    SolveLimits limits;
    SolveResult result;
    SolveProgress progress;
    // The key widths to try, narrowest first; after them the hashed search.
    std::vector<size_t> widths;
    size_t stage = 0;
    bool opened = false, done = false, cancelled = false;
    SearchTask task;
    // Seconds searched in the slices before this one; this slice's start by
    // the clock, and the searched time at which it ends.
    double spent = 0, sliceStart = 0, pauseAt = kNever;
    // States expanded, and the count at which this slice ends.
    size_t expanded = 0, stateEnd = SIZE_MAX;

    double Clock() const { return limits.clock ? limits.clock() : SteadySeconds(); }
    double Elapsed() const { return spent + (Clock() - sliceStart); }
    bool Timed() const { return pauseAt != kNever; }
    // Asked between pieces of work: the time of this slice is up.
    bool TimeSpent() const { return Timed() && Elapsed() >= pauseAt; }
    bool StatesSpent() const { return expanded >= stateEnd; }
};

namespace {

// Keys too long for the layered search: one hash table of variable keys.
SearchTask SolveHashed(SolveSearch::Impl& ctx) {
    const SolveLimits& limits = ctx.limits;
    SolveResult& result = ctx.result;
    result = SolveResult{};
    RuleSearch search(ctx.level, limits.assets);
    if (!search.Playable()) {
        result.solvable = false;
        result.error = "the level ends at its opening";
        result.states = 1;
        co_return Layered::Done;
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
            const double t = ctx.Elapsed();
            if ((limits.maxSeconds > 0 && t >= limits.maxSeconds) || ((cur & 4095) == 0 && OverMemory(limits))) {
                limited = true;
                break;
            }
            // The next 1024 states grow each list at most once: a new block no
            // larger than all it holds, beside the old one.
            const size_t held = store.Bytes() + edges.capacity() * sizeof(edges[0]) + winners.capacity() * 4;
            const size_t next = 2 * held + 1024 * 4 * sizeof(edges[0]);
            if (limits.maxHeldBytes > 0 && next > limits.maxHeldBytes) {
                limited = result.heldBytesReached = true;
                break;
            }
            result.peakBytes = std::max(result.peakBytes, next);
            ctx.progress = {store.Size(), DepthOf(store, cur), t};
            if (limits.progress && t - lastReport >= 0.25) {
                lastReport = t;
                limits.progress(ctx.progress);
            }
            if (t >= ctx.pauseAt) co_await std::suspend_always{};
        }
        if (ctx.StatesSpent()) co_await std::suspend_always{};
        ++ctx.expanded;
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
            if (cur + 1 < store.Size()) limited = result.maxStatesReached = true;
            break;
        }
    }
    result.states = store.Size();
    if (result.solvable) result.heldBytesReached = result.maxStatesReached = false;
    if (!result.solvable && !limited) result.solvable = false;
    if (limits.countDeadEnds && !limited) {
        result.deadEnds = CountDeadEnds(edges, winners, store.Size());
        result.deadEndsCounted = true;
    }
    result.bytes = store.Bytes();
    co_return Layered::Done;
}


// Breadth-first search depth by depth. Each depth's new states are kept as a
// sorted array of fixed-width keys (the key's length, then its bytes); the
// children of a depth are sorted once and merged with every earlier depth, so
// finding what was seen is streaming through memory, not a probe per state.
// States keep the order they were found in (their parents' order, then U, D,
// L, R), so the first win found is the one a plain queue finds.
// Compared as whole words: any fixed order does for finding equal keys.
template <size_t W>
struct Rec {
    static_assert(W % 8 == 0);
    std::array<uint64_t, W / 8> w;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(w.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(w.data()); }
    bool operator<(const Rec& o) const {
        for (size_t i = 0; i < W / 8; ++i)
            if (w[i] != o.w[i]) return w[i] < o.w[i];
        return false;
    }
    bool operator==(const Rec& o) const {
        for (size_t i = 0; i < W / 8; ++i)
            if (w[i] != o.w[i]) return false;
        return true;
    }
};

// The moves that found each depth's states, in the order found.
struct Depth {
    std::vector<uint32_t> parent;  // the parent's found index one depth up
    std::vector<uint8_t> move;
    size_t Bytes() const { return parent.capacity() * 4 + move.capacity(); }
};

// Every state seen, as a few sorted runs of keys (with their state numbers
// when dead ends are counted); a new run is merged into the one before it
// once it is about as large, so there are few runs and each is long.
template <size_t W>
struct Run {
    std::vector<Rec<W>> keys;
    std::vector<uint32_t> ids;
    size_t Bytes() const { return keys.capacity() * W + ids.capacity() * 4; }
};

template <size_t W>
struct Child {
    Rec<W> key;
    uint32_t gen;  // parent's found index * 4 + move
    bool operator<(const Child& o) const {
        if (!(key == o.key)) return key < o.key;
        return gen < o.gen;
    }
};

template <size_t W>
bool Pack(const std::string& key, Rec<W>& r) {
    if (key.size() + 1 > W) return false;
    r.w.fill(0);
    r.Bytes()[0] = uint8_t(key.size());
    std::memcpy(r.Bytes() + 1, key.data(), key.size());
    return true;
}

// Linear passes look at the clock this often (in elements).
constexpr size_t kPassPiece = 16384;

template <size_t W>
SearchTask SolveLayered(SolveSearch::Impl& ctx) {
    const SolveLimits& limits = ctx.limits;
    SolveResult& result = ctx.result;
    result = SolveResult{};
    RuleSearch search(ctx.level, limits.assets);
    const bool counting = limits.countDeadEnds;
    std::vector<Depth> depths(1);
    std::vector<size_t> firstId(1, 0);  // state number of each depth's first state
    std::vector<Run<W>> runs;
    std::vector<Rec<W>> frontier;  // the keys of the depth being expanded, in found order
    {
        Rec<W> r;
        if (!Pack<W>(search.StartKey(), r)) co_return Layered::KeyTooLong;
        frontier.push_back(r);
        depths[0].parent.push_back(kNone);
        depths[0].move.push_back(0);
        runs.emplace_back();
        runs[0].keys.push_back(r);
        if (counting) runs[0].ids.push_back(0);
    }
    size_t total = 1;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<uint32_t> winners;
    std::vector<Child<W>> children;
    std::vector<uint32_t> target, fresh, byGen, slotOfGen;
    std::string child;
    const rules::RuleLevel& ruleLevel = search.Level();
    const rules::RuleState& start = search.Start();
    rules::RuleState parentState, childState;
    static constexpr rules::Move kMoves[4] = {rules::Move::Up, rules::Move::Down, rules::Move::Left, rules::Move::Right};
    bool limited = false, stop = false;
    double lastReport = 0;
    // What the search holds now: every list's capacity.
    auto held = [&] {
        size_t bytes = frontier.capacity() * sizeof(Rec<W>) + children.capacity() * sizeof(Child<W>) +
                       (target.capacity() + fresh.capacity() + byGen.capacity() + slotOfGen.capacity()) * 4 +
                       edges.capacity() * sizeof(edges[0]) + winners.capacity() * 4 +
                       (depths.capacity() + firstId.capacity()) * sizeof(size_t) * 4 +
                       runs.capacity() * sizeof(Run<W>);
        for (const auto& r : runs) bytes += r.Bytes();
        for (const auto& d : depths) bytes += d.Bytes();
        return bytes;
    };
    const size_t budget = limits.maxHeldBytes;
    // The largest run the merges after a new run of at most `fresh` keys make.
    std::vector<size_t> runSizes;
    auto mergePeak = [&](size_t fresh) {
        runSizes.clear();
        for (const auto& r : runs) runSizes.push_back(r.keys.size());
        runSizes.push_back(fresh);
        size_t peak = 0;
        while (runSizes.size() >= 2 && runSizes[runSizes.size() - 1] * 2 >= runSizes[runSizes.size() - 2]) {
            const size_t merged = runSizes[runSizes.size() - 1] + runSizes[runSizes.size() - 2];
            peak = std::max(peak, merged);
            runSizes.pop_back();
            runSizes.back() = merged;
        }
        return peak;
    };
    // Over the byte budget once `more` is allocated beside what is held.
    auto over = [&](size_t more) {
        const size_t bytes = held() + more;
        if (budget > 0 && bytes > budget) return true;
        result.peakBytes = std::max(result.peakBytes, bytes);
        return false;
    };
    auto pathTo = [&](size_t depth, uint32_t index) {
        std::string moves;
        while (depth > 0) {
            moves.push_back(kLetters[depths[depth].move[index] & 3]);
            index = depths[depth].parent[index];
            --depth;
        }
        std::reverse(moves.begin(), moves.end());
        return moves;
    };
    for (size_t depth = 0; !stop; ++depth) {
        const size_t n = frontier.size();
        if (n == 0) break;
        children.clear();
        for (uint32_t j = 0; j < n; ++j) {
            if ((j & 255) == 0) {
                const double t = ctx.Elapsed();
                if ((limits.maxSeconds > 0 && t >= limits.maxSeconds) || ((j & 4095) == 0 && OverMemory(limits))) {
                    limited = stop = true;
                    break;
                }
                // What the state bound counts (this depth's repeats too), never less than before.
                ctx.progress = {std::max(ctx.progress.states, total + children.size()), depth, t};
                if (limits.progress && t - lastReport >= 0.25) {
                    lastReport = t;
                    limits.progress(ctx.progress);
                }
                if (limits.maxStates > 0 && total + children.size() >= limits.maxStates) {
                    limited = stop = result.maxStatesReached = true;
                    break;
                }
                if (t >= ctx.pauseAt) co_await std::suspend_always{};
            }
            if (ctx.StatesSpent()) co_await std::suspend_always{};
            // The children's list is about to grow: a block twice its size beside it.
            if (children.capacity() - children.size() < 4 &&
                over(std::max<size_t>(children.capacity() * 2, 64) * sizeof(Child<W>))) {
                limited = stop = result.heldBytesReached = true;
                break;
            }
            ++ctx.expanded;
            const Rec<W>& r = frontier[j];
            const std::string_view key(reinterpret_cast<const char*>(r.Bytes()) + 1, r.Bytes()[0]);
            rules::Decode(ruleLevel, start, key, parentState);
            bool wonHere = false;
            for (uint8_t d = 0; d < 4; ++d) {
                // The step itself, as RuleSearch::Play takes it, without its events: a hop
                // on the spot gives the parent's own key, which is found as seen.
                if (parentState.outcome != rules::Outcome::Playing || parentState.worm.size() < 2) continue;
                childState = parentState;
                if (!rules::Step(ruleLevel, childState, kMoves[d])) continue;
                if (childState.outcome == rules::Outcome::Won) {
                    if (!result.solvable) {
                        result.solvable = true;
                        result.moves = pathTo(depth, j) + kLetters[d];
                    }
                    wonHere = true;
                    continue;
                }
                if (childState.outcome != rules::Outcome::Playing) continue;
                rules::Encode(ruleLevel, start, childState, child);
                // Packed where it is kept (a copy of a record just written byte by
                // byte waits for the bytes to land).
                Child<W>& c = children.emplace_back();
                if (!Pack<W>(child, c.key)) co_return Layered::KeyTooLong;
                c.gen = j * 4 + d;
            }
            if (wonHere) winners.push_back(uint32_t(firstId[depth] + j));
            if (result.solvable && !counting) {
                stop = true;
                break;
            }
        }
        if (result.heldBytesReached) break;
        {
            // What keeping this depth allocates at most: the sort's second
            // array, the lists that grow, the new depth, frontier and run, and
            // a merge of every run.
            const size_t cn = children.size();
            auto grown = [](size_t want, size_t cap, size_t each) { return want > cap ? want * each : 0; };
            const size_t keep = (ctx.Timed() ? cn * sizeof(Child<W>) : 0) + grown(cn, target.capacity(), 4) +
                                grown(cn, fresh.capacity(), 4) + grown(size_t(n) * 4, slotOfGen.capacity(), 4) +
                                grown(cn, byGen.capacity(), 4) + cn * (5 + 2 * sizeof(Rec<W>) + (counting ? 4 : 0)) +
                                mergePeak(cn) * (sizeof(Rec<W>) + (counting ? 4 : 0)) +
                                (counting ? 2 * (edges.size() + cn) * sizeof(edges[0]) : 0);
            if (over(keep)) {
                // A win found at this depth stands; otherwise the level is too large.
                if (!result.solvable) limited = result.heldBytesReached = true;
                break;
            }
        }
        // The children: sorted, the first of each key kept, those seen before dropped.
        if (ctx.Timed()) {
            PiecewiseSort<Child<W>> sorter(children);
            while (!sorter.Step())
                if (ctx.TimeSpent()) co_await std::suspend_always{};
        } else {
            std::sort(children.begin(), children.end());
        }
        const size_t cn = children.size();
        target.assign(cn, kNone);  // per child: the number of its state when seen before
        size_t work = 0;
        for (const Run<W>& run : runs) {
            const size_t ln = run.keys.size();
            size_t a = 0, b = 0;
            while (a < cn && b < ln) {
                if ((++work & (kPassPiece - 1)) == 0 && ctx.TimeSpent()) co_await std::suspend_always{};
                if (target[a] != kNone || children[a].key < run.keys[b]) {
                    ++a;
                } else if (run.keys[b] < children[a].key) {
                    // Galloping: steps that double, then a search between the last two;
                    // a long run is leapt over, one about the children's size walked.
                    const Rec<W>& k = children[a].key;
                    size_t lo = b, step = 1, hi = b + 1;
                    while (hi < ln && run.keys[hi] < k) {
                        lo = hi;
                        step *= 2;
                        hi = lo + step;
                    }
                    hi = std::min(hi, ln);
                    b = size_t(std::lower_bound(run.keys.begin() + lo + 1, run.keys.begin() + hi, k) - run.keys.begin());
                } else {
                    target[a] = counting ? run.ids[b] : 0;
                    ++a;
                }
            }
        }
        fresh.clear();
        for (size_t a = 0; a < cn; ++a) {
            if ((a & (kPassPiece - 1)) == kPassPiece - 1 && ctx.TimeSpent()) co_await std::suspend_always{};
            if (target[a] == kNone && (a == 0 || !(children[a].key == children[a - 1].key))) fresh.push_back(uint32_t(a));
        }
        // Found order: by the child that found the state first.
        // (Found numbers are below 4 n: placed by number, not sorted.)
        slotOfGen.assign(size_t(n) * 4, kNone);
        for (uint32_t i = 0; i < fresh.size(); ++i) slotOfGen[children[fresh[i]].gen] = i;
        if (ctx.TimeSpent()) co_await std::suspend_always{};
        byGen.clear();
        for (uint32_t g : slotOfGen)
            if (g != kNone) byGen.push_back(g);
        if (ctx.TimeSpent()) co_await std::suspend_always{};
        const size_t nextFirst = total;
        Depth next;
        next.parent.resize(fresh.size());
        next.move.resize(fresh.size());
        std::vector<Rec<W>> nextFrontier(fresh.size());
        Run<W> run;
        run.keys.resize(fresh.size());
        if (counting) run.ids.resize(fresh.size());
        for (uint32_t f = 0; f < byGen.size(); ++f) {
            if ((f & (kPassPiece - 1)) == kPassPiece - 1 && ctx.TimeSpent()) co_await std::suspend_always{};
            const Child<W>& c = children[fresh[byGen[f]]];
            next.parent[f] = c.gen / 4;
            next.move[f] = uint8_t(c.gen % 4);
            nextFrontier[f] = c.key;
            if (counting) run.ids[byGen[f]] = uint32_t(nextFirst + f);
        }
        for (size_t i = 0; i < fresh.size(); ++i) run.keys[i] = children[fresh[i]].key;
        if (counting) {
            // Every move between states, the repeated ones too.
            size_t k = 0;
            for (size_t a = 0; a < cn; ++a) {
                if ((a & (kPassPiece - 1)) == kPassPiece - 1 && ctx.TimeSpent()) co_await std::suspend_always{};
                if (target[a] == kNone) {
                    if (a > 0 && children[a].key == children[a - 1].key) {
                        target[a] = target[a - 1];
                    } else {
                        while (k < fresh.size() && fresh[k] < a) ++k;
                        target[a] = run.ids[k];
                    }
                }
                const uint32_t from = uint32_t(firstId[depth] + children[a].gen / 4);
                if (target[a] != from) edges.emplace_back(from, target[a]);
            }
        }
        total += fresh.size();
        const bool more = !fresh.empty();
        depths.push_back(std::move(next));
        firstId.push_back(nextFirst);
        if (more) {
            runs.push_back(std::move(run));
            // A new run goes into the one before it once it is about as large.
            while (runs.size() >= 2 && runs[runs.size() - 1].keys.size() * 2 >= runs[runs.size() - 2].keys.size()) {
                const size_t mn = runs[runs.size() - 2].keys.size() + runs[runs.size() - 1].keys.size();
                Run<W> m;
                // Reserved, not resized: zeroing a long run at once would take a frame.
                m.keys.reserve(mn);
                if (counting) m.ids.reserve(mn);
                size_t i = 0, j = 0, k = 0;
                for (;;) {
                    // The runs are looked up again after a pause: nothing moves them meanwhile,
                    // but references into a coroutine's frame are kept short.
                    const Run<W>& x = runs[runs.size() - 2];
                    const Run<W>& y = runs[runs.size() - 1];
                    const size_t stopAt = std::min(mn, k + kPassPiece);
                    for (; k < stopAt; ++k) {
                        const bool takeX = j >= y.keys.size() || (i < x.keys.size() && x.keys[i] < y.keys[j]);
                        if (takeX) {
                            if (counting) m.ids.push_back(x.ids[i]);
                            m.keys.push_back(x.keys[i++]);
                        } else {
                            if (counting) m.ids.push_back(y.ids[j]);
                            m.keys.push_back(y.keys[j++]);
                        }
                    }
                    if (k >= mn) break;
                    if (ctx.TimeSpent()) co_await std::suspend_always{};
                }
                runs.pop_back();
                runs.back() = std::move(m);
            }
        }
        frontier.swap(nextFrontier);
        if (limits.maxStates > 0 && total >= limits.maxStates && more && !stop)
            limited = stop = result.maxStatesReached = true;
        if (stop && more && !result.solvable) limited = true;
        if (!more) break;
    }
    result.states = total;
    if (result.solvable) result.heldBytesReached = result.maxStatesReached = false;
    if (!result.solvable && !limited) result.solvable = false;
    if (counting && !limited) {
        result.deadEnds = CountDeadEnds(edges, winners, total);
        result.deadEndsCounted = true;
    }
    // What the visited states hold at the end: the runs and the found moves.
    size_t bytes = 0;
    for (const auto& r : runs) bytes += r.Bytes();
    for (const auto& d : depths) bytes += d.Bytes();
    result.bytes = bytes + edges.capacity() * sizeof(edges[0]);
    co_return Layered::Done;
}

SearchTask StartLayered(size_t width, SolveSearch::Impl& ctx) {
    switch (width) {
        case 16: return SolveLayered<16>(ctx);
        case 24: return SolveLayered<24>(ctx);
        case 32: return SolveLayered<32>(ctx);
        case 48: return SolveLayered<48>(ctx);
        case 64: return SolveLayered<64>(ctx);
        default: return SolveLayered<128>(ctx);
    }
}

}  // namespace

SolveSearch::SolveSearch(const LevelFile& level, SolveLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->level = level;
    impl_->limits = std::move(limits);
}

SolveSearch::~SolveSearch() = default;

bool SolveSearch::Advance(const SolveBudget& budget) {
    Impl& c = *impl_;
    if (c.done) return true;
    QuietLog quiet;
    c.sliceStart = c.Clock();
    c.pauseAt = budget.seconds > 0 ? c.spent + budget.seconds : kNever;
    c.stateEnd = budget.states > 0 ? c.expanded + budget.states : SIZE_MAX;
    while (!c.done) {
        if (!c.opened) {
            c.opened = true;
            RuleSearch search(c.level, c.limits.assets);
            if (!search.Playable()) {
                c.result.solvable = false;
                c.result.error = "the level ends at its opening";
                c.result.states = 1;
                c.done = true;
                break;
            }
            // The narrowest key width that holds the opening with room to grow.
            const size_t need = search.StartKey().size() + 1;
            for (size_t w : {16, 24, 32, 48, 64, 128}) {
                const size_t room = w <= 24 ? 6 : w <= 64 ? 8 : 16;
                if (need + room <= w) c.widths.push_back(w);
            }
        }
        if (!c.task) c.task = c.stage < c.widths.size() ? StartLayered(c.widths[c.stage], c) : SolveHashed(c);
        if (!c.task.Resume()) break;
        const Layered r = c.task.Result();
        c.task.Reset();
        if (r == Layered::KeyTooLong && c.stage < c.widths.size()) {
            ++c.stage;
            continue;
        }
        c.done = true;
    }
    if (c.done) {
        c.result.seconds = c.Elapsed();
        c.progress.states = c.result.states;
        c.progress.seconds = c.result.seconds;
    }
    c.spent += c.Clock() - c.sliceStart;
    return c.done;
}

void SolveSearch::Cancel() {
    Impl& c = *impl_;
    if (c.done) return;
    c.task.Reset();
    c.done = c.cancelled = true;
    c.result = SolveResult{};
    c.result.states = c.progress.states;
    c.result.seconds = c.spent;
}

bool SolveSearch::Done() const { return impl_->done; }
bool SolveSearch::Cancelled() const { return impl_->cancelled; }
SolveProgress SolveSearch::Progress() const {
    SolveProgress p = impl_->progress;
    p.peakBytes = impl_->result.peakBytes;
    return p;
}
const SolveResult& SolveSearch::Result() const { return impl_->result; }

SolveResult SolveLevel(const LevelFile& level, const SolveLimits& limits) {
    SolveSearch search(level, limits);
    search.Advance();
    return search.Result();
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
