#include "flow/SaveProblemNotice.h"

#include "engine/World.h"
#include "flow/FlowScreens.h"

void SaveProblemNotice::Start() {
    auto* world = engine::World::Current();
    if (!world) return;
    prefs_ = &world->Prefs();
    pending_ = prefs_->SaveProblem();
    prefs_->onSaveProblem = [this](const std::string& why) {
        if (pending_.empty()) pending_ = why;
    };
}

// The first frame comes after every start-up step, so the screens are there.
void SaveProblemNotice::Update(float) {
    if (shown_ || pending_.empty()) return;
    shown_ = true;
    FlowScreens::Get().ShowMessage(TITLE, Text(pending_));
}

SaveProblemNotice::~SaveProblemNotice() {
    auto* world = engine::World::Current();
    if (prefs_ && world && &world->Prefs() == prefs_) prefs_->onSaveProblem = nullptr;
}

std::string SaveProblemNotice::Text(const std::string& why) {
    return "What you do now will not be kept: " + why + ".";
}
