#pragma once
// The level description and, as the controller's runtime copy, the grid every
// rule reads and writes.
#include <string>
#include <vector>

#include "core/ZindleData.h"
#include "engine/Math.h"

using engine::Vec2Int;
using engine::Vec3;

// Where a rule that follows the grid cell by cell collects the cells written
// while it listens. Never copied with the grid: a copy does not report.
struct CellWriteLog {
    std::vector<int>* cells = nullptr;
    CellWriteLog() = default;
    CellWriteLog(const CellWriteLog&) {}
    CellWriteLog& operator=(const CellWriteLog&) { return *this; }
};

struct MapData {
    int SizeX = 0;
    int SizeY = 0;
    std::vector<char16_t> Data;  // index y * SizeX + x, top row first
    Vec3 mapOffset{0, 0, 0};
    Vec3 mapScale{1, 1, 1};
    std::vector<Vec2Int> listSlideBarPos;
    std::vector<Vec2Int> listButtonOpenDoorPos;
    std::vector<Vec2Int> listButtonOpenDoorPosData;
    std::vector<Vec2Int> listOpenDoorPos;
    std::vector<Vec2Int> listTeleportPos;
    std::u16string TeleportDirection;
    std::vector<bool> listOpenDoorStateClose;
    std::vector<bool> listSlideBarDirectionHorzontal;
    bool IsGravityReversed = false;
    CellWriteLog writeLog;

    // Cell access, bounds-checked: a position off the grid names no cell, it
    // reads as OUTSIDE and a write there is dropped. Never wrapped into another row.
    static constexpr char16_t OUTSIDE = u'\0';
    bool InBounds(Vec2Int p) const { return p.x >= 0 && p.y >= 0 && p.x < SizeX && p.y < SizeY; }
    char16_t Get(Vec2Int p) const { return InBounds(p) ? Data[size_t(p.y * SizeX + p.x)] : OUTSIDE; }
    char16_t Get(int x, int y) const { return Get(Vec2Int{x, y}); }
    bool Set(Vec2Int p, char16_t code) {
        if (!InBounds(p)) return false;
        Data[size_t(p.y * SizeX + p.x)] = code;
        if (writeLog.cells) writeLog.cells->push_back(p.y * SizeX + p.x);
        return true;
    }
    bool Set(int x, int y, char16_t code) { return Set(Vec2Int{x, y}, code); }
    int Index(Vec2Int p) const { return p.y * SizeX + p.x; }
    Vec2Int PosOf(int index) const { return SizeX > 0 ? Vec2Int{index % SizeX, index / SizeX} : Vec2Int{}; }

    // Makes the runtime record `clone` a copy of this description.
    void MakeClone(MapData& clone) const;
    // Every cell in index order: the undo snapshot of the grid.
    std::string GetStringData() const;
    // Writes a snapshot back, cell by cell; false (and nothing written) when the
    // text does not hold exactly SizeX * SizeY cells.
    bool SetStringData(const std::string& cells);
    Vec3 GetAllOffset() const { return mapOffset; }
    // One row as UTF-8, for tools and tests.
    std::string RowString(int y) const;
};
