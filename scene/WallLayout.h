#pragma once
// How a wall tile looks is decided by which of its four neighbours are walls.
// Pure functions, so the choice is testable without a scene.
#include "core/MapData.h"

namespace wall_layout {

struct Neighbours {
    bool left = false, right = false, top = false, bottom = false;
};

// Layout number 1..16: 1-9 the corners, edges and inside of a block at least
// two cells wide and tall (reading order), 10-12 the top, middle and bottom of
// a one-wide column, 13 a lone tile, 14-16 the left end, middle and right end
// of a one-high row.
int LayoutNumber(Neighbours n);

enum class TopPiece { TopLeft, TopMid, TopRight };
enum class LeftPiece { LeftTop, LeftMid, LeftBot };
TopPiece ChooseTop(Neighbours n);
LeftPiece ChooseLeft(Neighbours n);

// Which edge pieces are shown.
inline bool ShowLeftEdge(Neighbours n) { return !n.left; }
inline bool ShowTopEdge(Neighbours n) { return !n.top; }
inline bool ShowTopRightCorner(Neighbours n) { return !n.top && !n.right; }
inline bool ShowBottomLeftCorner(Neighbours n) { return !n.left && !n.bottom; }

// The cell with flat index `index` (y * SizeX + x) holds a wall; false off
// the ends of the grid. Neighbours are taken by flat index, so a tile in
// column 0 sees the last cell of the row above as its left neighbour.
bool HasBlockAt(int index, const MapData& data);
Neighbours FlatNeighbours(const MapData& data, Vec2Int cell);

}  // namespace wall_layout
