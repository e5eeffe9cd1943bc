/*
 * Gathers the gameplay controllers found on the child nodes and forwards each call to the current
 * one, or does nothing when there is none. Awake must run first, since Collect fills the list and
 * picks the first entry as current.
 */
#include "flow/GamePlayManager.h"

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "flow/GameController.h"
#include "gameplay/GameplayControllerAbstract.h"

GamePlayManager* GamePlayManager::Instance = nullptr;

void GamePlayManager::Awake() {
    // The newcomer is logged but still takes over Instance; the destructor therefore clears it
    // only for the holder.
    if (Instance && Instance != this) engine::LogError("GAMEPLAY MANAGER - 2 Instance");
    Instance = this;
    Collect();
}

GamePlayManager::~GamePlayManager() {
    if (Instance == this) Instance = nullptr;
}

void GamePlayManager::Collect() {
    listGameplayController.clear();
    for (size_t i = 0; i < node().ChildCount(); ++i)
        if (auto* c = node().Child(i)->GetComponent<GameplayControllerAbstract>()) listGameplayController.push_back(c);
    // Init runs only after the whole list is gathered.
    for (auto* c : listGameplayController) c->Init();
    currentGameplayController = listGameplayController.empty() ? nullptr : listGameplayController.front();
}

void GamePlayManager::OnPlay() { if (currentGameplayController) currentGameplayController->OnPlay(); }
void GamePlayManager::OnPause() { if (currentGameplayController) currentGameplayController->OnPaused(); }
void GamePlayManager::OnUnPause() { if (currentGameplayController) currentGameplayController->OnUnPaused(); }
void GamePlayManager::Revive() { if (currentGameplayController) currentGameplayController->Revive(); }
void GamePlayManager::Clear() { if (currentGameplayController) currentGameplayController->OnBackHome(); }
void GamePlayManager::Replay() { if (currentGameplayController) currentGameplayController->Replay(); }
void GamePlayManager::SetupLevel(int level) {
    if (currentGameplayController) currentGameplayController->SetupLevel(level);
}

void GamePlayManager::BackToHome() {
    if (currentGameplayController) {
        currentGameplayController->OnBackHome();
        if (auto* sound = SoundManager::Instance) sound->FadeMusicVolume(0.9f, 1.f);
    }
    // GameController::Clear calls back into Clear here, so OnBackHome can run twice for one
    // BackToHome and has to bear the repeat.
    if (auto* gc = GameController::Instance) gc->Clear();
}
