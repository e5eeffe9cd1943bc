#include "undo_hint/HintManager.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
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

std::string HintManager::HintJson(const HintData& data) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const HintStep& s : data.allStep) {
        nlohmann::ordered_json step;
        step["PositionMapX"] = s.PositionMapX;
        step["PositionMapY"] = s.PositionMapY;
        step["Direction"] = s.Direction;
        steps.push_back(step);
    }
    nlohmann::ordered_json root;
    root["allStep"] = steps;
    return root.dump();
}

void HintManager::SaveHint() {
    if (!isRecording) return;
    int level = LevelManager::Instance ? LevelManager::Instance->currentLevel
                                       : (GameController::Instance ? GameController::Instance->currentLevel : 0);
    auto* world = engine::World::Current();
    if (!world || world->App().dataFolder.empty()) {
        engine::LogError("HINT: NO DATA FOLDER, RECORDING KEPT");
        return;
    }
    const auto path = world->App().dataFolder / ("HintData" + std::to_string(level) + ".txt");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << HintJson(currentHintData);
    out.close();
    if (!out) {
        engine::LogError("HINT: CANNOT WRITE " + path.string());
        return;
    }
    engine::Log("HINT: SAVED " + path.string());
    currentHintData = HintData{};
}
