#pragma once
// Recorded solutions: shows one step by step, or records the moves played.
#include <string>

#include "core/HintData.h"
#include "engine/Math.h"
#include "engine/Node.h"

class HintManager : public engine::ComponentT<HintManager> {
public:
    static HintManager* Instance;
    // The move being made: its direction number and the cell the head steps into.
    static inline int direction = 0;
    static inline engine::Vec2Int pos{0, 0};

    void Awake() override;
    ~HintManager() override;

    HintData currentHintData;
    bool isRecording = false;
    bool isShowingHint = false;
    int currentIndex = 0;
    engine::Node* hintObject = nullptr;
    int showCalls = 0;  // arrow refreshes asked for

    void Clear();
    void SetupHint(const HintData& hintData);
    void ShowHint();
    void UserDoHint();
    void SetupNewRecord() {
        isRecording = true;
        currentHintData = HintData{};
    }
    void RecordStep() {
        if (isRecording) AddStep(pos, direction);
    }
    void AddStep(engine::Vec2Int p, int dir) { currentHintData.RecordStep(p, dir); }
    // When recording: writes the recorded moves to "HintData<level>.txt" in the
    // player's data folder and starts a fresh recording. A file that cannot be
    // written keeps the recording and logs why.
    void SaveHint();
    // The recorded solution as saved: {"allStep":[{"PositionMapX":..,"PositionMapY":..,"Direction":..}]}
    static std::string HintJson(const HintData& data);
};
