#include "undo_hint/HintManager.h"

#include "ui/GameUI.h"

HintManager* HintManager::Instance = nullptr;

void HintManager::Awake() {
    if (!Instance) Instance = this;
}
HintManager::~HintManager() {
    if (Instance == this) Instance = nullptr;
}

void HintManager::Clear() {
    if (hintObject) hintObject->SetActive(false);
    isShowingHint = false;
    currentIndex = 0;
}

void HintManager::SetupHint(const HintData& hintData) {
    currentHintData.Copy(hintData);
    currentIndex = 0;
    isShowingHint = true;
    ShowHint();
}

void HintManager::ShowHint() {
    ++showCalls;
    if (!isShowingHint || currentIndex >= int(currentHintData.allStep.size())) return;
    const HintStep& s = currentHintData.allStep[size_t(currentIndex)];
    if (GameUI::Instance) GameUI::Instance->LockButtonForHint(s.Direction);
    if (hintObject) hintObject->SetActive(true);
}

void HintManager::UserDoHint() {
    if (!isShowingHint) return;
    ++currentIndex;
    if (currentIndex >= int(currentHintData.allStep.size())) {
        if (hintObject) hintObject->SetActive(false);
        isShowingHint = false;
    }
}
