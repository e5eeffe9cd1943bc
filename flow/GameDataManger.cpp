#include "flow/GameDataManger.h"

GameDataManger* GameDataManger::Instance = nullptr;

void GameDataManger::Awake() {
    // A later copy takes its own object out of play, so one set of numbers
    // stays in force. (Destroying the node from inside its own creation step
    // would free the component under the caller's feet.)
    if (!Instance) { Instance = this; return; }
    if (Instance != this) { enabled = false; node().SetActive(false); }
}
GameDataManger::~GameDataManger() {
    if (Instance == this) Instance = nullptr;
}
