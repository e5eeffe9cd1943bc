#pragma once
// A recorded solution: the moves in order, each the cell the head moves into
// and the move's direction number (1 up, 2 down, 3 left, 4 right).
#include <vector>

#include "engine/Math.h"

struct HintStep {
    int PositionMapX = 0;
    int PositionMapY = 0;
    int Direction = 0;
    HintStep() = default;
    HintStep(int x, int y, int dir) : PositionMapX(x), PositionMapY(y), Direction(dir) {}
    bool operator==(const HintStep&) const = default;
};

struct HintData {
    std::vector<HintStep> allStep;
    void RecordStep(engine::Vec2Int pos, int direction) { allStep.emplace_back(pos.x, pos.y, direction); }
    void Copy(const HintData& other) { allStep = other.allStep; }
};
