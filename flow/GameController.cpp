#include "flow/GameController.h"

GameController* GameController::Instance = nullptr;

void GameController::Awake() {
    if (!Instance) Instance = this;
}
GameController::~GameController() {
    if (Instance == this) Instance = nullptr;
}

void GameController::FinishLevel() { ++finishCalls; }
void GameController::GameOver() { ++gameOverCalls; }
void GameController::SetUp(int level, GameMode mode, bool) { currentLevel = level; currentMode = mode; }
void GameController::Clear() {}
