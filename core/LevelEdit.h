#pragma once
// A level being made in the game's editor: the cells, the lists that go with
// them (doors, buttons, teleport pairs, slide bars), gravity, and the undo and
// redo of every change. Each change is one undo step; the lists follow the
// cells, so a door painted over leaves its list, and a button and its door
// share their place in the lists (which is how a button finds its door).
#include <optional>
#include <string>
#include <vector>

#include "core/LevelFile.h"

class LevelEdit {
public:
    static constexpr int kMinSide = 3;
    static constexpr int kMaxSide = 32;  // well inside the level limits, and still a phone screen
    static constexpr size_t kUndoSteps = 200;

    LevelEdit();  // a small walled room with a worm and a portal
    explicit LevelEdit(const LevelFile& level);

    const LevelFile& Level() const { return level_; }
    const MapData& Map() const { return level_.mapData; }
    int Width() const { return level_.mapData.SizeX; }
    int Height() const { return level_.mapData.SizeY; }
    char16_t Cell(int x, int y) const { return level_.mapData.Get(x, y); }

    // Every code the palette offers, in palette order.
    static const std::u16string& PaletteCodes();

    // Places `code` at (x, y). A second worm head moves the head; a door, a
    // door button or a teleport joins its list. False when nothing changed.
    bool Paint(int x, int y, char16_t code);
    bool Erase(int x, int y) { return Paint(x, y, ZindleData::VAL_FREE); }
    // Grows or shrinks the grid by one column or row on a side (0 top, 1 bottom,
    // 2 left, 3 right), within kMinSide..kMaxSide.
    bool Resize(int side, bool grow);
    void SetGravityReversed(bool reversed);
    // A door starts closed or open.
    bool ToggleDoorClosed(int x, int y);
    // Joins the door button at `button` to the door at `door`.
    bool LinkButtonToDoor(engine::Vec2Int button, engine::Vec2Int door);
    // Pairs two teleports of one family.
    bool PairTeleports(engine::Vec2Int a, engine::Vec2Int b);
    // A slide bar from `from` to `to` (its two resting cells, in one row or
    // one column); again on the same two cells removes it.
    bool ToggleSlideBar(engine::Vec2Int from, engine::Vec2Int to);
    // The door a button works (same place in the lists), if any.
    std::optional<engine::Vec2Int> DoorOfButton(engine::Vec2Int button) const;
    std::optional<engine::Vec2Int> PartnerOfTeleport(engine::Vec2Int t) const;

    // Changes between these two are one undo step (a drag of the pen).
    void BeginStroke() { stroke_ = true; strokeRecorded_ = false; }
    void EndStroke() { stroke_ = false; }

    bool Undo();
    bool Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    // The shortest solution found by a check, kept until the next change.
    void SetHint(const HintData& hint);
    bool Checked() const { return checked_; }
    // Counts every change: a check started before a change is out of date.
    int Revision() const { return revision_; }

    // The level as the reader sees it; false with the reader's message when
    // it would be refused (no head, a list that does not fit...).
    bool Validate(LevelFile& out, std::string& error) const;

private:
    void Begin();  // records the state before a change
    void Changed();
    void SyncLists();  // drops list entries whose cells no longer hold their code
    LevelFile level_;
    std::vector<LevelFile> undo_, redo_;
    bool checked_ = false;
    bool stroke_ = false, strokeRecorded_ = false;
    int revision_ = 0;
};
