/*
 * Records and logs each level the flow checks for consent, noting whether it is one of the levels
 * to ask again at. Those levels are a built-in list, which a stored comma-separated text replaces
 * only if it parses as a whole.
 */
#include "flow/Consent.h"

#include <algorithm>
#include <sstream>

#include "engine/Log.h"
#include "flow/PrefInfo.h"

std::vector<int> GDPRHandler::checkedLevels;

bool ParseNumberList(const std::string& text, std::vector<int>& out) {
    std::vector<int> values;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        size_t used = 0;
        int v = 0;
        try {
            // stoi skips leading blanks and throws on an item without a number or too big for int.
            // used tells where the digits ended, so "8x" is refused below.
            v = std::stoi(item, &used);
        } catch (...) {
            return false;
        }
        while (used < item.size() && (item[used] == ' ' || item[used] == '\t')) ++used;
        if (used != item.size()) return false;
        values.push_back(v);
    }
    if (values.empty()) return false;
    out = std::move(values);
    return true;
}

std::vector<int> GDPRHandler::ResetLevels() {
    std::vector<int> levels{5, 8, 15, 19, 24};
    const std::string text = PrefInfo::ReadString("CMP_RESET_GAME", "");
    if (!text.empty()) ParseNumberList(text, levels);
    return levels;
}

void GDPRHandler::CheckShowCMP_AtLevel(int level) {
    checkedLevels.push_back(level);
    const auto levels = ResetLevels();
    const bool again = std::find(levels.begin(), levels.end(), level) != levels.end();
    engine::Log("CMP: CHECK LEVEL " + std::to_string(level) + (again ? " (ASK AGAIN: NO FORM ON DESKTOP)" : ""));
}
