#include <cstdio>

#include "app/Commands.h"

int RunPlay(int, char**) {
    std::fprintf(stderr, "wriggle: not available yet\n");
    return 2;
}
