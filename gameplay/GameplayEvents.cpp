#include "gameplay/GameplayEvents.h"

#include <cstdio>

#include "flow/GameController.h"

std::string FormatLevelNumber(int level) {
    char buf[32];
    if (level < 0) std::snprintf(buf, sizeof buf, "-%03d", -level);
    else std::snprintf(buf, sizeof buf, "%03d", level);
    return buf;
}

std::string ModeLevelTag() {
    const GameController* gc = GameController::Instance;
    int mode = gc ? int(gc->currentMode) : 0;
    int level = gc ? gc->currentLevel : 0;
    return std::to_string(mode) + "_" + FormatLevelNumber(level);
}
