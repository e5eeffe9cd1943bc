#pragma once
// Owns the gameplay controllers in the scene and relays pause, resume,
// revive, replay and leave to the current one.
#include <vector>

#include "engine/Node.h"

class GameplayControllerAbstract;

class GamePlayManager : public engine::ComponentT<GamePlayManager> {
public:
    static GamePlayManager* Instance;
    void Awake() override;
    ~GamePlayManager() override;

    std::vector<GameplayControllerAbstract*> listGameplayController;
    GameplayControllerAbstract* currentGameplayController = nullptr;

    // One controller from each child object, in child order, each initialised.
    void Collect();
    void OnPlay();
    void OnPause();
    void OnUnPause();
    void Revive();
    void Clear();
    void Replay();
    void SetupLevel(int level);
    void BackToHome();
    void SetGamePlayController(GameplayControllerAbstract*) {}
};
