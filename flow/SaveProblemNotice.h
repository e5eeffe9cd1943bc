#pragma once
// Says once, visibly (the message dialog, or the error log while no screens
// are attached), that this run's progress is not being kept: the store opened
// read-only or could not be used, or a write failed.
#include <string>

#include "engine/Node.h"
#include "engine/Prefs.h"

class SaveProblemNotice : public engine::ComponentT<SaveProblemNotice> {
public:
    static constexpr const char* TITLE = "PROGRESS CANNOT BE SAVED";

    void Start() override;
    void Update(float deltaTime) override;
    ~SaveProblemNotice() override;

    // The message shown for a problem.
    static std::string Text(const std::string& why);
    bool Shown() const { return shown_; }

private:
    engine::PreferenceStore* prefs_ = nullptr;
    std::string pending_;
    bool shown_ = false;
};
