#pragma once
// Every picture the menus use, in one place, so new art replaces a name here
// and nowhere else. Paths are asset names under assets/.
namespace ui::art {
inline constexpr const char* kBackground = "ui/background.svg";
inline constexpr const char* kPanel = "ui/panel.svg";            // dialog body, 900 x 1000
inline constexpr const char* kTitleRibbon = "ui/title_ribbon.svg";  // 700 x 150
inline constexpr const char* kLogo = "ui/logo.svg";              // 800 x 220
inline constexpr const char* kMascot = "ui/worm_mascot.svg";     // 600 x 400
inline constexpr const char* kMascotSad = "ui/worm_mascot_sad.svg";  // 600 x 400, the lose screen
inline constexpr const char* kBadge = "ui/badge.svg";
inline constexpr const char* kLock = "ui/lock.svg";
inline constexpr const char* kLockCover = "ui/lock_cover.svg";  // 940 x 1300, over a locked page
inline constexpr const char* kHand = "ui/hand.svg";
inline constexpr const char* kFocusRing = "ui/focus_ring.svg";
inline constexpr const char* kToggleOn = "ui/toggle_on.svg";
inline constexpr const char* kToggleOff = "ui/toggle_off.svg";
inline constexpr const char* kDotOn = "ui/dot_on.svg";
inline constexpr const char* kDotOff = "ui/dot_off.svg";
inline constexpr const char* kStarOn = "ui/star_on.svg";
inline constexpr const char* kStarOff = "ui/star_off.svg";
inline constexpr const char* kStarOff5 = "ui/star_off5.svg";
// Wide buttons (600 x 180, shadow included).
inline constexpr const char* kButtonGreen = "ui/button_green.svg";
inline constexpr const char* kButtonBlue = "ui/button_blue.svg";
inline constexpr const char* kButtonOrange = "ui/button_orange.svg";
inline constexpr const char* kButtonRed = "ui/button_red.svg";
inline constexpr const char* kButtonPurple = "ui/button_purple.svg";
inline constexpr const char* kButtonGrey = "ui/button_grey.svg";
// Square buttons (180 x 180).
inline constexpr const char* kSquareGreen = "ui/square_green.svg";
inline constexpr const char* kSquareBlue = "ui/square_blue.svg";
inline constexpr const char* kSquareOrange = "ui/square_orange.svg";
inline constexpr const char* kSquareRed = "ui/square_red.svg";
inline constexpr const char* kSquareGrey = "ui/square_grey.svg";
inline constexpr const char* kSquarePurple = "ui/square_purple.svg";
// Level buttons: locked, unlocked, current; challenge cards (300 x 400).
inline constexpr const char* kLevelLocked = "ui/square_grey.svg";
inline constexpr const char* kLevelUnlocked = "ui/square_blue.svg";
inline constexpr const char* kLevelCurrent = "ui/square_orange.svg";
inline constexpr const char* kCardLocked = "ui/card_grey.svg";
inline constexpr const char* kCardUnlocked = "ui/card_blue.svg";
inline constexpr const char* kCardCurrent = "ui/card_orange.svg";
}  // namespace ui::art
