#pragma once
// The play rules as one value and one pure step. `RuleLevel` is what never
// changes while a level is played (its size, gravity, the mechanisms' places
// and links); `RuleState` is everything a move can change. `Step` plays one
// move on a state and settles it completely (falls, beams, blasts, doors,
// slide bars, teleports), reporting what happened, in order, as events.
//
// The settling keeps the order in which the game's timed parts finish at 60
// frames per second: a move is shown for 0.15 s, then loose objects and the
// worm fall, each group in its own time, and what finishes first acts first.
// Nothing here draws, waits or allocates once its buffers have grown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/MapData.h"
#include "core/ZindleData.h"
#include "engine/Math.h"

namespace rules {

using engine::Vec2Int;
using Code = char16_t;

enum class Move : uint8_t { Up = 1, Down = 2, Left = 3, Right = 4 };
// U, D, L, R; anything else: 0.
Move MoveOfLetter(char letter, bool* ok = nullptr);
char LetterOfMove(Move m);

// Why the worm died: the old controller's move types.
enum class Death : uint8_t { None = 0, Drop = 1, Spike = 4, Toxic = 5, Laser = 6, Blast = 7 };

enum class Outcome : uint8_t { Playing, Won, Lost };

// What stopped a refused move: the cell itself, or a rock or bomb that cannot go on.
enum class RefusedBy : uint8_t { Blocked = 0, Object = 1 };

enum class EventKind : uint8_t {
    Moved,          // a: head cell before, b: head cell after, c: what the head entered (the move type)
    Refused,        // a: the cell the head would have entered, b: RefusedBy, c: 1 when met past a teleport
    Jumped,         // a hop on the spot (the worm stands upright); a: 1 when met past a teleport
    Ate,            // a: cell, b: the code eaten (apple, VIP apple, remote trigger)
    Grew,           // a: new length
    Pushed,         // a: from, b: to, c: object (rocks first, then bombs: rockCount + bomb)
    Teleported,     // a: entry teleport, b: exit teleport
    ObjectFell,     // a: from, b: to, c: object, d: its pass (each falling rock opens one more)
    WormFell,       // a: cells the pictures fall (10 more out of the open edge), b: cells to the ground,
                    // c: bit 0 onto a hazard, bit 1 out of the open edge, bits 2-3 the hazard (1 spikes,
                    // 2 toxic water, 3 a beam), bits 4- how far down it lies
    ButtonPressed,  // a: button index (door buttons first, then bar buttons), b: 1 pressed / 0 released
    DoorChanged,    // a: door, b: closed cells now, c: 1 opened (every door block of its bar freed), 0 closed
                    // (its first b cells blocked), d: 1 only cells an outside cause had freed were blocked
                    // again (nothing to show moving)
    BarMoved,       // a: bar, b: position (1 or 2)
    BeamChanged,    // a: laser, b: lit cells now
    Exploded,       // a: bomb's cell, b: the cells around it whose blocks it freed, d: the cells where it hit
                    // the worm (both by BlastBit), c: bomb
    Died,           // a: Death
    Won,
    FallCheck,      // loose objects are looked at: the falls found follow, in their passes
    FallGroup,      // the objects of pass d fall together from now: a: its number, b: the longest fall
    WormLanded,     // the worm's fall ended; a: 1 it came to rest, 0 the open edge or a hazard below killed it
    ButtonsLooked,  // the buttons are looked at (only in levels with buttons): the button, door, bar and
                    // push events up to the next look follow from this one
    BeamsLooked,    // the beams are traced again (only in levels with lasers): the beam events up to the
                    // next trace follow from this one
};

// A cell of a blast's 3 x 3 square, by its offset from the bomb, as a bit.
constexpr int BlastBit(Vec2Int offset) { return 1 << ((offset.y + 1) * 3 + offset.x + 1); }

struct Event {
    EventKind kind;
    int a = 0, b = 0, c = 0, d = 0;
};
using Events = std::vector<Event>;

struct RuleLevel {
    int sizeX = 0, sizeY = 0;
    bool reversed = false;
    struct Teleport {
        Vec2Int pos, dir;
        int other = -1;
    };
    struct Laser {
        Vec2Int pos, dir;
    };
    struct Door {
        std::vector<Vec2Int> cells;
        bool startsOpen = false;
    };
    struct DoorButton {
        Vec2Int pos;
        int door = -1;
    };
    struct Bar {
        Vec2Int pos, next;
        bool horizontal = false, moveHorizontal = false;
    };
    std::vector<Teleport> teleports;    // in the order they were placed
    std::vector<Vec2Int> teleportCells;  // the same, as the controller lists them
    std::vector<Laser> lasers;
    std::vector<Door> doors;
    std::vector<DoorButton> doorButtons;
    std::vector<Bar> bars;
    std::vector<Vec2Int> barButtons;
    std::vector<uint8_t> net;            // per cell: a spider net
    bool anyNet = false;
    std::vector<int> remoteAt;           // per cell: the remote trigger there (-1 none)
    std::vector<std::vector<int>> remoteBombs;  // the bombs each remote sets off, in order
    bool hasVip = false;
    // The opening grid with the cells its worm, rocks and bombs hold empty:
    // what encodings are told against.
    std::vector<Code> openingEmptied;
    bool InBounds(Vec2Int p) const { return p.x >= 0 && p.y >= 0 && p.x < sizeX && p.y < sizeY; }
    int Index(Vec2Int p) const { return p.y * sizeX + p.x; }
    Vec2Int PosOf(int i) const { return {i % sizeX, i / sizeX}; }
    Vec2Int Gravity() const { return reversed ? Vec2Int{0, -1} : Vec2Int{0, 1}; }
};

struct RuleState {
    std::vector<Code> grid;
    std::vector<Vec2Int> worm;  // head first
    std::vector<int> rocks, bombs;  // cell index, -1 when gone
    std::vector<int> laserCount;
    std::vector<int> doorBlocks;
    std::vector<uint8_t> doorButtons;  // bit 0 in use, bit 1 destroyed by a blast, bit 2 pressed
    std::vector<uint8_t> bars;         // bit 0 at its second position, bit 1 may change
    std::vector<uint8_t> barButtons;   // bit 0 on, bit 1 may change
    int currentTeleport = -1;          // the teleport last found under the head
    bool atTeleport = false;
    bool teleporting = false;          // the body spans a teleport
    int prevTail = -1;                 // tail cell before the last accepted move (-1: none)
    Outcome outcome = Outcome::Playing;
    Death death = Death::None;
    int moveType = 0;

    bool operator==(const RuleState&) const = default;
    Code Get(const RuleLevel& L, Vec2Int p) const {
        return L.InBounds(p) ? grid[size_t(L.Index(p))] : MapData::OUTSIDE;
    }
};

// The level's fixed part and its settled opening state, as the game sets a
// level up. False when the level has no worm.
bool SetUp(const MapData& data, RuleLevel& level, RuleState& start);

// The rocks and bombs the rules' fall check would drop from `state` (rocks
// by their index, then bombs as rocks.size() + index). A level opens without
// a fall check, so an opening that lists any shows an object hanging in the
// air until the first move.
std::vector<int> Loose(const RuleLevel& level, const RuleState& state);

// The cell predicates of the rules, by the controller's names, for what shows the level.
bool IsBlockCode(Code c);         // solid: holds what falls, stops beams and doors
bool IsRockCode(Code c);          // a rock, alone or on spikes or toxic water
bool IsBlockedCode(Code c);       // the head cannot enter
bool IsRockBlockedCode(Code c);   // a rock or bomb cannot enter

// The door the level's door button `button` works, -1 for none: the buttons
// take the doors in the order both were listed.
int DoorOfButton(const MapData& data, size_t button);

// Plays one move and settles. Returns false (state unchanged, one Refused
// event) when the move is refused or the level is over. A hop on the spot
// returns true and leaves the state as it was.
bool Step(const RuleLevel& level, RuleState& state, Move move, Events* events = nullptr);
// The pure form: a new state.
RuleState Stepped(const RuleLevel& level, const RuleState& state, Move move, Events* events = nullptr);

// The state's compact encoding: equal states, equal keys; `Decode` gives the
// state back (false when the key is not one of this level's). `start` is the
// opening state SetUp gave with `level`.
void Encode(const RuleLevel& level, const RuleState& start, const RuleState& state, std::string& key);
bool Decode(const RuleLevel& level, const RuleState& start, std::string_view key, RuleState& state);

// Whether `state` could belong to `level`: sizes, a worm the grid shows
// (one head, no cell twice; a VIP apple's segment or a teleport may leave gaps
// in it), objects on their cells. Used to refuse a damaged stored state rather
// than apply it.
bool Plausible(const RuleLevel& level, const RuleState& state, std::string* why = nullptr);

}  // namespace rules
