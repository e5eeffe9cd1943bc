// wriggle check-levels [--mode normal|challenge|all] [--jobs N]
#include <cstdio>

#include "app/Commands.h"

int RunCheckLevels(int, char**) {
    std::fprintf(stderr, "wriggle check-levels: not yet\n");
    return 2;
}
