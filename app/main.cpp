// wriggle: the game, and its command-line tools as subcommands.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    (void)argc; (void)argv;
    std::fprintf(stderr, "wriggle: nothing here yet\n");
    return 0;
}
