/*
 * Passes a win or loss on to PlayHost, noting the loss in reportedLose.
 */
#include "gameplay/GameplayControllerAbstract.h"

#include "gameplay/PlayHost.h"

void GameplayControllerAbstract::Win() {
    PlayHost::Get().FinishLevel();
}

void GameplayControllerAbstract::Lose() {
    reportedLose = true;
    PlayHost::Get().GameOver();
}
