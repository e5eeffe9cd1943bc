#pragma once
// UI scripts: the real game driven one command per line, at a fixed frame
// time (see README.md, "UI scripts"). Exit status 0 when every line ran, 2 for
// a script that cannot be read or has a bad line, 3 when a tap finds no
// visible pressable button, 4 when an expectation is false.
#include <filesystem>
#include <string>

#include "engine/sdl/SdlBackend.h"

class Game;

int RunScript(Game& game, engine::sdl::Backend& backend, const std::filesystem::path& file);

// The visible UI as JSON: {"panels": [...], "buttons": [{path, rect, pressable}], "labels": [{path, text}]}.
std::string DumpUi(Game& game);
