#include "flow/SaveProblemNotice.h"

#include "engine/World.h"
#include "flow/FlowScreens.h"

void SaveProblemNotice::Start() {
    auto* world = engine::World::Current();
    if (!world) return;
    prefs_ = &world->Prefs();
    pending_ = prefs_->SaveProblem();
    setAside_ = prefs_->SetAside();
    prefs_->onSaveProblem = [this](const std::string& why) {
        if (pending_.empty()) pending_ = why;
        WakeUpdates();
    };
}

// The first frame comes after every start-up step, so the screens are there.
// One dialog at a time: a second notice waits until the first is closed.
void SaveProblemNotice::Update(float) {
    auto& screens = FlowScreens::Get();
    if (!resetShown_ && !setAside_.empty()) {
        resetShown_ = true;
        screens.ShowMessage(RESET_TITLE, ResetText(setAside_));
        return;
    }
    if (shown_ || pending_.empty()) {
        // Nothing to tell until the store reports a problem (it wakes us).
        if (resetShown_ || setAside_.empty()) SleepUpdates();
        return;
    }
    if (screens.IsMessageShown()) return;
    shown_ = true;
    screens.ShowMessage(TITLE, Text(pending_));
}

SaveProblemNotice::~SaveProblemNotice() {
    auto* world = engine::World::Current();
    if (prefs_ && world && &world->Prefs() == prefs_) prefs_->onSaveProblem = nullptr;
}

std::string SaveProblemNotice::Text(const std::string& why) {
    return "What you do now will not be kept: " + why + ".";
}

std::string SaveProblemNotice::ResetText(const std::string& keptAs) {
    return "Your saved progress could not be read. It was kept as " + keptAs + " and a new game started.";
}
