#include "scene/WallLayout.h"

namespace wall_layout {

int LayoutNumber(Neighbours n) {
    // Indexed by left, right, top, bottom as bits 3..0.
    static constexpr int kTable[16] = {
        13,  // ----
        10,  // ---b
        12,  // --t-
        11,  // --tb
        14,  // -r--
        1,   // -r-b
        7,   // -rt-
        4,   // -rtb
        16,  // l---
        3,   // l--b
        9,   // l-t-
        6,   // l-tb
        15,  // lr--
        2,   // lr-b
        8,   // lrt-
        5,   // lrtb
    };
    int key = (n.left ? 8 : 0) | (n.right ? 4 : 0) | (n.top ? 2 : 0) | (n.bottom ? 1 : 0);
    return kTable[key];
}

TopPiece ChooseTop(Neighbours n) {
    if (!n.right) return TopPiece::TopRight;
    return n.left ? TopPiece::TopMid : TopPiece::TopLeft;
}

LeftPiece ChooseLeft(Neighbours n) {
    if (!n.bottom) return LeftPiece::LeftBot;
    return n.top ? LeftPiece::LeftMid : LeftPiece::LeftTop;
}

bool HasBlockAt(int index, const MapData& data) {
    if (index < 0 || index >= data.SizeX * data.SizeY) return false;
    return data.Get(data.PosOf(index)) == ZindleData::VAL_BLOCK;
}

Neighbours FlatNeighbours(const MapData& data, Vec2Int cell) {
    int i = data.Index(cell);
    return {HasBlockAt(i - 1, data), HasBlockAt(i + 1, data), HasBlockAt(i - data.SizeX, data),
            HasBlockAt(i + data.SizeX, data)};
}

}  // namespace wall_layout
