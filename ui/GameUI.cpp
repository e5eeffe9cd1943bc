#include "ui/GameUI.h"

#include "gameplay/GameplayController_Zindle.h"

GameUI* GameUI::Instance = nullptr;

void GameUI::Awake() {
    if (!Instance) Instance = this;
}
GameUI::~GameUI() {
    if (Instance == this) Instance = nullptr;
}

namespace {
bool* FlagOf(GameplayController_Zindle& gc, int direction) {
    switch (direction) {
        case 1: return &gc.isUp;
        case 2: return &gc.isDown;
        case 3: return &gc.isLeft;
        case 4: return &gc.isRight;
        default: return nullptr;
    }
}
}  // namespace

// A press starts its move at once; while a move runs it is retried each frame.
void GameUI::OnMoveButtonDown(int direction) {
    auto* gc = GameplayController_Zindle::Instance;
    if (!gc) return;
    bool* flag = FlagOf(*gc, direction);
    if (!flag) return;
    gc->timerPress = 0;
    *flag = true;
    gc->waitMove = 1;
    switch (direction) {
        case 1: gc->MoveUp(); break;
        case 2: gc->MoveDown(); break;
        case 3: gc->MoveLeft(); break;
        case 4: gc->MoveRight(); break;
    }
}

void GameUI::OnMoveButtonUp(int direction) {
    auto* gc = GameplayController_Zindle::Instance;
    if (!gc) return;
    if (bool* flag = FlagOf(*gc, direction)) *flag = false;
    gc->timerPress = 0;
}
