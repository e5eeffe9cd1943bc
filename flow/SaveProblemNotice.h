#pragma once
// Says once, visibly (the message dialog, or the error log while no screens
// are attached), that the saved progress was unreadable and set aside, and
// that this run's progress is not being kept: the store opened read-only,
// could not be used, is held by another program, or a write failed.
#include <string>

#include "engine/Node.h"
#include "engine/Prefs.h"

class SaveProblemNotice : public engine::ComponentT<SaveProblemNotice> {
public:
    static constexpr const char* TITLE = "PROGRESS CANNOT BE SAVED";
    static constexpr const char* RESET_TITLE = "SAVED PROGRESS LOST";

    void Start() override;
    void Update(float deltaTime) override;
    ~SaveProblemNotice() override;

    // The message shown for a problem.
    static std::string Text(const std::string& why);
    // The message shown when the store was set aside as `keptAs`.
    static std::string ResetText(const std::string& keptAs);
    bool Shown() const { return shown_; }
    bool ResetShown() const { return resetShown_; }

private:
    engine::PreferenceStore* prefs_ = nullptr;
    std::string pending_;
    std::string setAside_;
    bool shown_ = false;
    bool resetShown_ = false;
};
