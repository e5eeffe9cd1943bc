#include "flow/FlowScreens.h"

#include "engine/Log.h"

FlowScreens& FlowScreens::Get() {
    static FlowScreens screens;
    return screens;
}

void FlowScreens::ShowMessage(const std::string& title, const std::string& text) const {
    if (showMessage) { showMessage(title, text); return; }
    engine::LogError("MESSAGE " + title + ": " + text);
}
