#include "gameplay/GameplayControllerAbstract.h"

#include "flow/GameController.h"

void GameplayControllerAbstract::Win() {
    if (GameController::Instance) GameController::Instance->FinishLevel();
}

void GameplayControllerAbstract::Lose() {
    reportedLose = true;
    if (GameController::Instance) GameController::Instance->GameOver();
}
