#include <cstdio>

#include "app/Commands.h"

int RunPrefs(int, char**) {
    std::fprintf(stderr, "wriggle: not available yet\n");
    return 2;
}
