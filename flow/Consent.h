#pragma once
// The privacy-consent check, asked by level as the flow passes them. The
// advertising layer above owns the form; a desktop build shows none.
#include <string>
#include <vector>

// "1, 2,3" -> {1, 2, 3}; false (and out untouched) unless every item is a number.
bool ParseNumberList(const std::string& text, std::vector<int>& out);

class GDPRHandler {
public:
    static std::vector<int> ResetLevels();  // "CMP_RESET_GAME", default 5,8,15,19,24
    // Desktop shows no consent form: the check is logged and recorded.
    static void CheckShowCMP_AtLevel(int level);
    static std::vector<int> checkedLevels;
};
