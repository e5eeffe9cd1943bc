/*
 * Keeps an edited level consistent while cells are painted, the grid is resized and doors,
 * buttons, teleports and slide bars are linked. A change first tests whether it applies, so a
 * refused call leaves no undo step. It then calls Begin to store the old level, alters cells or
 * lists, and ends in Changed, which makes any earlier solution void. Paint and Resize also run
 * SyncLists, because they alter the cells the lists point at. Validate sends the level through the
 * file writer and reader, so the editor is held to the rules of level files.
 */
#include "core/LevelEdit.h"

#include <algorithm>

using engine::Vec2Int;
using Z = ZindleData;

namespace {

bool IsDoor(char16_t c) { return Z::Matches(Z::VALS_DOOR1, c); }
bool IsButton(char16_t c) { return Z::Matches(Z::VALS_BUTTON1, c); }
bool IsTeleport(char16_t c) { return Z::Matches(Z::VALS_TELEPORT, c) || Z::Matches(Z::VALS_TELEPORT1, c); }
// Only meaningful once IsTeleport has said yes: a code that is no teleport at all also gives 1.
int Family(char16_t c) { return Z::Matches(Z::VALS_TELEPORT, c) ? 0 : 1; }

template <class T>
void EraseAt(std::vector<T>& v, size_t i) {
    if (i < v.size()) v.erase(v.begin() + std::ptrdiff_t(i));
}

int IndexOf(const std::vector<Vec2Int>& list, Vec2Int p) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == p) return int(i);
    return -1;
}

// Shipped levels sit their bottom row half their height below the origin.
float DefaultOffsetY(int rows) { return -float(rows) / 2; }

}  // namespace

// The room is 10x8: the worm lies at (1,6), (2,6) and (3,6) with its head to the right, the portal
// is at (8,6), and both rest on the bottom wall in row 7. The offset comes out as -4.
LevelEdit::LevelEdit() {
    MapData& d = level_.mapData;
    d.SizeX = 10;
    d.SizeY = 8;
    d.Data.assign(size_t(d.SizeX * d.SizeY), Z::VAL_FREE);
    for (int x = 0; x < d.SizeX; ++x) {
        d.Set(x, 0, Z::VAL_BLOCK);
        d.Set(x, d.SizeY - 1, Z::VAL_BLOCK);
    }
    for (int y = 0; y < d.SizeY; ++y) {
        d.Set(0, y, Z::VAL_BLOCK);
        d.Set(d.SizeX - 1, y, Z::VAL_BLOCK);
    }
    d.Set(1, d.SizeY - 2, Z::VAL_SNAKE);
    d.Set(2, d.SizeY - 2, Z::VAL_SNAKE);
    d.Set(3, d.SizeY - 2, Z::VAL_SNAKEHEAD);
    d.Set(d.SizeX - 2, d.SizeY - 2, Z::VAL_DESTINATION);
    d.mapOffset = {0, DefaultOffsetY(d.SizeY), 0};
}

// A recorded solution in the opened level counts as a check already made.
LevelEdit::LevelEdit(const LevelFile& level) : level_(level), checked_(!level.hintData.allStep.empty()) {}

// These codes are all in the level reader's kKnownCodes too. One added here but not there could be
// painted, but Validate would then refuse the level.
const std::u16string& LevelEdit::PaletteCodes() {
    // Walls and the worm first, then what a level is made of, then hazards and mechanisms.
    static const std::u16string codes = u"1930" u"X28" u"5KkA" u"6ghij" u"qrst" u"cdefCDEF" u"LMNOlmno" u"QRST";
    return codes;
}

// Must run before the level is touched, as it copies the whole of it, recorded solution included.
// Clearing redo_ ends the undone branch: after a new change there is nothing left to redo.
void LevelEdit::Begin() {
    // Within a stroke only the first change gets past this line, so a drag over ten cells is taken
    // back by one Undo.
    if (stroke_ && strokeRecorded_) return;
    strokeRecorded_ = stroke_;
    undo_.push_back(level_);
    if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
    redo_.clear();
}

void LevelEdit::Changed() {
    level_.hintData.allStep.clear();
    checked_ = false;
    ++revision_;
}

// Entries are erased from parallel lists at the same index, which keeps a door with its closed
// flag and a slide bar with its direction. The loops run from the end, so an erased entry shifts
// only those already visited.
void LevelEdit::SyncLists() {
    MapData& d = level_.mapData;
    for (size_t i = d.listOpenDoorPos.size(); i-- > 0;)
        if (!IsDoor(d.Get(d.listOpenDoorPos[i]))) {
            EraseAt(d.listOpenDoorPos, i);
            EraseAt(d.listOpenDoorStateClose, i);
        }
    // Asked before the loop, since erasing may empty the list halfway. The second button list is
    // either empty or as long as the first, and the reader insists on that.
    const bool looks = !d.listButtonOpenDoorPosData.empty();
    for (size_t i = d.listButtonOpenDoorPos.size(); i-- > 0;)
        if (!IsButton(d.Get(d.listButtonOpenDoorPos[i]))) {
            EraseAt(d.listButtonOpenDoorPos, i);
            if (looks) EraseAt(d.listButtonOpenDoorPosData, i);
        }
    // Two entries or fewer mean that the grid alone pairs the teleports, so there is no list to
    // tidy.
    if (d.listTeleportPos.size() > 2) {
        for (size_t i = d.listTeleportPos.size(); i-- > 0;) {
            const char16_t c = d.Get(d.listTeleportPos[i]);
            if (!IsTeleport(c)) {
                EraseAt(d.listTeleportPos, i);
                if (i < d.TeleportDirection.size()) d.TeleportDirection.erase(i, 1);
            } else if (i < d.TeleportDirection.size()) {
                d.TeleportDirection[i] = c;  // turned on the spot
            }
        }
        // When a list of four loses two cells it drops back to the grid form, with both lists
        // emptied together.
        if (d.listTeleportPos.size() <= 2) {
            d.listTeleportPos.clear();
            d.TeleportDirection.clear();
        }
    }
    // Bar k owns cells 2k and 2k+1, so bar 1 has entries 2 and 3. A bar goes as a whole when
    // either end is off the grid, which happens when Resize cuts away a row or column under it.
    for (size_t k = d.listSlideBarDirectionHorzontal.size(); k-- > 0;)
        if (2 * k + 1 >= d.listSlideBarPos.size() || !d.InBounds(d.listSlideBarPos[2 * k]) ||
            !d.InBounds(d.listSlideBarPos[2 * k + 1])) {
            if (2 * k + 1 < d.listSlideBarPos.size())
                d.listSlideBarPos.erase(d.listSlideBarPos.begin() + std::ptrdiff_t(2 * k),
                                        d.listSlideBarPos.begin() + std::ptrdiff_t(2 * k + 2));
            EraseAt(d.listSlideBarDirectionHorzontal, k);
        }
}

bool LevelEdit::Paint(int x, int y, char16_t code) {
    MapData& d = level_.mapData;
    // Painting the code a cell already has is no change, so a pen resting on one cell adds no undo
    // steps and keeps the solution.
    if (!d.InBounds({x, y}) || d.Get(x, y) == code) return false;
    Begin();
    if (code == Z::VAL_SNAKEHEAD)
        for (auto& c : d.Data)
            if (c == Z::VAL_SNAKEHEAD) c = Z::VAL_FREE;
    d.Set(x, y, code);
    // Runs before the new cell is listed, so whatever stood here leaves its list first. A door
    // painted over with another door code stays listed with its closed flag, and the search below
    // then keeps it from being added twice.
    SyncLists();
    const Vec2Int p{x, y};
    // A new door goes to the end and so takes the next free place. With two buttons and one door
    // listed, it lands at index 1 and belongs to the second button.
    if (IsDoor(code) && IndexOf(d.listOpenDoorPos, p) < 0) {
        d.listOpenDoorPos.push_back(p);
        d.listOpenDoorStateClose.push_back(true);
    }
    if (IsButton(code) && IndexOf(d.listButtonOpenDoorPos, p) < 0) {
        d.listButtonOpenDoorPos.push_back(p);
        if (!d.listButtonOpenDoorPosData.empty()) d.listButtonOpenDoorPosData.push_back(p);
    }
    if (IsTeleport(code)) {
        if (d.listTeleportPos.size() > 2) {
            if (IndexOf(d.listTeleportPos, p) < 0) {
                d.listTeleportPos.push_back(p);
                d.TeleportDirection.push_back(code);
            }
        } else {
            // Two of a family pair by themselves; a third needs the pairs listed.
            int count = 0;
            // The new teleport is already in the grid and is counted as well, so a third of its
            // family gives 3.
            for (char16_t c : d.Data)
                if (IsTeleport(c) && Family(c) == Family(code)) ++count;
            if (count > 2) {
                d.listTeleportPos.clear();
                d.TeleportDirection.clear();
                // Teleports of both families go in, because PartnerOfTeleport asks only the list
                // once it has more than two entries. An odd number is allowed while editing, but
                // Validate refuses it until another teleport makes it even.
                for (size_t i = 0; i < d.Data.size(); ++i)
                    if (IsTeleport(d.Data[i])) {
                        d.listTeleportPos.push_back(d.PosOf(int(i)));
                        d.TeleportDirection.push_back(d.Data[i]);
                    }
            }
        }
    }
    Changed();
    return true;
}

bool LevelEdit::Resize(int side, bool grow) {
    MapData& d = level_.mapData;
    const bool horizontal = side >= 2;
    const int w = d.SizeX + (horizontal ? (grow ? 1 : -1) : 0);
    const int h = d.SizeY + (horizontal ? 0 : (grow ? 1 : -1));
    if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) return false;
    Begin();
    // Cells move only when the top or left side changes. Growing left sends (0,0) to (1,0) and
    // leaves column 0 empty; shrinking left sends column 0 to -1, where the copy drops it.
    const int dx = side == 2 ? (grow ? 1 : -1) : 0, dy = side == 0 ? (grow ? 1 : -1) : 0;
    std::vector<char16_t> cells(size_t(w * h), Z::VAL_FREE);
    for (int y = 0; y < d.SizeY; ++y)
        for (int x = 0; x < d.SizeX; ++x) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < w && ny < h) cells[size_t(ny * w + nx)] = d.Get(x, y);
        }
    // Asked while SizeY is still the old height. An offset of -4 for 8 rows becomes -4.5 for 9,
    // while an offset set to anything else is kept.
    const bool defaultOffset = d.mapOffset.y == DefaultOffsetY(d.SizeY);
    d.SizeX = w;
    d.SizeY = h;
    d.Data = std::move(cells);
    if (defaultOffset) d.mapOffset.y = DefaultOffsetY(h);
    // Listed positions shift with their cells, before SyncLists compares them with the new grid.
    for (auto* list : {&d.listOpenDoorPos, &d.listButtonOpenDoorPos, &d.listButtonOpenDoorPosData, &d.listTeleportPos,
                       &d.listSlideBarPos})
        for (Vec2Int& p : *list) p = {p.x + dx, p.y + dy};
    SyncLists();
    Changed();
    return true;
}

void LevelEdit::SetGravityReversed(bool reversed) {
    if (level_.mapData.IsGravityReversed == reversed) return;
    Begin();
    level_.mapData.IsGravityReversed = reversed;
    Changed();
}

bool LevelEdit::ToggleDoorClosed(int x, int y) {
    MapData& d = level_.mapData;
    const int i = IndexOf(d.listOpenDoorPos, {x, y});
    if (i < 0 || size_t(i) >= d.listOpenDoorStateClose.size()) return false;
    Begin();
    d.listOpenDoorStateClose[size_t(i)] = !d.listOpenDoorStateClose[size_t(i)];
    Changed();
    return true;
}

// Linking is a swap, as place in the lists is the link. With buttons A, B and doors X, Y, joining
// A to Y turns the doors into Y, X, so B works X afterwards.
bool LevelEdit::LinkButtonToDoor(Vec2Int button, Vec2Int door) {
    MapData& d = level_.mapData;
    const int b = IndexOf(d.listButtonOpenDoorPos, button), o = IndexOf(d.listOpenDoorPos, door);
    if (b < 0 || o < 0 || b == o) return false;
    Begin();
    if (size_t(b) < d.listOpenDoorPos.size()) {
        // The door moves to the button's place.
        std::swap(d.listOpenDoorPos[size_t(b)], d.listOpenDoorPos[size_t(o)]);
        // The closed flag travels with its door. The entries of a vector<bool> are proxies and not
        // real references, hence its own swap.
        std::vector<bool>::swap(d.listOpenDoorStateClose[size_t(b)], d.listOpenDoorStateClose[size_t(o)]);
    } else {
        // More buttons than doors: the button moves to the door's place.
        std::swap(d.listButtonOpenDoorPos[size_t(b)], d.listButtonOpenDoorPos[size_t(o)]);
        if (!d.listButtonOpenDoorPosData.empty())
            std::swap(d.listButtonOpenDoorPosData[size_t(b)], d.listButtonOpenDoorPosData[size_t(o)]);
    }
    Changed();
    return true;
}

// The new pair goes to the front and the rest close up behind it. In a list p, q, r, s, pairing p
// with r gives p, r, q, s, so the two partners left over, q and s, become a pair.
bool LevelEdit::PairTeleports(Vec2Int a, Vec2Int b) {
    MapData& d = level_.mapData;
    const char16_t ca = d.Get(a), cb = d.Get(b);
    if (a == b || !IsTeleport(ca) || !IsTeleport(cb) || Family(ca) != Family(cb)) return false;
    if (PartnerOfTeleport(a) == std::optional<Vec2Int>(b)) return false;
    Begin();
    // The listed pairs: this one first, then the others in their order.
    std::vector<Vec2Int> order{a, b};
    if (d.listTeleportPos.size() > 2) {
        for (Vec2Int p : d.listTeleportPos)
            if (p != a && p != b) order.push_back(p);
    } else {
        for (size_t i = 0; i < d.Data.size(); ++i)
            if (IsTeleport(d.Data[i]) && d.PosOf(int(i)) != a && d.PosOf(int(i)) != b) order.push_back(d.PosOf(int(i)));
    }
    d.listTeleportPos = order;
    d.TeleportDirection.clear();
    for (Vec2Int p : order) d.TeleportDirection.push_back(d.Get(p));
    if (d.listTeleportPos.size() <= 2) {
        // One pair only: the grid pairs it already.
        d.listTeleportPos.clear();
        d.TeleportDirection.clear();
    }
    Changed();
    return true;
}

// The two cells match in either order, so a bar drawn from right to left is removed by the same
// two cells taken from left to right.
bool LevelEdit::ToggleSlideBar(Vec2Int from, Vec2Int to) {
    MapData& d = level_.mapData;
    if (from == to || !d.InBounds(from) || !d.InBounds(to) || (from.x != to.x && from.y != to.y)) return false;
    Begin();
    for (size_t k = 0; 2 * k + 1 < d.listSlideBarPos.size(); ++k)
        if ((d.listSlideBarPos[2 * k] == from && d.listSlideBarPos[2 * k + 1] == to) ||
            (d.listSlideBarPos[2 * k] == to && d.listSlideBarPos[2 * k + 1] == from)) {
            d.listSlideBarPos.erase(d.listSlideBarPos.begin() + std::ptrdiff_t(2 * k),
                                    d.listSlideBarPos.begin() + std::ptrdiff_t(2 * k + 2));
            EraseAt(d.listSlideBarDirectionHorzontal, k);
            Changed();
            return true;
        }
    d.listSlideBarPos.push_back(from);
    d.listSlideBarPos.push_back(to);
    // True for a bar along a row, false for one along a column.
    d.listSlideBarDirectionHorzontal.push_back(from.y == to.y);
    Changed();
    return true;
}

std::optional<Vec2Int> LevelEdit::DoorOfButton(Vec2Int button) const {
    const MapData& d = level_.mapData;
    const int b = IndexOf(d.listButtonOpenDoorPos, button);
    if (b < 0 || size_t(b) >= d.listOpenDoorPos.size()) return std::nullopt;
    return d.listOpenDoorPos[size_t(b)];
}

std::optional<Vec2Int> LevelEdit::PartnerOfTeleport(Vec2Int t) const {
    const MapData& d = level_.mapData;
    if (!IsTeleport(d.Get(t))) return std::nullopt;
    if (d.listTeleportPos.size() > 2) {
        const int i = IndexOf(d.listTeleportPos, t);
        if (i < 0) return std::nullopt;
        // Flipping the lowest bit gives the other half of a pair: 0 and 1, 2 and 3. In a list of
        // three the last entry would look for index 3, so it has no partner.
        const size_t j = size_t(i) ^ 1u;
        if (j >= d.listTeleportPos.size()) return std::nullopt;
        return d.listTeleportPos[j];
    }
    for (size_t i = 0; i < d.Data.size(); ++i)
        if (IsTeleport(d.Data[i]) && Family(d.Data[i]) == Family(d.Get(t)) && d.PosOf(int(i)) != t) return d.PosOf(int(i));
    return std::nullopt;
}

bool LevelEdit::Undo() {
    if (undo_.empty()) return false;
    redo_.push_back(level_);
    level_ = undo_.back();
    undo_.pop_back();
    // The stored copy carries its own solution, so undoing a change also brings back the check
    // that the change made void. The revision still goes up, which puts a check begun before the
    // undo out of date.
    checked_ = !level_.hintData.allStep.empty();
    ++revision_;
    return true;
}

bool LevelEdit::Redo() {
    if (redo_.empty()) return false;
    // Needs no limit of its own: steps only move between the two stacks here, and Begin, which
    // trims undo_, empties redo_.
    undo_.push_back(level_);
    level_ = redo_.back();
    redo_.pop_back();
    checked_ = !level_.hintData.allStep.empty();
    ++revision_;
    return true;
}

// No undo step and no new revision, since the level itself stays as it was.
void LevelEdit::SetHint(const HintData& hint) {
    level_.hintData = hint;
    checked_ = true;
}

bool LevelEdit::Validate(LevelFile& out, std::string& error) const {
    // The name given here is what the reader puts before its message, so it must match the prefix
    // cut off below. `out` is left alone when the level is refused.
    if (ParseLevel(WriteLevel(level_), "the level", out, error)) return true;
    const std::string prefix = "the level: ";
    if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
    return false;
}
