/*
 * Pads level numbers and joins them to the host's current mode, or to 0 when the host has no flow.
 */
#include "gameplay/GameplayEvents.h"

#include <cstdio>

#include "gameplay/PlayHost.h"

std::string FormatLevelNumber(int level) {
    char buf[32];
    // %03d counts the sign in its width, so -7 would give "-07"; this gives "-007".
    if (level < 0) std::snprintf(buf, sizeof buf, "-%03d", -level);
    else std::snprintf(buf, sizeof buf, "%03d", level);
    return buf;
}

std::string ModeLevelTag() {
    const PlayHost& host = PlayHost::Get();
    int mode = host.HasFlow() ? int(host.CurrentMode()) : 0;
    int level = host.CurrentLevel();
    return std::to_string(mode) + "_" + FormatLevelNumber(level);
}
