#pragma once
// The level component, the challenge preview pictures and the shared play
// timing constants.
#include <functional>
#include <string>
#include <vector>

#include "core/HintData.h"
#include "core/MapData.h"
#include "engine/Node.h"
#include "engine/Prefs.h"

class LevelMap : public engine::ComponentT<LevelMap> {
public:
    int level = -1;
    bool isFinished = false;
    bool isInit = false;
    bool isAttached = false;
    bool isLevelBonus = false;

    virtual void ShowHint() {}
    virtual void Init();
    virtual void Win();
    virtual void Lose();
    virtual void SetUp(int level);
    virtual void Show();
    virtual void Check() {}
    void Active();
    void Deactive();

protected:
    std::string ObjectName() const;
};

class ZindleLevelMap : public engine::ComponentT<ZindleLevelMap, LevelMap> {
public:
    MapData mapData;
    HintData hintData;
    void SetUp(int level) override;
    // Builds a level's play once it is set up; the gameplay controller
    // attaches it, the level data knows nothing of play.
    static inline std::function<void(ZindleLevelMap&)> onSetUp;
};

// Preview picture of each challenge level, by 0-based index.
struct PreviewLevelData {
    std::vector<std::string> listLevelPreview;
    // Nothing (nullptr) for an index outside the list.
    const std::string* GetPreviewLevel(int level) const {
        if (level < 0 || size_t(level) >= listLevelPreview.size()) return nullptr;
        return &listLevelPreview[size_t(level)];
    }
};

struct Zindle_Settings {
    static constexpr engine::Vec3 Apple_Scale_Default{1, 1, 1};
    static constexpr engine::Vec3 Apple_Scale_Eaten{0.5f, 0.5f, 0.5f};
    static constexpr float Time_Scale_Apple = 0.15f;
    static constexpr float Time_Move = 0.15f;
};

// The level-design variant: 1 "hard" (default), anything else "easy". It only
// shows in the settings dialog; no rule reads it.
struct Zindle_Configurable {
    static inline int LevelDesign = 1;
    static constexpr const char* KEY = "LV_AB_1";
    static void Load(engine::PreferenceStore& prefs) { LevelDesign = prefs.GetInt(KEY, 1); }
    // The remote setting writes both the key and the value.
    static void SetFromRemote(engine::PreferenceStore& prefs, int value) {
        prefs.SetInt(KEY, value);
        LevelDesign = value;
    }
    static const char* Label() { return LevelDesign == 1 ? "CURRENT: HARD" : "CURRENT: EASY"; }
};
