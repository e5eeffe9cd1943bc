/*
 * Plays one move of the worm on a grid level and works out everything that follows from it. Step
 * hands the move to a Stepper, which changes the grid at once and then runs timed parts in frame
 * order until none is left or the level has ended. The grid and the cell lists of worm, rocks and
 * bombs describe the same things, so they must change together. SetUp builds a level and its
 * opening state from a map. Encode and Decode turn a state into a short key and back, measured
 * against that opening, and Plausible checks a state against its level.
 */
#include "rules/Rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rules {

using Z = ZindleData;

namespace {

// The grid's y grows downwards, so Up takes one away from y.
constexpr Vec2Int Up{0, -1}, Down{0, 1}, Right{1, 0}, Left{-1, 0};
constexpr float kFrame = 1.f / 60.f;
constexpr float kTimeMove = 0.15f;

// Frames a timed part of the game runs at 60 frames per second: the count of
// frame times that add up to at least `seconds`, summed as the game sums them.
int FramesFor(float seconds) {
    // The sums after each frame, added once (a running float sum is a chain
    // of dependent additions every time).
    static const std::array<float, 1024> sums = [] {
        std::array<float, 1024> s{};
        float t = 0;
        for (float& x : s) {
            // Stored before the frame is added, so entry i is the sum of i frames and a time of
            // zero needs no frame.
            x = t;
            t += kFrame;
        }
        return s;
    }();
    // The first sum that reaches the time gives the count. For 0.16 seconds, 9 frames make about
    // 0.15 and 10 make about 0.167, so the answer is 10.
    if (seconds <= sums.back()) return int(std::lower_bound(sums.begin(), sums.end(), seconds) - sums.begin());
    float t = sums.back();
    int n = int(sums.size()) - 1;
    // Times beyond the table go on from its last sum, with the same float steps, so both ways
    // agree on the count.
    while (t < seconds) {
        t += kFrame;
        ++n;
    }
    return n;
}

bool Contains(const std::vector<Vec2Int>& list, Vec2Int p) { return std::find(list.begin(), list.end(), p) != list.end(); }

// The timed parts of a move still running, ordered as the game resumes them:
// by frame, then the frame's main pass before its end-of-frame pass, then by
// the order they were started.
enum class TimerKind : uint8_t { MoveShown, MoveSettle, MoveDone, DropGroup, WormFall, Door, Bar };
struct Timer {
    int frame;
    uint8_t endOfFrame;
    uint32_t seq;
    TimerKind kind;
    // The group number, door index or bar index, depending on the kind. The flag after it goes
    // false once the timer is taken to run or a newer one replaces it.
    int arg;
    bool live;
};

struct DropPass {
    // Stays at -1 until the pass drops something, then holds its longest fall in cells.
    int max = -1;
    int nextRock = 0, nextBomb = 0;
    bool rocksDone = false;
};

// Buffers that keep their room from one move to the next. They serve one Stepper at a time: a
// second one started on the same thread in the middle of a move would overwrite the first one's
// timers and marks.
struct Scratch {
    std::vector<Timer> timers;
    std::vector<DropPass> passes;
    std::vector<uint8_t> inDropList;  // per object: in a fall group not yet over
    std::vector<uint8_t> falling;     // per object: dropped during this check
    std::vector<int> group;
    std::vector<Vec2Int> wormBefore;
    std::vector<Vec2Int> parts;
    std::vector<int> prevLaser;
    std::vector<int> bombAt;  // per cell: the bomb on it while a remote's blasts run, else -1
};

thread_local Scratch scratch;

}  // namespace

Move MoveOfLetter(char letter, bool* ok) {
    // An unknown letter also returns Up, so a caller that may meet one has to look at ok.
    Move m = Move::Up;
    bool good = true;
    switch (letter) {
        case 'U': m = Move::Up; break;
        case 'D': m = Move::Down; break;
        case 'L': m = Move::Left; break;
        case 'R': m = Move::Right; break;
        default: good = false;
    }
    if (ok) *ok = good;
    return m;
}

char LetterOfMove(Move m) {
    switch (m) {
        case Move::Up: return 'U';
        case Move::Down: return 'D';
        case Move::Left: return 'L';
        default: return 'R';
    }
}

// ---- Cell predicates, as the controller names them; looked up by code.
namespace {
struct CodeTable {
    // Indexed by the code itself. kCodes is a compile-time constant, so a code of 128 or more in
    // the lists below stops the build instead of writing past the end.
    uint8_t bits[128] = {};
    static constexpr uint8_t kBlocked = 1, kBlock = 2, kRock = 4, kRockBlocked = 8, kSpike = 16;
    constexpr CodeTable() {
        // What the worm's head cannot enter. Rocks and bombs are not in this list because Move
        // tries to push them.
        for (Code c : {Z::VAL_BLOCK, Z::VAL_SNAKE, Z::VAL_SNAKEHEAD, Z::VAL_BLOCK_DOOR, MapData::OUTSIDE}) bits[c] |= kBlocked;
        // What stops a beam and holds up the worm. The worm's own codes are left out, so a beam
        // runs on into the worm and kills it, and in CheckDrop the worm's body does not count as
        // its own support.
        for (Code c : {Z::VAL_BLOCK, Z::VAL_DESTINATION, Z::VAL_ROCK, Z::VAL_APPLE, Z::VAL_APPLEVIP, Z::VAL_BLOCK_DOOR,
                       Z::VAL_ROCKNSPIKE, Z::VAL_ROCKNTOXIC, Z::VAL_BOMB, Z::VAL_BOMB_REMOTE})
            bits[c] |= kBlock;
        for (Code c : {Z::VAL_ROCK, Z::VAL_ROCKNSPIKE, Z::VAL_ROCKNTOXIC}) bits[c] |= kRock;
        // What a rock or bomb cannot move into. Beams, spikes and toxic cells are left out, so an
        // object can be pushed or fall onto them.
        for (Code c : {Z::VAL_BLOCK, Z::VAL_SNAKE, Z::VAL_SNAKEHEAD, Z::VAL_ROCK, Z::VAL_DESTINATION, Z::VAL_BOMB,
                       Z::VAL_BOMB_REMOTE, Z::VAL_ROCKNSPIKE, Z::VAL_ROCKNTOXIC, Z::VAL_APPLE, Z::VAL_APPLEVIP,
                       Z::VAL_BLOCK_DOOR, MapData::OUTSIDE})
            bits[c] |= kRockBlocked;
        for (Code c : Z::VALS_SPIKE) bits[c] |= kSpike;
    }
    // The range test has to come first: codes from 128 up have no entry and count as having no
    // property.
    bool Has(Code c, uint8_t bit) const { return c < 128 && (bits[c] & bit); }
};
constexpr CodeTable kCodes;
}  // namespace
static bool IsBlocked(Code v) { return kCodes.Has(v, CodeTable::kBlocked); }
static bool IsBlock(Code v) { return kCodes.Has(v, CodeTable::kBlock); }
static bool IsRock(Code v) { return kCodes.Has(v, CodeTable::kRock); }
static bool IsRockBlocked(Code v) { return kCodes.Has(v, CodeTable::kRockBlocked); }
static bool IsSpike(Code v) { return kCodes.Has(v, CodeTable::kSpike); }

// One move being played and settled.
class Stepper {
public:
    // The events pointer may be null, and Emit then does nothing. The per-object marks in the
    // scratch must be sized for this state before a fall is checked, as Step and Loose do.
    Stepper(const RuleLevel& level, RuleState& state, Events* events) : L(level), S(state), ev(events), X(scratch) {}

    bool Move(rules::Move move);
    void Trace(bool firstTime);  // the opening's beams
    // The opening: beams, doors and the worm as the scene builder leaves them.
    const RuleLevel& L;
    RuleState& S;
    Events* ev;
    Scratch& X;

    // ---- grid
    Code Get(Vec2Int p) const { return S.Get(L, p); }
    // A write outside the grid is dropped and answered with false, so callers may pass a cell
    // beyond the edge.
    bool Set(Vec2Int p, Code c) {
        if (!L.InBounds(p)) return false;
        S.grid[size_t(L.Index(p))] = c;
        return true;
    }
    void Emit(EventKind k, int a = 0, int b = 0, int c = 0, int d = 0) {
        if (ev) ev->push_back({k, a, b, c, d});
    }
    bool Ended() const { return S.outcome != Outcome::Playing; }
    // The first outcome stands. A later death in the same frame does not replace the cause or send
    // a second event, and a won level does not turn into a lost one.
    void Lose(Death why) {
        if (S.outcome != Outcome::Playing) return;
        S.outcome = Outcome::Lost;
        S.death = why;
        Emit(EventKind::Died, int(why));
    }
    bool alive = true;  // the worm; a death is reported as a loss at once
    void Kill(Death why) {
        alive = false;
        Lose(why);
    }

    // ---- slide bars
    Vec2Int Anchor(int b) const { return (S.bars[size_t(b)] & 1) ? L.bars[size_t(b)].next : L.bars[size_t(b)].pos; }
    // Tells whether a step in direction dir that ends in p is free of slide bars. A bar lies on
    // the line between cells: a horizontal one with anchor (4,3) lies above (4,3) and (3,3), so it
    // stops a step down into those two and a step up into (4,2) and (3,2). A vertical one lies on
    // the left side of its anchor and of the cell below it.
    bool CheckMove(Vec2Int p, Vec2Int dir) const {
        for (size_t i = 0; i < L.bars.size(); ++i) {
            const RuleLevel::Bar& bar = L.bars[i];
            const Vec2Int b = Anchor(int(i));
            if (bar.horizontal) {
                if (dir.y == 0) continue;
                if (dir.y < 0) {
                    if (p == b + Up || p == b + Up + Left) return false;
                } else if (p == b || p == b + Left) {
                    return false;
                }
            } else {
                if (dir.x == 0) continue;
                if (dir.x < 0) {
                    if (p == b + Left || p == b + Left + Down) return false;
                } else if (p == b || p == b + Down) {
                    return false;
                }
            }
        }
        return true;
    }
    bool Net(Vec2Int p) const { return L.anyNet && L.InBounds(p) && L.net[size_t(L.Index(p))]; }
    bool NetUnderWorm() const {
        for (Vec2Int p : S.worm)
            if (Net(p)) return true;
        return false;
    }

    // ---- objects: rocks 0..R-1, then bombs
    int ObjectCount() const { return int(S.rocks.size() + S.bombs.size()); }
    // Returns a reference, so assigning to it moves the object. A value of -1 means the object has
    // left the level; its entry stays, so the ids of the others do not shift.
    int& ObjectCell(int id) {
        return id < int(S.rocks.size()) ? S.rocks[size_t(id)] : S.bombs[size_t(id) - S.rocks.size()];
    }
    // Gives the id of the object on a cell, or -1. Objects that have left hold -1 themselves and
    // so match no cell of the grid.
    int ObjectAt(Vec2Int p, bool rocksOnly, bool bombsOnly) const {
        if (!L.InBounds(p)) return -1;
        const int c = L.Index(p);
        if (!bombsOnly)
            for (size_t i = 0; i < S.rocks.size(); ++i)
                if (S.rocks[i] == c) return int(i);
        if (!rocksOnly)
            for (size_t i = 0; i < S.bombs.size(); ++i)
                if (S.bombs[i] == c) return int(S.rocks.size() + i);
        return -1;
    }
    // The row where gravity leads out of the level: row 9 in a level ten rows high, or row 0 when
    // gravity is reversed.
    bool OnOpenEdge(Vec2Int p) const { return L.reversed ? p.y <= 0 : p.y >= L.sizeY - 1; }
    // Moves the grid codes alone; the object's own cell is kept by Place or DropOne. The old code
    // is read before it is overwritten, because a rock's code also tells what lies under the rock.
    void UpdateNewPosRock(Vec2Int from, Vec2Int to, bool isRock) {
        const bool leaves = OnOpenEdge(to);
        const Code old = Get(from);
        if (isRock) {
            // A rock standing on a spike has one code whichever spike it covers, so the first
            // spike code is what comes back when it moves away.
            const Code left = old == Z::VAL_ROCKNSPIKE ? Z::VALS_SPIKE[0] : old == Z::VAL_ROCKNTOXIC ? Z::VAL_TOXIC : Z::VAL_FREE;
            Set(from, left);
            if (leaves) {
                Set(to, Z::VAL_FREE);
                return;
            }
            const Code under = Get(to);
            Set(to, IsSpike(under) ? Z::VAL_ROCKNSPIKE : under == Z::VAL_TOXIC ? Z::VAL_ROCKNTOXIC : Z::VAL_ROCK);
        } else {
            Set(from, Z::VAL_FREE);
            Set(to, leaves ? Z::VAL_FREE : Z::VAL_BOMB);
        }
    }
    // An object comes to rest on the open edge: it leaves the level.
    void Place(int id, Vec2Int to) {
        int& cell = ObjectCell(id);
        cell = L.InBounds(to) ? L.Index(to) : -1;
        if (cell >= 0 && OnOpenEdge(to)) cell = -1;
    }
    // The object moving to `to` (a push, a carry, a slide).
    void MoveObject(int id, Vec2Int from, Vec2Int to, bool isRock) {
        // With id -1 there is no list entry to move, but the grid codes and the event still
        // follow.
        if (id >= 0) Place(id, to);
        UpdateNewPosRock(from, to, isRock);
        Emit(EventKind::Pushed, L.Index(from), L.InBounds(to) ? L.Index(to) : -1, id);
    }

    // ---- hazards
    void FreeBlock(Vec2Int p, bool isLaser) {
        // With isLaser set, only cells that still show a beam are cleared, so taking a beam back
        // does not wipe out something that has moved into it. A rock's code stays in both cases,
        // which is why rocks outlast a blast.
        if (!L.InBounds(p)) return;
        const Code c = Get(p);
        if (isLaser && c != Z::VAL_LASERBLOCK) return;
        if (!IsRock(c)) Set(p, Z::VAL_FREE);
    }
    void SetLaser(Vec2Int p) {
        if (!L.InBounds(p) || Get(p) == Z::VAL_BLOCK_DOOR) return;
        // The cell's code is overwritten before the worm is looked for. That works because the
        // worm is found through its own cell list and not through the grid.
        Set(p, Z::VAL_LASERBLOCK);
        if (alive && Contains(S.worm, p)) {
            S.moveType = 6;
            Kill(Death::Laser);
        }
    }
    // Every beam traced again from its gun, then crossings lit again.
    void CheckObjects() {
        if (!L.lasers.empty()) Emit(EventKind::BeamsLooked);
        for (size_t i = 0; i < L.lasers.size(); ++i) {
            const RuleLevel::Laser& l = L.lasers[i];
            const int before = S.laserCount[i];
            // The whole old length is cleared first, so a beam that has become shorter leaves
            // nothing lit beyond its new end.
            for (int k = 0; k < before; ++k) FreeBlock(l.pos + l.dir * k, true);
            int k = 0;
            // A gun without a direction keeps a count of 0, since the walk below would stay in one
            // cell. Otherwise the walk begins with the gun's own cell, so a count of 3 covers that
            // cell and two more.
            if (l.dir != Vec2Int{0, 0})
                for (;; ++k) {
                    const Vec2Int cell = l.pos + l.dir * k;
                    if (!L.InBounds(cell) || IsBlock(Get(cell)) || !CheckMove(cell, l.dir)) break;
                    SetLaser(cell);
                }
            S.laserCount[i] = k;
            if (k != before) Emit(EventKind::BeamChanged, int(i), k);
        }
        RelightCrossings();
    }
    void RelightCrossings() {
        // Clearing one beam also clears the cells where another crosses it. Say beam 0 has been
        // traced, and beam 1 is then cleared and now ends before the crossing: the crossing would
        // stay free although beam 0 still passes through it. This pass lights it again.
        for (size_t i = 0; i < L.lasers.size(); ++i) {
            const RuleLevel::Laser& l = L.lasers[i];
            for (int k = 0; k < S.laserCount[i]; ++k) {
                const Vec2Int cell = l.pos + l.dir * k;
                if (Get(cell) == Z::VAL_FREE) SetLaser(cell);
            }
        }
    }

    // ---- bombs
    void BombExplore(Vec2Int p) {
        if (Contains(S.worm, p)) {
            Kill(Death::Blast);
            return;
        }
        if (IsBlock(Get(p))) FreeBlock(p, false);
    }
    void ExplodeBomb(int b) {
        const int id = int(S.rocks.size()) + b;
        const Vec2Int at = L.PosOf(S.bombs[size_t(b)]);
        Emit(EventKind::Exploded, L.Index(at), 0, id);
        // Kept as an index and not as a pointer, because a Died event sent during the blast can
        // make the vector move its contents.
        const size_t slot = ev ? ev->size() - 1 : 0;
        int freed = 0, hit = 0;
        static constexpr int check[3] = {0, 1, -1};
        for (int dx : check)
            for (int dy : check) {
                const Vec2Int cell = at + Vec2Int{dx, dy};
                if (!L.InBounds(cell)) continue;
                const Code code = Get(cell);
                // By the cell's own index: a grid of bombs costs each blast its nine cells.
                const bool otherBomb = code == Z::VAL_BOMB && cell != at && X.bombAt[size_t(L.Index(cell))] >= 0 &&
                                       X.bombAt[size_t(L.Index(cell))] != b;
                // A neighbouring bomb is left as it is. Blasts do not set each other off; the list
                // of the eaten remote decides which bombs explode.
                if (otherBomb) {
                } else if (IsBlock(code)) {
                    freed |= BlastBit({dx, dy});
                    FreeBlock(cell, false);
                } else {
                    if (Contains(S.worm, cell)) hit |= BlastBit({dx, dy});
                    BombExplore(cell);
                }
                // A door button caught in the blast loses bit 1, and CheckButtonOpenDoor passes it
                // over from then on. The value 2 also drops the held mark, bit 4.
                for (size_t k = 0; k < L.doorButtons.size(); ++k)
                    if ((S.doorButtons[k] & 1) && L.doorButtons[k].pos == cell) S.doorButtons[k] = 2;
            }
        if (ev) {
            (*ev)[slot].b = freed;
            (*ev)[slot].d = hit;
        }
        // Both records must forget this bomb, or a later blast of the same remote would still take
        // the cell for a waiting bomb.
        X.bombAt[size_t(L.Index(at))] = -1;
        S.bombs[size_t(b)] = -1;
        FreeBlock(at, false);
    }
    void CheckAppleEaten(Vec2Int p) {
        if (!L.InBounds(p)) return;
        const int r = L.remoteAt[size_t(L.Index(p))];
        if (r < 0) return;
        // Filled anew for each remote, since bombs can have been pushed, dropped or blown up since
        // the last one. Bombs that have left the level hold -1 and are passed over.
        X.bombAt.assign(S.grid.size(), -1);
        for (size_t o = 0; o < S.bombs.size(); ++o)
            if (S.bombs[o] >= 0 && size_t(S.bombs[o]) < X.bombAt.size()) X.bombAt[size_t(S.bombs[o])] = int(o);
        for (int b : L.remoteBombs[size_t(r)])
            if (S.bombs[size_t(b)] >= 0) ExplodeBomb(b);
    }

    // ---- buttons, doors, slide bars
    void DoorTriggered(int d) {
        bool freed = false;
        for (Vec2Int c : L.doors[size_t(d)].cells)
            if (Get(c) == Z::VAL_BLOCK_DOOR) {
                FreeBlock(c, false);
                freed = true;
            }
        // A door that was fully open already has nothing to show, so no event is sent and no timer
        // is started.
        if (!freed && S.doorBlocks[size_t(d)] == 0) return;
        S.doorBlocks[size_t(d)] = 0;
        DoorChanged(d, true);
    }
    void DoorCooled(int d) {
        // Closing runs from the door's first cell and ends at the first one taken by the worm, a
        // rock or a bomb. With four cells and a rock on the third, two are blocked and closed is
        // 2.
        int closed = 0;
        bool wrote = false;
        for (Vec2Int c : L.doors[size_t(d)].cells) {
            const Code code = Get(c);
            if (code == Z::VAL_SNAKE || code == Z::VAL_SNAKEHEAD || IsRock(code) || code == Z::VAL_BOMB) break;
            wrote |= code != Z::VAL_BLOCK_DOOR;
            Set(c, Z::VAL_BLOCK_DOOR);
            ++closed;
        }
        if (closed == S.doorBlocks[size_t(d)]) {
            // A blast freed a cell of the closed bar: it is blocked again, with no change to show.
            if (wrote) Emit(EventKind::DoorChanged, d, closed, 0, 1);
            return;
        }
        S.doorBlocks[size_t(d)] = closed;
        DoorChanged(d, false);
    }
    void DoorChanged(int d, bool opened) {
        Emit(EventKind::DoorChanged, d, S.doorBlocks[size_t(d)], opened ? 1 : 0);
        // The beams are traced again when this timer ends, in Run, so a door's effect on them can
        // come later than its change in the grid.
        Restart(TimerKind::Door, d, kTimeMove);
    }
    void DoorPress(int d, bool pressed) {
        // A door that starts closed opens on a press and closes on release. One that starts open
        // does the reverse.
        const bool open = L.doors[size_t(d)].startsOpen;
        if (pressed != open) DoorTriggered(d);
        else DoorCooled(d);
    }
    // A beam on the cell counts as weight, so a beam that gets a free path to a button can work a
    // door at the next look.
    bool Pressed(Vec2Int cell) const {
        if (Contains(S.worm, cell)) return true;
        const Code c = Get(cell);
        return c == Z::VAL_BOMB || c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC ||
               c == Z::VAL_LASERBLOCK;
    }
    void CheckButtonOpenDoor() {
        if (!L.doorButtons.empty() || !L.barButtons.empty()) Emit(EventKind::ButtonsLooked);
        for (size_t k = 0; k < L.doorButtons.size(); ++k) {
            uint8_t& f = S.doorButtons[k];
            // Bit 1 says that the button still works, bit 4 that it is held down.
            if (!(f & 1)) continue;
            const int door = L.doorButtons[k].door;
            if (Pressed(L.doorButtons[k].pos)) {
                // A held button acts once, on the way down. A free one goes on to DoorPress at
                // every look, so a door that was stopped by a rock can close further once the rock
                // is gone.
                if (f & 4) continue;
                f |= 4;
                Emit(EventKind::ButtonPressed, int(k), 1);
                if (door >= 0) DoorPress(door, true);
            } else {
                if (door >= 0) DoorPress(door, false);
                if (f & 4) Emit(EventKind::ButtonPressed, int(k), 0);
                f &= uint8_t(~4);
            }
        }
        for (size_t k = 0; k < L.barButtons.size(); ++k) {
            uint8_t& f = S.barButtons[k];
            const int index = int(L.doorButtons.size() + k);
            if (Pressed(L.barButtons[k])) {
                if (!(f & 2)) continue;
                // Bit 2 means ready for a press, and bit 1 changes with each press. Starting from
                // 2, a press gives 1, the release 3, and the next press 0.
                f = uint8_t((f ^ 1) & ~2);
                Emit(EventKind::ButtonPressed, index, 1);
                for (size_t b = 0; b < L.bars.size(); ++b) BarTriggered(int(b));
            } else {
                if (!(f & 2)) Emit(EventKind::ButtonPressed, index, 0);
                f |= 2;
                // A free bar button makes all bars ready again at every look; without this a bar
                // would move once and then stay.
                for (size_t b = 0; b < L.bars.size(); ++b) S.bars[b] |= 2;
            }
        }
    }
    int ObjectOnBar(Vec2Int c) const { return ObjectAt(c, false, false); }
    void PushAt(Vec2Int cell, Vec2Int to) {
        const int id = ObjectOnBar(cell);
        if (id < 0) return;
        // An object whose new cell is outside the grid or taken stays where it is, while the bar
        // still moves.
        if (!L.InBounds(to) || IsRockBlocked(Get(to))) return;
        MoveObject(id, cell, to, id < int(S.rocks.size()));
    }
    void BarTriggered(int b) {
        uint8_t& f = S.bars[size_t(b)];
        // Two buttons pressed in the same look, with no free one between them, move the bar once,
        // because the first press uses up its ready mark.
        if (!(f & 2)) return;
        f &= uint8_t(~2);
        const RuleLevel::Bar& bar = L.bars[size_t(b)];
        const Vec2Int from = Anchor(b);
        const Vec2Int to = (f & 1) ? bar.pos : bar.next;
        // The bar goes the whole way in one go, and what it pushes goes equally far. An upright
        // bar moved from (2,5) to (5,5) shifts its objects by 3 cells.
        const int d = std::abs(to.x - from.x) + std::abs(to.y - from.y);
        if (bar.moveHorizontal) {
            if (bar.horizontal) {
                // A flat bar sliding sideways takes along one object at most: the cell above its
                // anchor is looked at first, the one to the left of that only if the first is
                // empty.
                const Vec2Int a = from + Up, c = from + Up + Left;
                if (ObjectOnBar(a) >= 0) PushAt(a, to + Up);
                else if (ObjectOnBar(c) >= 0) PushAt(c, to + Up + Left);
            } else if (to.x < from.x) {
                // An upright bar pushes what stands in the two cells on the side it moves towards.
                PushAt(from + Left, from + Left + Left * d);
                PushAt(from + Left + Down, from + Left + Down + Left * d);
            } else {
                PushAt(from, from + Right * d);
                PushAt(from + Down, from + Down + Right * d);
            }
        } else if (bar.horizontal && to.y < from.y) {
            // A flat bar moving up lifts what rests on both its cells. On the way down nothing is
            // moved here; the fall check at the end of the bar's timer deals with objects left in
            // the air.
            PushAt(from + Up, from + Up + Up * d);
            PushAt(from + Up + Left, from + Up + Left + Up * d);
        }
        f ^= 1;
        Emit(EventKind::BarMoved, b, (f & 1) ? 2 : 1);
        Restart(TimerKind::Bar, b, kTimeMove);
    }
    void MoveSlideBarCompleted() {
        // Buttons and beams are looked at while the pushed objects still stand where the bar put
        // them; after that the fall check may move them on.
        CheckButtonOpenDoor();
        CheckObjects();
        CheckDropObjects();
    }

    // ---- teleports
    void CheckTeleporting() {
        if (L.teleports.empty()) {
            S.teleporting = false;
            return;
        }
        bool spans = false;
        for (size_t i = 1; i < S.worm.size(); ++i) {
            // Neighbouring cells more than one apart mean that the worm still reaches through a
            // teleport. CheckDrop does not let it fall for as long as that lasts.
            const Vec2Int d = S.worm[i] - S.worm[i - 1];
            if (d.x > 1 || d.x < -1 || d.y > 1 || d.y < -1) spans = true;
        }
        S.teleporting = !L.teleports.empty() && spans;
    }
    void UpdateTeleportUnderHead() {
        // When the head is on no teleport, currentTeleport keeps its old value. Readers therefore
        // have to look at atTeleport as well, as Move does.
        S.atTeleport = false;
        if (S.worm.empty()) return;
        for (size_t i = 0; i < L.teleportCells.size(); ++i)
            if (L.teleportCells[i] == S.worm[0]) {
                S.atTeleport = true;
                if (i < L.teleports.size()) S.currentTeleport = int(i);
            }
    }
    bool CanRockTeleport(int t) const {
        const RuleLevel::Teleport& tele = L.teleports[size_t(t)];
        if (tele.other < 0) return false;
        const RuleLevel::Teleport& o = L.teleports[size_t(tele.other)];
        if (!L.InBounds(o.pos) || IsRockBlocked(Get(o.pos))) return false;
        // The object comes out moving away from the partner's wall, so the bars are tested against
        // the reverse of the partner's direction.
        return CheckMove(o.pos, Vec2Int{0, 0} - o.dir);
    }

    // ---- falls
    bool CanFall(int id) {
        // These are the same tests that FallCount makes for its first step, so an object accepted
        // here falls at least one cell. The two marks keep it from falling twice in one check, or
        // again while its group is still under way.
        const int cell = ObjectCell(id);
        if (cell < 0) return false;
        const Vec2Int p = L.PosOf(cell);
        if (Net(p)) return false;
        const Vec2Int below = p + L.Gravity();
        if (!L.InBounds(below) || IsRockBlocked(Get(below)) || !CheckMove(below, L.Gravity())) return false;
        return !X.falling[size_t(id)] && !X.inDropList[size_t(id)];
    }
    int FallCount(Vec2Int from) const {
        const Vec2Int g = L.Gravity();
        int n = 0;
        // Counts cells until something blocks or the object sits in a net. From row 2 with a block
        // in row 6, rows 3, 4 and 5 are free and n is 3. With a net in row 4, the step into row 4
        // still counts, the one out of it does not, and n is 2.
        Vec2Int cand = from + g;
        while (L.InBounds(cand) && !IsRockBlocked(Get(cand)) && CheckMove(cand, g) && !Net(cand - g)) {
            ++n;
            cand = cand + g;
        }
        return n;
    }
    int lastDropID = 0;
    void DropOne(int id, int& max, int pass) {
        const Vec2Int from = L.PosOf(ObjectCell(id));
        const int n = FallCount(from);
        max = std::max(max, n);
        Vec2Int to = from + Vec2Int{0, L.reversed ? -n : n};
        to.y = std::clamp(to.y, 0, L.sizeY - 1);
        const bool isRock = id < int(S.rocks.size());
        // List and grid move together. An object that reaches the open edge gets -1 only after the
        // event, which can therefore still name the cell where it arrived.
        ObjectCell(id) = L.Index(to);
        UpdateNewPosRock(from, to, isRock);
        Emit(EventKind::ObjectFell, L.Index(from), L.Index(to), id, pass);
        if (OnOpenEdge(to)) ObjectCell(id) = -1;
        X.falling[size_t(id)] = 1;
        X.inDropList[size_t(id)] = 1;
    }
    // Rocks in order, each that falls starting a fresh pass over all of them
    // (what it held may now fall, as a group of its own), then bombs in order;
    // a pass that dropped anything starts its group when it ends.
    bool CheckDropObjects() {
        Emit(EventKind::FallCheck);
        const int n = ObjectCount();
        if (n == 0) return false;
        // These marks last for one check. The ones in inDropList stay until the last group started
        // has run its time.
        std::fill(X.falling.begin(), X.falling.end(), 0);
        const int rocks = int(S.rocks.size());
        // One pass per falling rock on the stack: kept in the scratch buffers.
        std::vector<DropPass>& passes = X.passes;
        passes.clear();
        passes.push_back(DropPass{});
        bool dropped = false;
        // Example: rock 0 rests on rock 1, and rock 1 is free to fall. The first pass drops rock 1
        // and opens a second pass, which now finds rock 0 free and drops it. The second pass ends
        // first, so rock 0 falls as group 1 and rock 1 as group 2.
        while (!passes.empty()) {
            DropPass& pass = passes.back();
            if (!pass.rocksDone) {
                int found = -1;
                for (int i = pass.nextRock; i < rocks; ++i)
                    if (CanFall(i)) {
                        found = i;
                        break;
                    }
                if (found >= 0) {
                    pass.nextRock = found + 1;
                    DropOne(found, pass.max, int(passes.size()) - 1);
                    // This can move the vector's contents, so the reference held in pass is no
                    // longer good. The loop starts over at once and takes a new one; the outer
                    // pass later goes on behind the rock it dropped.
                    passes.push_back(DropPass{});
                    continue;
                }
                pass.rocksDone = true;
            }
            for (int i = pass.nextBomb; i < n - rocks; ++i)
                if (CanFall(rocks + i)) {
                    pass.nextBomb = i + 1;
                    DropOne(rocks + i, pass.max, int(passes.size()) - 1);
                }
            pass.nextBomb = n - rocks;
            if (pass.max > 0) {
                ++lastDropID;
                Emit(EventKind::FallGroup, lastDropID, pass.max, 0, int(passes.size()) - 1);
                // The first cell takes 0.15 seconds and each further one 0.1, measured by the
                // longest fall of the group: 3 cells give 0.35 seconds.
                Start(TimerKind::DropGroup, lastDropID, float(pass.max - 1) * 0.1f + kTimeMove);
                CheckObjects();  // the group's start traces the beams again
            }
            // The outermost pass alone decides the answer, because an inner pass is opened only
            // after an outer one has dropped a rock.
            if (passes.size() == 1) dropped = pass.max > 0;
            passes.pop_back();
        }
        return dropped;
    }
    int minDistanceToGround = -1;
    int wormDropCount = 0;
    bool wormDropDie = false;
    bool CheckDrop() {
        if (S.teleporting) return false;
        if (!alive) return false;
        UpdateTeleportUnderHead();
        minDistanceToGround = -1;
        const bool nets = L.anyNet, bars = !L.bars.empty();
        if (nets && NetUnderWorm()) return false;
        const Vec2Int g = L.Gravity();
        const int edgeRow = L.reversed ? 0 : L.sizeY - 1;
        // Held by any one cell (the usual case): seen at a glance.
        for (Vec2Int cell : S.worm) {
            // A cell in the edge row has nothing below it to stand on, so it does not hold the
            // worm. A cell at y 50 or beyond counts as held.
            if (cell.y == edgeRow) continue;
            if (cell.y >= 50) return false;
            const Vec2Int np = cell + g;
            if (!L.InBounds(np) || IsBlock(Get(np)) || (bars && !CheckMove(np, g)) || (nets && Net(cell))) return false;
        }
        bool anyOffEdge = false;
        for (Vec2Int cell : S.worm) {
            if (cell.y == edgeRow) {
                anyOffEdge = true;
                continue;
            }
            int d = 0;
            if (cell.y < 50) {
                Vec2Int p = cell;
                // Counts how far this one cell could go. The worm falls as one piece, so the
                // smallest count over its cells is the distance for all of them.
                while (d < 50 - cell.y) {
                    const Vec2Int np = p + g;
                    if (!L.InBounds(np) || IsBlock(Get(np)) || (bars && !CheckMove(np, g)) || (nets && Net(p))) break;
                    p = np;
                    ++d;
                }
            }
            if (minDistanceToGround < 0 || d < minDistanceToGround) minDistanceToGround = d;
            if (d == 0) return false;  // held: nothing below can change that
        }
        // This happens when the whole worm lies in the edge row: one step takes it out.
        if (minDistanceToGround < 0 && anyOffEdge) minDistanceToGround = 1;
        bool die = false;
        int dieAt = 0;  // how far down the last hazard met lies, for the pictures
        for (Vec2Int cell : S.worm) {
            Vec2Int p = cell;
            // r counts down while p moves on, so with 4 rows to fall a hazard in the third row
            // gives dieAt 2. A hazard met later in the loop replaces an earlier one, both here and
            // in moveType.
            for (int r = minDistanceToGround; r >= 1; --r) {
                p = p + g;
                if (!L.InBounds(p)) continue;
                const Code c = Get(p);
                int type = 0;
                if (IsSpike(c)) type = 4;
                else if (c == Z::VAL_TOXIC) type = 5;
                else if (c == Z::VAL_LASERBLOCK) type = 6;
                if (type) {
                    S.moveType = type;
                    die = true;
                    dieAt = r;
                }
            }
        }
        if (minDistanceToGround <= 0) return false;
        bool edge = false;
        for (Vec2Int cell : S.worm)
            if (L.reversed ? cell.y - minDistanceToGround <= 0 : minDistanceToGround + cell.y >= L.sizeY - 1) edge = true;
        // Timed by the distance to the ground or edge, not by the extra rows added next: 4 cells
        // take 0.4 seconds.
        const float time = float(minDistanceToGround) * 0.05f + 0.2f;
        // A fall that reaches the open edge goes on for ten more rows. In a level ten rows high,
        // with the lowest cell in row 6 and nothing in the way, the distance is 3 and the worm
        // drops 13.
        wormDropCount = edge ? minDistanceToGround + 10 : minDistanceToGround;
        // The worm's pictures decide death at the open edge by their own test.
        bool edgeDie = false;
        for (Vec2Int cell : S.worm)
            if (L.reversed ? cell.y - wormDropCount < 1 : cell.y + wormDropCount >= L.sizeY - 1) edgeDie = true;
        wormDropDie = edgeDie || die;
        // The last number packs four things: bit 0 a hazard on the way, bit 1 death at the edge,
        // bits 2 and 3 the kind of hazard, and dieAt from bit 4 up. A spike (type 4) with dieAt 2
        // and no edge gives 1 + 4 + 32 = 37.
        Emit(EventKind::WormFell, wormDropCount, minDistanceToGround,
             int(die) | int(edgeDie) << 1 | (die ? S.moveType - 3 : 0) << 2 | dieAt << 4);
        Start(TimerKind::WormFall, 0, time, /*fallPattern=*/true);
        return true;
    }
    Death DeathOfMoveType() const {
        switch (S.moveType) {
            case 4: return Death::Spike;
            case 5: return Death::Toxic;
            case 6: return Death::Laser;
            default: return Death::Drop;
        }
    }
    void DropCompleted() {
        const Vec2Int g = L.Gravity();
        // The new cells are worked out apart from the worm, so a death at the edge or on a spike
        // or toxic cell leaves list and grid as they were before the fall.
        X.parts.clear();
        for (Vec2Int c : S.worm) X.parts.push_back(c + g * wormDropCount);
        for (Vec2Int c : X.parts)
            if (L.reversed ? c.y <= 0 : c.y >= L.sizeY - 1) {
                Emit(EventKind::WormLanded, 0);
                Kill(DeathOfMoveType());
                return;
            }
        for (Vec2Int c : X.parts) {
            const Code code = Get(c);
            if (IsSpike(code) || code == Z::VAL_TOXIC) {
                Emit(EventKind::WormLanded, 0);
                Kill(DeathOfMoveType());
                return;
            }
        }
        Emit(EventKind::WormLanded, 1);
        // All old cells are freed before any new one is written. A worm standing upright that
        // falls by one lands partly on its own cells, and clearing as it goes would wipe out codes
        // just written.
        for (Vec2Int c : S.worm) Set(c, Z::VAL_FREE);
        for (size_t k = 0; k < S.worm.size(); ++k) {
            S.worm[k] = X.parts[k];
            Set(X.parts[k], k == 0 ? Z::VAL_SNAKEHEAD : Z::VAL_SNAKE);
        }
        UpdateTeleportUnderHead();
        CheckButtonOpenDoor();
        CheckDropObjects();
        // Reached by a worm that passed a hazard on its way but did not end on a spike or toxic
        // cell. It dies after the landing has been shown and the buttons and objects have answered
        // it.
        if (wormDropDie) Kill(DeathOfMoveType());
    }

    // ---- timed parts
    uint32_t seq = 0;
    int frame = 0;
    bool inEndOfFrame = false;
    // sameTask hands on the number of the timer that led here, so a part that continues keeps its
    // place among others due in the same frame. Without it the next number is taken.
    void Push(TimerKind kind, int arg, int at, bool endOfFrame, uint32_t sameTask = UINT32_MAX) {
        X.timers.push_back({at, uint8_t(endOfFrame), sameTask != UINT32_MAX ? sameTask : seq++, kind, arg, true});
    }
    // A part that waits for the next frame `frames` times (the first wait
    // counted where it starts).
    void Start(TimerKind kind, int arg, float seconds, bool fallPattern = false) {
        int n = FramesFor(seconds);
        // A worm's fall is due one frame sooner than other parts: a count of 10 started in frame
        // 12 ends in frame 21. With a count of 1 or less there is nothing to wait for, and it is
        // completed on the spot.
        if (fallPattern) {
            // The worm's fall ends in the frame of its last step.
            if (n <= 1) {
                DropCompleted();
                return;
            }
            Push(kind, arg, frame + n - 1, false);
            return;
        }
        Push(kind, arg, frame + n, false);
    }
    // Doors and slide bars: steps at the end of frames; a new change stops the old.
    void Restart(TimerKind kind, int arg, float seconds) {
        for (Timer& t : X.timers)
            if (t.live && t.kind == kind && t.arg == arg) t.live = false;
        const int n = FramesFor(seconds);
        // A part started in a frame's main pass can take its first step at the end of that same
        // frame. With a count of 10, one started in the main pass of frame 20 is due in frame 29,
        // and one started at the end of frame 20 in frame 30.
        int at;
        if (inEndOfFrame) at = frame + n;
        else if (frame == 0) at = n;  // started between frames, by the move itself
        else at = frame + n - 1;
        Push(kind, arg, at, true);
    }
    void Run(const Timer& t) {
        switch (t.kind) {
            case TimerKind::MoveShown:
                // What the head has entered takes effect here, after the move has been shown:
                // hazards kill and the goal wins. In the other cases the worm lives on, and falls
                // are looked at one frame later.
                if (S.moveType == 5 || S.moveType == 6) {
                    Kill(S.moveType == 5 ? Death::Toxic : Death::Laser);
                    return;
                }
                if (S.moveType == 4) {
                    Kill(Death::Spike);
                    return;
                }
                if (S.moveType == 10) {
                    if (S.outcome == Outcome::Playing) {
                        S.outcome = Outcome::Won;
                        Emit(EventKind::Won);
                    }
                    return;
                }
                Push(TimerKind::MoveSettle, 0, frame + 1, false, t.seq);
                return;
            case TimerKind::MoveSettle:
                // A group that starts to fall traces the beams itself, so they need tracing here
                // only if nothing fell.
                if (!CheckDropObjects()) CheckObjects();
                // Tested after the objects have dropped, since a rock that held the worm up may be
                // gone by now. If the worm falls, its own timer takes over and this part ends.
                if (CheckDrop()) return;
                Push(TimerKind::MoveDone, 0, frame + 1, false, t.seq);
                return;
            case TimerKind::MoveDone:
                return;
            case TimerKind::DropGroup:
                // Groups can overlap in time. The marks are lifted when the group started last is
                // over, and the numbers then begin at 1 again.
                if (t.arg == lastDropID) {
                    std::fill(X.inDropList.begin(), X.inDropList.end(), 0);
                    lastDropID = 0;
                }
                CheckButtonOpenDoor();
                return;
            case TimerKind::WormFall:
                DropCompleted();
                return;
            case TimerKind::Door:
                CheckObjects();
                return;
            case TimerKind::Bar:
                MoveSlideBarCompleted();
                return;
        }
    }
    // Runs the timed parts in order. The game looks at the level's end between
    // frames, so what else finishes in the frame that ends it still acts.
    void Settle() {
        int endFrame = -1;
        for (;;) {
            // A beam or blast can end the level during the move itself, before any timer has run.
            // endFrame is then 0, and parts due in later frames are not run.
            if (Ended() && endFrame < 0) endFrame = frame;
            int best = -1;
            for (int i = 0; i < int(X.timers.size()); ++i) {
                const Timer& t = X.timers[size_t(i)];
                if (!t.live) continue;
                if (best < 0) {
                    best = i;
                    continue;
                }
                const Timer& b = X.timers[size_t(best)];
                if (t.frame != b.frame ? t.frame < b.frame
                                       : t.endOfFrame != b.endOfFrame ? t.endOfFrame < b.endOfFrame : t.seq < b.seq)
                    best = i;
            }
            if (best < 0) break;
            if (endFrame >= 0 && X.timers[size_t(best)].frame > endFrame) break;
            // Copied, because Run can add timers and so move the vector's contents while it is
            // still reading this one.
            const Timer t = X.timers[size_t(best)];
            X.timers[size_t(best)].live = false;
            frame = t.frame;
            inEndOfFrame = t.endOfFrame;
            Run(t);
            // Forget spent timers now and then.
            if (X.timers.size() > 32)
                X.timers.erase(std::remove_if(X.timers.begin(), X.timers.end(), [](const Timer& x) { return !x.live; }),
                               X.timers.end());
        }
        X.timers.clear();
    }

    // ---- the move
    bool IsJumpIdle() const {
        // True for a worm standing in one column with its head on the side away from gravity, and
        // touching no net. Move then answers up or down with a jump and changes nothing in the
        // state.
        if (S.worm.size() < 2) return false;
        if (L.anyNet && NetUnderWorm()) return false;
        for (size_t i = 1; i < S.worm.size(); ++i)
            if (S.worm[i].x != S.worm[i - 1].x) return false;
        const Vec2Int head = S.worm[0], second = S.worm[1];
        return L.reversed ? head.y >= second.y : second.y >= head.y;
    }
    static Vec2Int GetPlus(Vec2Int in, int d) {
        // The numbers are 0 for right, 1 for left, 3 for down, and up for the rest. kRockIndex in
        // Move is written in them, and AddVipSegment tries the cells around the tail in this
        // order.
        switch (d) {
            case 0: return in + Right;
            case 1: return in + Left;
            case 3: return in + Down;
            default: return in + Up;
        }
    }
    void AddVipSegment() {
        // Without a tail cell from an earlier move, the second segment is not added.
        if (S.prevTail < 0) return;
        // The cell must be free in the grid and must not have belonged to the worm before this
        // move. The eaten apple's cell still carries the apple's code at this point, so the
        // segment cannot land where the head is going.
        auto usable = [&](Vec2Int p) { return !Contains(X.wormBefore, p) && Get(p) == Z::VAL_FREE; };
        const Vec2Int p = L.PosOf(S.prevTail);
        if (usable(p)) {
            S.worm.push_back(p);
            return;
        }
        const Vec2Int tail = X.wormBefore.back();
        // If no cell around the old tail is usable either, the worm grows by one segment and not
        // by two.
        for (int d = 0; d < 4; ++d) {
            const Vec2Int q = GetPlus(tail, d);
            if (usable(q)) {
                S.worm.push_back(q);
                return;
            }
        }
    }
    void MoveWormAndUpdateMap(Vec2Int target, int tailBefore) {
        S.moveType = 0;
        // Read before the head overwrites it. The number chosen from it stays in the state for
        // MoveShown, where 4, 5 and 6 become deaths and 10 a win.
        const Code code = Get(target);
        if (code == Z::VAL_APPLE) S.moveType = 1;
        else if (code == Z::VAL_APPLEVIP) S.moveType = 2;
        else if (code == Z::VAL_BOMB_REMOTE) S.moveType = 3;
        else if (IsSpike(code)) S.moveType = 4;
        else if (code == Z::VAL_TOXIC) S.moveType = 5;
        else if (code == Z::VAL_LASERBLOCK) S.moveType = 6;
        else if (code == Z::VAL_DESTINATION) S.moveType = 10;

        const Vec2Int headBefore = S.worm[0];
        const size_t n = S.worm.size();
        const Vec2Int tailCell = S.worm[n - 1];
        if (S.moveType == 1) {
            // Adds a copy of the tail. The shift further down moves the first n cells only, so the
            // copy keeps the tail's old place and the worm is one cell longer.
            S.worm.push_back(tailCell);
        } else if (S.moveType == 2) {
            X.wormBefore.assign(S.worm.begin(), S.worm.end());
            S.worm.push_back(tailCell);
            AddVipSegment();
        } else if (S.moveType == 3) {
            Set(tailCell, Z::VAL_FREE);
            Emit(EventKind::Ate, L.Index(target), int(code));
            // The blasts run before the worm's list moves on, so they meet the worm where it stood
            // before this step.
            CheckAppleEaten(target);
        } else {
            Set(tailCell, Z::VAL_FREE);
        }
        if (S.moveType == 1 || S.moveType == 2) Emit(EventKind::Ate, L.Index(target), int(code));
        Set(target, Z::VAL_SNAKEHEAD);
        // Goes from the tail to the head, so each cell takes over the place of the one before it
        // while that place is still unchanged.
        for (size_t i = n - 1; i >= 1; --i) {
            S.worm[i] = S.worm[i - 1];
            Set(S.worm[i], Z::VAL_SNAKE);
        }
        S.worm[0] = target;
        for (size_t i = n; i < S.worm.size(); ++i) Set(S.worm[i], Z::VAL_SNAKE);
        // Set this late because AddVipSegment above still needs the tail cell from the move
        // before.
        S.prevTail = tailBefore;
        Emit(EventKind::Moved, L.Index(headBefore), L.Index(target), S.moveType);
        if (S.worm.size() != n) Emit(EventKind::Grew, int(S.worm.size()));
        // Buttons come before beams, since a door that opens or closes here changes where a beam
        // ends.
        CheckButtonOpenDoor();
        CheckTeleporting();
        CheckObjects();
        Push(TimerKind::MoveShown, 0, FramesFor(kTimeMove), false);
    }
};

bool Stepper::Move(rules::Move move) {
    static constexpr Vec2Int kStep[5] = {{0, 0}, Up, Down, Left, Right};
    // Written in the numbers of GetPlus, by move: up is 2, down 3, left 1 and right 0.
    static constexpr int kRockIndex[5] = {0, 2, 3, 1, 0};
    const Vec2Int step = kStep[std::clamp(int(move), 1, 4)];
    const bool canJump = move == rules::Move::Up || move == rules::Move::Down;
    if (Ended() || S.worm.size() < 2) {
        Emit(EventKind::Refused, -1);
        return false;
    }
    Vec2Int target = S.worm[0] + step;
    const int refusedCell = L.InBounds(target) ? L.Index(target) : -1;
    int entry = -1, exit = -1;
    // Every use of this comes before the first change, so a refused move leaves the state as it
    // was.
    auto refuse = [&](RefusedBy why = RefusedBy::Blocked) {
        Emit(EventKind::Refused, refusedCell, int(why), entry >= 0);
        return false;
    };
    Vec2Int lastMoveDirection = step;
    if (IsBlocked(Get(target))) {
        const int t = S.currentTeleport;
        // A blocked cell ahead can be passed in one case: the head stands on a teleport and steps
        // towards that teleport's own wall.
        if (!(S.atTeleport && t >= 0 && L.teleports[size_t(t)].pos == S.worm[0] && L.teleports[size_t(t)].dir == step))
            return refuse();
        const int o = L.teleports[size_t(t)].other;
        if (o < 0 || IsBlocked(Get(L.teleports[size_t(o)].pos))) return refuse();
        target = L.teleports[size_t(o)].pos;
        // The worm comes out moving away from the partner's wall: if that wall is on the left, it
        // enters the cell moving right.
        lastMoveDirection = Vec2Int{0, 0} - L.teleports[size_t(o)].dir;
        entry = t;
        exit = o;
    } else if (!CheckMove(target, step)) {
        return refuse();
    }
    if (canJump && IsJumpIdle()) {
        Emit(EventKind::Jumped, entry >= 0);
        return true;
    }
    const int tailBefore = L.Index(S.worm.back());
    const Code c = Get(target);
    if (IsRock(c) || c == Z::VAL_BOMB) {
        const bool isRock = IsRock(c);
        // This follows the direction that was pressed, while lastMoveDirection is the way the worm
        // enters the target. After a teleport the two can differ.
        const Vec2Int rockStep = GetPlus({0, 0}, kRockIndex[int(move)]);
        const Vec2Int beyond = target + rockStep;
        if (L.InBounds(beyond) && CheckMove(beyond, rockStep) && !IsRockBlocked(Get(beyond))) {
            MoveObject(ObjectAt(target, isRock, !isRock), target, beyond, isRock);
        } else {
            int carrier = -1;
            // A rock or bomb that cannot be pushed on may still go through a teleport. It has to
            // stand on one whose wall lies in the direction the worm is entering.
            for (size_t i = 0; i < L.teleports.size() && carrier < 0; ++i)
                if (L.teleports[i].pos == target && L.teleports[i].dir == lastMoveDirection) carrier = int(i);
            if (carrier < 0 || !CanRockTeleport(carrier)) return refuse(RefusedBy::Object);
            // CanRockTeleport has already made sure that there is a partner, so this index is
            // valid.
            const Vec2Int out = L.teleports[size_t(L.teleports[size_t(carrier)].other)].pos;
            const int rock = ObjectAt(target, true, false);
            if (rock >= 0) MoveObject(rock, target, out, true);
            const int bomb = ObjectAt(target, false, true);
            if (bomb >= 0) MoveObject(bomb, target, out, false);
        }
    }
    if (entry >= 0) Emit(EventKind::Teleported, entry, exit);
    if (entry >= 0) S.teleporting = true;
    MoveWormAndUpdateMap(target, tailBefore);
    Settle();
    return true;
}

// Changes the state in place. True means that the move was played, a jump on the spot included;
// false means that it was refused and the state is as before.
bool Step(const RuleLevel& level, RuleState& state, Move move, Events* events) {
    if (events) events->clear();
    Scratch& X = scratch;
    const size_t n = state.rocks.size() + state.bombs.size();
    // CanFall and DropOne index these marks by object id with no test of their own, so both must
    // have one entry for each rock and bomb.
    X.inDropList.assign(n, 0);
    X.falling.assign(n, 0);
    X.timers.clear();
    Stepper s(level, state, events);
    return s.Move(move);
}

RuleState Stepped(const RuleLevel& level, const RuleState& state, Move move, Events* events) {
    RuleState next = state;
    Step(level, next, move, events);
    return next;
}

// ---------------------------------------------------------------- set-up

bool IsBlockCode(Code c) { return IsBlock(c); }
bool IsRockCode(Code c) { return IsRock(c); }
bool IsBlockedCode(Code c) { return IsBlocked(c); }
bool IsRockBlockedCode(Code c) { return IsRockBlocked(c); }

// Buttons and doors belong together by their place in the two lists. A button beyond the last door
// gets -1 and works none.
int DoorOfButton(const MapData& data, size_t button) {
    return button < data.listOpenDoorPos.size() ? int(button) : -1;
}

// Lists the ids of the objects that nothing holds at the moment, rocks before bombs, and moves
// none of them. With the marks cleared, the answer depends on the position alone. A Stepper wants
// a state it may change, hence the copy.
std::vector<int> Loose(const RuleLevel& level, const RuleState& state) {
    Scratch& X = scratch;
    const size_t n = state.rocks.size() + state.bombs.size();
    X.inDropList.assign(n, 0);
    X.falling.assign(n, 0);
    RuleState copy = state;
    Stepper s(level, copy, nullptr);
    std::vector<int> out;
    for (int id = 0; id < int(n); ++id)
        if (s.CanFall(id)) out.push_back(id);
    return out;
}

// Returns false for a map with no cells, for data that does not fit its size, and for one without
// a head. An opening that already kills the worm still returns true, with the outcome set to Lost.
bool SetUp(const MapData& data, RuleLevel& L, RuleState& S) {
    L = RuleLevel{};
    S = RuleState{};
    L.sizeX = data.SizeX;
    L.sizeY = data.SizeY;
    L.reversed = data.IsGravityReversed;
    const size_t cells = size_t(std::max(0, L.sizeX * L.sizeY));
    if (cells == 0 || data.Data.size() != cells) return false;
    S.grid = data.Data;
    L.net.assign(cells, 0);
    L.remoteAt.assign(cells, -1);

    // The worm: the first head in reading order, then its body cell by cell.
    auto trace = [&] {
        // When a cell touches more than one body cell not yet taken, this order decides where the
        // body goes on: up, down, right, then left.
        static constexpr Vec2Int kSteps[4] = {Up, Down, Right, Left};
        for (bool found = true; found && !S.worm.empty();) {
            found = false;
            const Vec2Int p = S.worm.back();
            for (int i = 0; i < 4 && !found; ++i) {
                const Vec2Int q = p + kSteps[i];
                if (!L.InBounds(q) || Contains(S.worm, q) || S.Get(L, q) != Z::VAL_SNAKE) continue;
                S.worm.push_back(q);
                found = true;
            }
        }
    };
    for (int y = 0; y < L.sizeY && S.worm.empty(); ++y)
        for (int x = 0; x < L.sizeX; ++x)
            if (S.Get(L, {x, y}) == Z::VAL_SNAKEHEAD) {
                S.worm.push_back({x, y});
                break;
            }
    if (S.worm.empty()) return false;
    trace();

    RuleState& st = S;
    // It refers to the level and state still being filled, so its tests see exactly what the pass
    // has built up to that point.
    Stepper s(L, st, nullptr);
    scratch.timers.clear();
    // The scene builder's pass over the grid, column by column.
    std::vector<int> remotesInUse;
    // With fewer than three listed positions, the teleports are read from the codes in the grid
    // instead.
    const bool listForm = data.listTeleportPos.size() >= 3;
    struct Pending {
        int index;
        int type;
    };
    std::vector<int> teleType;
    // Each bar needs one direction and two positions. Taking the smaller count keeps a list that
    // is cut short from being read past its end.
    const size_t barCount = std::min(data.listSlideBarDirectionHorzontal.size(), data.listSlideBarPos.size() / 2);
    // The order of this pass fixes the numbers of rocks, bombs, beams and bar buttons, so changing
    // it changes their ids. Codes come from the map's own data, because the state's grid already
    // has beams drawn into it.
    for (int x = 0; x < L.sizeX; ++x)
        for (int y = 0; y < L.sizeY; ++y) {
            const Vec2Int pos{x, y};
            const Code code = data.Get(pos);
            if (IsRock(code)) {
                S.rocks.push_back(L.Index(pos));
            } else if (Z::Matches(Z::VALS_LASER, code)) {
                const int d = Z::DirectionIndex(Z::VALS_LASER, code);
                static constexpr Vec2Int dirs[4] = {Up, Down, Left, Right};
                L.lasers.push_back({pos, d >= 0 ? dirs[d] : Vec2Int{0, 0}});
                S.laserCount.push_back(0);
                // Traced as it is placed: only what is already built stops it.
                const size_t i = L.lasers.size() - 1;
                const RuleLevel::Laser& l = L.lasers[i];
                int k = 0;
                if (l.dir != Vec2Int{0, 0})
                    for (;; ++k) {
                        const Vec2Int cell = l.pos + l.dir * k;
                        if (!L.InBounds(cell) || IsBlock(s.Get(cell)) || !s.CheckMove(cell, l.dir)) break;
                        s.SetLaser(cell);
                    }
                S.laserCount[i] = k;
            } else if (!listForm && (Z::Matches(Z::VALS_TELEPORT, code) || Z::Matches(Z::VALS_TELEPORT1, code))) {
                int d = Z::DirectionIndex(Z::VALS_TELEPORT, code);
                const int type = d >= 0 ? 1 : 2;
                if (d < 0) d = Z::DirectionIndex(Z::VALS_TELEPORT1, code);
                static constexpr Vec2Int dirs[4] = {Up, Down, Left, Right};
                L.teleports.push_back({pos, d >= 0 ? dirs[d] : Vec2Int{0, 0}, -1});
                teleType.push_back(type);
                L.teleportCells.push_back(pos);
                // An unpaired teleport is joined to the next later one of the same type that is
                // still alone. An odd one out keeps -1 as its partner, and nothing passes through
                // it.
                for (size_t i = 0; i < L.teleports.size(); ++i) {
                    if (L.teleports[i].other >= 0) continue;
                    for (size_t j = i + 1; j < L.teleports.size(); ++j)
                        if (L.teleports[j].other < 0 && teleType[j] == teleType[i]) {
                            L.teleports[i].other = int(j);
                            L.teleports[j].other = int(i);
                            break;
                        }
                }
            } else if (Z::Matches(Z::VALS_BUTTON2, code)) {
                L.barButtons.push_back(pos);
                S.barButtons.push_back(2);
                for (size_t k = 0; k < barCount; ++k) {
                    const Vec2Int a = data.listSlideBarPos[2 * k], b = data.listSlideBarPos[2 * k + 1];
                    // The bars are made when the first bar button is met, so a level without such
                    // a button has none, and beams traced earlier in the pass did not see them.
                    if (L.bars.size() <= k) {
                        L.bars.push_back({a, b, bool(data.listSlideBarDirectionHorzontal[k]), a.x != b.x});
                        S.bars.push_back(2);
                    } else {
                        S.bars[k] = 2;
                    }
                }
            } else if (code == Z::VAL_SPIDER_NET) {
                L.net[size_t(L.Index(pos))] = 1;
                L.anyNet = true;
            } else if (code == Z::VAL_BOMB) {
                S.bombs.push_back(L.Index(pos));
                if (!remotesInUse.empty()) {
                    auto& list = L.remoteBombs[size_t(remotesInUse.front())];
                    for (size_t b = 0; b < S.bombs.size(); ++b)
                        if (std::find(list.begin(), list.end(), int(b)) == list.end()) list.push_back(int(b));
                }
            } else if (code == Z::VAL_BOMB_REMOTE) {
                const int r = int(L.remoteBombs.size());
                L.remoteBombs.emplace_back();
                L.remoteAt[size_t(L.Index(pos))] = r;
                remotesInUse.push_back(r);
                // A new remote gives all remotes every bomb found so far, while a later bomb goes
                // to the first remote alone. In the order bomb 0, remote, bomb 1, remote, bomb 2,
                // the first remote gets bombs 0, 1 and 2, and the second gets 0 and 1.
                for (int rr : remotesInUse) {
                    auto& list = L.remoteBombs[size_t(rr)];
                    for (size_t b = 0; b < S.bombs.size(); ++b)
                        if (std::find(list.begin(), list.end(), int(b)) == list.end()) list.push_back(int(b));
                }
            } else if (code == Z::VAL_APPLEVIP) {
                L.hasVip = true;
            }
        }
    if (listForm) {
        // Whole pairs only: a last position or direction without its other half is left out.
        const size_t pairs = std::min(data.listTeleportPos.size(), data.TeleportDirection.size()) / 2;
        static constexpr Vec2Int dirs[4] = {Up, Down, Left, Right};
        for (size_t p = 0; p < pairs; ++p)
            for (size_t k = 0; k < 2; ++k) {
                const Code code = data.TeleportDirection[2 * p + k];
                int d = Z::DirectionIndex(Z::VALS_TELEPORT, code);
                if (d < 0) d = Z::DirectionIndex(Z::VALS_TELEPORT1, code);
                // Partners stand next to each other in the list, so entries 4 and 5 point to each
                // other.
                L.teleports.push_back({data.listTeleportPos[2 * p + k], d >= 0 ? dirs[d] : Vec2Int{0, 0},
                                       int(2 * p + (1 - k))});
                L.teleportCells.push_back(data.listTeleportPos[2 * p + k]);
            }
    }
    // Doors, then their buttons.
    for (size_t i = 0; i < data.listOpenDoorPos.size(); ++i) {
        const Vec2Int pos = data.listOpenDoorPos[i];
        const bool isClose = i < data.listOpenDoorStateClose.size() && data.listOpenDoorStateClose[i];
        RuleLevel::Door door;
        door.startsOpen = !isClose;
        const int d = Z::DirectionIndex(Z::VALS_DOOR1, data.Get(pos));
        static constexpr Vec2Int dirs[4] = {Up, Down, Left, Right};
        // The bar begins on the door's own cell and takes up to five cells, ending before the
        // first blocking one. A closed door set up earlier has its blocks in the grid already and
        // so cuts a later bar short.
        if (d >= 0)
            for (int k = 0; k < 5; ++k) {
                const Vec2Int cell = pos + dirs[d] * k;
                if (!L.InBounds(cell) || IsBlock(s.Get(cell))) break;
                door.cells.push_back(cell);
            }
        int blocks = 0;
        // A closed door begins blocked as far as the worm allows. DoorCooled later compares its
        // own count with this one to tell whether anything changed.
        if (isClose)
            for (Vec2Int c : door.cells) {
                const Code code = s.Get(c);
                if (code == Z::VAL_SNAKE || code == Z::VAL_SNAKEHEAD) break;
                s.Set(c, Z::VAL_BLOCK_DOOR);
                ++blocks;
            }
        L.doors.push_back(std::move(door));
        S.doorBlocks.push_back(blocks);
    }
    for (size_t i = 0; i < data.listButtonOpenDoorPos.size(); ++i) {
        L.doorButtons.push_back({data.listButtonOpenDoorPos[i], DoorOfButton(data, i)});
        S.doorButtons.push_back(1);
    }
    // Doors and slide bars placed after a beam change it: trace once more.
    s.CheckObjects();
    // The worm is traced again through the level's teleports.
    if (!L.teleports.empty()) {
        S.worm.resize(1);
        trace();
        for (const RuleLevel::Teleport& t : L.teleports) {
            const Code c = S.Get(L, t.pos);
            // A teleport cell that shows the worm but was not reached from the head is where the
            // body goes on at the other side. One such jump is followed, and the search then ends.
            if (!Contains(S.worm, t.pos) && (c == Z::VAL_SNAKE || c == Z::VAL_SNAKEHEAD)) {
                S.worm.push_back(t.pos);
                trace();
                break;
            }
        }
        for (size_t i = 0; i < L.teleportCells.size(); ++i)
            if (L.teleportCells[i] == S.worm[0]) {
                S.atTeleport = true;
                S.currentTeleport = int(i);
            }
    }
    for (size_t i = 0; i < L.teleports.size(); ++i)
        if (L.teleports[i].pos == S.worm[0]) {
            S.atTeleport = true;
            S.currentTeleport = int(i);
            break;
        }
    if (!s.alive || S.outcome != Outcome::Playing) {
        S.outcome = Outcome::Lost;
    }
    // The opening's grid with the cells of worm, rocks and bombs made free. Encode writes what
    // differs from it, and Decode starts from it, so a key is readable only with the same level.
    L.openingEmptied = S.grid;
    auto held = [&](int c) {
        if (c >= 0) L.openingEmptied[size_t(c)] = Z::VAL_FREE;
    };
    for (Vec2Int p : S.worm) held(L.Index(p));
    for (int c : S.rocks) held(c);
    for (int c : S.bombs) held(c);
    return true;
}

}  // namespace rules

// ---------------------------------------------------------------- encoding

namespace rules {

namespace {

struct Reader {
    std::string_view s;
    size_t i = 0;
    // A read past the end gives 0 and sets this, so Decode can read a run of fields and test once
    // afterwards.
    bool bad = false;
    uint32_t Var() {
        uint32_t v = 0;
        for (int shift = 0;; shift += 7) {
            // A number takes at most five bytes, with shifts from 0 to 28. A sixth byte or a
            // missing one marks the key as bad.
            if (i >= s.size() || shift > 28) {
                bad = true;
                return 0;
            }
            const uint8_t b = uint8_t(s[i++]);
            v |= uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        return v;
    }
    uint8_t Byte() {
        if (i >= s.size()) {
            bad = true;
            return 0;
        }
        return uint8_t(s[i++]);
    }
    bool Done() const { return i >= s.size(); }
};

// The step's place in kDirs, or -1 for anything but one cell straight. Encode stores this place in
// two bits and Decode looks it up in kDirs, so the two orders must stay the same.
int StepIndex(Vec2Int d) {
    if (d == Up) return 0;
    if (d == Down) return 1;
    if (d == Left) return 2;
    if (d == Right) return 3;
    return -1;
}
constexpr Vec2Int kDirs[4] = {Up, Down, Left, Right};

bool IsWormCode(Code c) { return c == Z::VAL_SNAKE || c == Z::VAL_SNAKEHEAD; }

}  // namespace

// Worm, rock and bomb cells are told by their own lists; the grid's other
// cells by their changes against the opening.
namespace {
// Codes only the worm, rock and bomb lists write.
inline bool IsListed(Code c) {
    return IsWormCode(c) || IsRock(c) || c == Z::VAL_BOMB;
}
// 0 for a plain rock, 1 for one on a spike, 2 for one on toxic; RockCode turns it back. The rock
// list has to carry this, because rock cells are left out of the grid's differences.
uint32_t RockKind(Code c) { return c == Z::VAL_ROCKNSPIKE ? 1u : c == Z::VAL_ROCKNTOXIC ? 2u : 0u; }
Code RockCode(uint32_t kind) { return kind == 1 ? Z::VAL_ROCKNSPIKE : kind == 2 ? Z::VAL_ROCKNTOXIC : Z::VAL_ROCK; }
}  // namespace

namespace {
// Bytes written straight into a buffer big enough for any key of the state
// (a string's push_back checks its room byte by byte).
struct Writer {
    uint8_t* p;
    [[gnu::always_inline]] void Byte(uint32_t v) { *p++ = uint8_t(v); }
    // Seven bits to a byte, the lowest first, with the top bit set while more follow: 300 becomes
    // the bytes 172 and 2. Reader::Var reads this form.
    [[gnu::always_inline]] void Var(uint32_t v) {
        while (v >= 0x80) {
            *p++ = uint8_t(v) | 0x80;
            v >>= 7;
        }
        *p++ = uint8_t(v);
    }
};
uint8_t* KeyBuffer(size_t bytes) {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local size_t size = 0;
    // Growing throws the old contents away. The pointer holds until a larger request on the same
    // thread, so a key has to be copied out before then.
    if (bytes > size) {
        size = std::max(bytes, size * 2);
        buffer = std::make_unique<uint8_t[]>(size);
    }
    return buffer.get();
}
// One bit (the top of its lane) for each of the four codes in `x ^ y` that differ.
[[gnu::always_inline]] inline uint64_t DifferingLanes(uint64_t d) {
    // Adding 0x7fff to a lane's lower 15 bits carries into its top bit exactly when they are not
    // all zero: 3 gives 0x8002, while 0 stays at 0x7fff. The sum cannot spill into the next lane,
    // and the or with d catches a difference in the top bit itself.
    constexpr uint64_t low = 0x7fff7fff7fff7fffull, high = 0x8000800080008000ull;
    return (((d & low) + low) | d) & high;
}
}  // namespace

// The parts go out in a fixed order with nothing to name them, so a change here needs the same
// change in Decode. The cause of death and moveType are not kept.
void Encode(const RuleLevel& L, const RuleState& start, const RuleState& S, std::string& out) {
    (void)start;
    const size_t cells = std::min(S.grid.size(), L.openingEmptied.size());
    // Writer does not test for room, so this must cover the longest key: up to 5 bytes for a
    // number, and up to 8 for a changed cell, 5 for the gap and 3 for its 16-bit code.
    const size_t bound = 32 + 5 * (S.worm.size() + S.rocks.size() + S.bombs.size() + S.laserCount.size() +
                                   S.doorBlocks.size()) +
                         S.doorButtons.size() + S.bars.size() + S.barButtons.size() + 8 * cells;
    uint8_t* const begin = KeyBuffer(bound);
    Writer w{begin};
    // Not the same as S.teleporting. A segment placed by AddVipSegment need not touch the tail in
    // a straight line either, and any such gap means that whole cells must be written instead of
    // steps.
    bool spans = false;
    for (size_t i = 1; i < S.worm.size(); ++i)
        if (StepIndex(S.worm[i] - S.worm[i - 1]) < 0) spans = true;
    w.Byte(uint32_t((S.teleporting ? 1 : 0) | (S.atTeleport ? 2 : 0) | (spans ? 4 : 0) | (int(S.outcome) << 3)));
    if (!L.teleports.empty()) w.Var(uint32_t(S.currentTeleport + 1));
    if (L.hasVip) {
        // prevTail matters only for a VIP apple still to be eaten. Once none is left a 0 is
        // written, so states that differ in nothing else get the same key.
        const bool vipLeft = std::find(S.grid.begin(), S.grid.end(), Z::VAL_APPLEVIP) != S.grid.end();
        w.Var(vipLeft ? uint32_t(S.prevTail + 1) : 0u);
    }
    w.Var(uint32_t(S.worm.size()));
    if (!S.worm.empty()) w.Var(uint32_t(L.Index(S.worm[0])));
    if (spans) {
        for (size_t i = 1; i < S.worm.size(); ++i) w.Var(uint32_t(L.Index(S.worm[i])));
    } else {
        // Four steps to a byte, the first in the lowest bits. A worm of 6 cells has 5 steps and
        // takes two bytes.
        uint32_t acc = 0;
        int n = 0;
        for (size_t i = 1; i < S.worm.size(); ++i) {
            acc |= uint32_t(StepIndex(S.worm[i] - S.worm[i - 1])) << n;
            n += 2;
            if (n == 8) {
                w.Byte(acc);
                acc = 0;
                n = 0;
            }
        }
        if (n) w.Byte(acc);
    }
    // Cell and kind go into one number, with 0 kept for a rock that has left. A rock on toxic in
    // cell 7 is written as 7 * 3 + 2 + 1 = 24.
    for (int c : S.rocks) w.Var(c < 0 ? 0u : uint32_t(c) * 3 + RockKind(S.grid[size_t(c)]) + 1);
    for (int c : S.bombs) w.Var(uint32_t(c + 1));
    for (int c : S.laserCount) w.Var(uint32_t(c));
    for (int c : S.doorBlocks) w.Var(uint32_t(c));
    for (uint8_t f : S.doorButtons) w.Byte(f);
    {
        uint32_t acc = 0;
        int n = 0;
        // The flags of bars and bar buttons use bits 1 and 2 alone, so two bits are enough for
        // each.
        auto put2 = [&](uint8_t v) {
            acc |= uint32_t(v & 3) << n;
            n += 2;
            if (n == 8) {
                w.Byte(acc);
                acc = 0;
                n = 0;
            }
        };
        for (uint8_t f : S.bars) put2(f);
        for (uint8_t f : S.barButtons) put2(f);
        if (n) w.Byte(acc);
    }
    // Cells the lists hold are left out: the lists put them back.
    uint32_t last = 0;
    const Code* now = S.grid.data();
    const Code* base = L.openingEmptied.data();
    // Has to be called with rising cells, since each entry holds the gap from the one written
    // before: cells 5 and 9 go out as 5 and 4. A listed cell is passed over without moving last.
    auto put = [&](size_t k) {
        const Code c = now[k];
        if (IsListed(c)) return;
        w.Var(uint32_t(k) - last);
        last = uint32_t(k);
        w.Var(uint32_t(c));
    };
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= cells; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        // Cells that differ and that no list holds: one bit (of its two) each.
        __m128i listed = _mm_cmpeq_epi16(x, y);
        for (Code c : {Z::VAL_SNAKE, Z::VAL_SNAKEHEAD, Z::VAL_ROCK, Z::VAL_ROCKNSPIKE, Z::VAL_ROCKNTOXIC, Z::VAL_BOMB})
            listed = _mm_or_si128(listed, _mm_cmpeq_epi16(x, _mm_set1_epi16(short(c))));
        // The mask has two equal bits for each 16-bit cell. 0x5555 keeps the lower one, and half
        // its position is the cell's place in the block: bit 6 stands for the cell at i + 3.
        for (uint32_t m = ~uint32_t(_mm_movemask_epi8(listed)) & 0x5555u; m; m &= m - 1)
            put(i + size_t(std::countr_zero(m) >> 1));
    }
#endif
    // Little-endian order puts the first cell into the lowest lane. The marks sit at bits 15, 31,
    // 47 and 63, and dividing by 16 gives the cells 0 to 3 in rising order, as put needs them.
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= cells; i += 4) {
            uint64_t x, y;
            std::memcpy(&x, now + i, 8);
            std::memcpy(&y, base + i, 8);
            for (uint64_t m = DifferingLanes(x ^ y); m; m &= m - 1) put(i + size_t(std::countr_zero(m) >> 4));
        }
    }
    // Takes the cells left over, or all of them where neither block loop applies. The key comes
    // out the same whichever loop handles a cell.
    for (; i < cells; ++i)
        if (now[i] != base[i]) put(i);
    out.assign(reinterpret_cast<const char*>(begin), size_t(w.p - begin));
}

// start must belong to the same level, as it gives the number of rocks, bombs and other parts that
// the key does not state. When the answer is false, S may be partly filled.
bool Decode(const RuleLevel& L, const RuleState& start, std::string_view key, RuleState& S) {
    Reader r{key};
    const size_t cells = start.grid.size();
    (void)start;
    S.grid.assign(L.openingEmptied.begin(), L.openingEmptied.end());
    const uint8_t flags = r.Byte();
    S.teleporting = flags & 1;
    S.atTeleport = flags & 2;
    const bool spans = flags & 4;
    // Two bits can also hold a 3, which is turned away before the cast.
    if (((flags >> 3) & 3) > 2) return false;
    S.outcome = Outcome((flags >> 3) & 3);
    S.death = Death::None;
    S.moveType = 0;
    S.currentTeleport = -1;
    if (!L.teleports.empty()) S.currentTeleport = int(r.Var()) - 1;
    if (S.currentTeleport >= int(L.teleports.size())) return false;
    S.prevTail = -1;
    if (L.hasVip) S.prevTail = int(r.Var()) - 1;
    if (S.prevTail >= int(cells)) return false;
    const uint32_t n = r.Var();
    // Limiting the length before the loops keeps a damaged key from building an enormous worm. A
    // worm with no cells is turned away too, since the code below needs a head.
    if (n > cells || n < 1) return false;
    S.worm.clear();
    const uint32_t head = r.Var();
    if (head >= cells) return false;
    S.worm.push_back(L.PosOf(int(head)));
    if (spans) {
        for (uint32_t i = 1; i < n; ++i) {
            const uint32_t c = r.Var();
            if (c >= cells) return false;
            S.worm.push_back(L.PosOf(int(c)));
        }
    } else {
        uint32_t acc = 0;
        int bits = 0;
        for (uint32_t i = 1; i < n; ++i) {
            if (bits == 0) {
                acc = r.Byte();
                bits = 8;
            }
            S.worm.push_back(S.worm.back() + kDirs[acc & 3]);
            acc >>= 2;
            bits -= 2;
            // Tested at each step, because the steps alone could lead out of the grid, and these
            // cells are used as grid indices further down.
            if (!L.InBounds(S.worm.back())) return false;
        }
    }
    S.rocks.resize(start.rocks.size());
    S.bombs.resize(start.bombs.size());
    std::vector<uint32_t>& kinds = *[] {
        thread_local std::vector<uint32_t> k;
        return &k;
    }();
    kinds.assign(S.rocks.size(), 0);
    for (size_t i = 0; i < S.rocks.size(); ++i) {
        const uint32_t v = r.Var();
        // Undoes the packing in Encode: 24 gives cell 23 / 3 = 7 and, on the next line, kind 23 %
        // 3 = 2.
        S.rocks[i] = v == 0 ? -1 : int((v - 1) / 3);
        kinds[i] = v == 0 ? 0 : (v - 1) % 3;
        if (S.rocks[i] >= int(cells)) return false;
    }
    for (int& c : S.bombs) {
        c = int(r.Var()) - 1;
        if (c >= int(cells)) return false;
    }
    S.laserCount.resize(start.laserCount.size());
    for (int& c : S.laserCount) c = int(r.Var());
    S.doorBlocks.resize(start.doorBlocks.size());
    for (int& c : S.doorBlocks) c = int(r.Var());
    S.doorButtons.resize(start.doorButtons.size());
    for (uint8_t& f : S.doorButtons) f = r.Byte();
    S.bars.resize(start.bars.size());
    S.barButtons.resize(start.barButtons.size());
    {
        uint32_t acc = 0;
        int bits = 0;
        auto get2 = [&]() {
            if (bits == 0) {
                acc = r.Byte();
                bits = 8;
            }
            const uint8_t v = uint8_t(acc & 3);
            acc >>= 2;
            bits -= 2;
            return v;
        };
        for (uint8_t& f : S.bars) f = get2();
        for (uint8_t& f : S.barButtons) f = get2();
    }
    // Catches a key that ended early anywhere in the part above, where failed reads simply gave
    // zeros.
    if (r.bad) return false;
    // Cells the opening's lists held and the key does not name are empty now.
    uint32_t at = 0;
    bool first = true;
    while (!r.Done()) {
        at += r.Var();
        const uint32_t c = r.Var();
        // Cell 0 can be named by the first entry alone. After that the gaps add up, so coming back
        // to 0 means a damaged key.
        if (r.bad || at >= cells || c > 0xffff || (!first && at == 0)) return false;
        first = false;
        S.grid[at] = Code(c);
    }
    // Rocks, bombs and worm go in after the differences, so the lists have the last word on the
    // cells they hold.
    for (size_t i = 0; i < S.rocks.size(); ++i)
        if (S.rocks[i] >= 0) S.grid[size_t(S.rocks[i])] = RockCode(kinds[i]);
    for (int c : S.bombs)
        if (c >= 0) S.grid[size_t(c)] = Z::VAL_BOMB;
    for (size_t i = 0; i < S.worm.size(); ++i)
        S.grid[size_t(L.Index(S.worm[i]))] = i == 0 ? Z::VAL_SNAKEHEAD : Z::VAL_SNAKE;
    return true;
}

bool Plausible(const RuleLevel& L, const RuleState& S, std::string* why) {
    // Stops at the first rule that fails. The reason is written only if the caller gave a place
    // for it.
    auto no = [&](const char* w) {
        if (why) *why = w;
        return false;
    };
    const size_t cells = size_t(L.sizeX) * size_t(L.sizeY);
    if (S.grid.size() != cells) return no("the grid does not fit the level");
    if (S.worm.size() < 2) return no("the worm is too short");
    if (S.laserCount.size() != L.lasers.size() || S.doorBlocks.size() != L.doors.size() ||
        S.doorButtons.size() != L.doorButtons.size() || S.bars.size() != L.bars.size() ||
        S.barButtons.size() != L.barButtons.size())
        return no("the mechanisms do not fit the level");
    if (S.currentTeleport < -1 || S.currentTeleport >= int(L.teleports.size())) return no("no such teleport");
    for (size_t d = 0; d < S.doorBlocks.size(); ++d)
        if (S.doorBlocks[d] < 0 || size_t(S.doorBlocks[d]) > L.doors[d].cells.size()) return no("a door is longer than its bar");
    // A straight beam covers at most one full row or column, so this limit is a generous one.
    for (int c : S.laserCount)
        if (c < 0 || c > L.sizeX + L.sizeY) return no("a beam is longer than the level");
    for (size_t i = 0; i < S.worm.size(); ++i) {
        const Vec2Int p = S.worm[i];
        // Comes before the grid is read at this cell, since the index is good only inside the
        // level.
        if (!L.InBounds(p)) return no("a worm cell is off the grid");
        if (S.grid[size_t(L.Index(p))] != (i == 0 ? Z::VAL_SNAKEHEAD : Z::VAL_SNAKE)) return no("the grid does not show the worm");
        for (size_t j = 0; j < i; ++j)
            if (S.worm[j] == p) return no("the worm holds a cell twice");
    }
    size_t heads = 0;
    for (Code c : S.grid) heads += c == Z::VAL_SNAKEHEAD;
    // The worm's first cell has already been found to show a head, so any other count means a
    // second one somewhere.
    if (heads != 1) return no("the grid shows more than one head");
    // -1 is accepted for rocks and bombs alike: such an object has left the level and has no cell
    // to compare.
    for (int c : S.rocks)
        if (c >= int(cells) || (c >= 0 && !IsRock(S.grid[size_t(c)]))) return no("a rock is not on its cell");
    for (int c : S.bombs)
        if (c >= int(cells) || (c >= 0 && S.grid[size_t(c)] != Z::VAL_BOMB)) return no("a bomb is not on its cell");
    return true;
}

}  // namespace rules
