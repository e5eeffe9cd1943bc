#pragma once
// Recorded solutions: shows one step by step with an arrow on the cell of the
// next move, or records the moves played and writes them to a file on a win.
#include <filesystem>
#include <string>

#include "core/HintData.h"
#include "engine/Components.h"
#include "engine/Math.h"
#include "engine/Node.h"

class HintManager : public engine::ComponentT<HintManager> {
public:
    static HintManager* Instance;

    static constexpr int ORDER_FRONT = 150;  // the arrow while it waits for the move
    static constexpr int ORDER_BEHIND = 40;  // while the worm moves over it

    void Awake() override;
    ~HintManager() override;

    HintData currentHintData;  // the hint being shown, or the recording being made
    bool isRecording = false;
    engine::Node* hintTransform = nullptr;           // the arrow
    engine::Node* hintObject = nullptr;              // its node, shown and hidden
    engine::SpriteRenderer* hintMainImage = nullptr;  // the picture on its first child
    bool isShowingHint = false;
    int currentIndex = 0;  // the step the player is to make next
    engine::Vec3 eulerUp{0, 0, 90}, eulerDown{0, 0, -90}, eulerLeft{0, 0, 180}, eulerRight{0, 0, 0};

    // Where SaveHint writes; empty means the data folder's "HintData<level>.txt".
    std::filesystem::path savePath;
    std::string lastSaveError;  // why the last save failed, empty after a good one
    int showCalls = 0;          // arrow refreshes asked for

    // Looks the picture and the node up from hintTransform.
    void Init();
    void Clear();
    void SetupHint(const HintData& hintData);
    void ShowHint();
    void UserDoHint();
    void SetupNewRecord() {
        isRecording = true;
        currentHintData = HintData{};
    }
    // The move being made: the cell the head steps into and its direction number.
    void RecordStep(engine::Vec2Int pos, int direction) {
        if (isRecording) AddStep(pos, direction);
    }
    void AddStep(engine::Vec2Int p, int dir) { currentHintData.RecordStep(p, dir); }
    // Writes the recording, when one runs, and starts a new one. A failed write
    // keeps the recording and says why in the error log. True when written.
    bool SaveHint();
    // The file SaveHint writes for a level; empty when there is no data folder.
    std::filesystem::path HintFilePath(int level) const;

    // The scene's arrow: a node with the picture on its first child, hidden.
    static engine::Node& CreateArrow(engine::Node& parent);

private:
    void SetOrder(int order);
};

// The recorded-solution text: {"allStep":[{"PositionMapX":x,"PositionMapY":y,"Direction":d},...]}.
std::string HintJson(const HintData& data);
// Writes the whole text to a temporary file beside `path`, then renames it
// over `path`: a reader sees the old file or the new one, never a part.
// Temporaries beside it that a killed writer left behind are removed first.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);
// Removes the temporary of a write in progress; safe inside a signal handler.
void RemovePendingTemporary();
