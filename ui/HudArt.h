/*
 * Gives the HUD, end screens and coin shop one shared set of names for their pictures, so that a
 * renamed asset is changed in one place.
 */
#pragma once
// The pictures of the play screen, the end screens and the coin shop (the
// menus' own are in UiArt.h). Paths are asset names under assets/.
namespace hud::art {
inline constexpr const char* kCoin = "ui/coin.svg";
// AddCoinLabel lays out its plate at exactly this size, so a picture of other proportions needs a
// change there too.
inline constexpr const char* kCoinBar = "ui/coin_bar.svg";       // 320 x 96
// Carries the whole face of the coin counter's plus button, whose caption is empty.
inline constexpr const char* kPlus = "ui/plus.svg";
inline constexpr const char* kIconHome = "ui/icon_home.svg";
inline constexpr const char* kIconReplay = "ui/icon_replay.svg";
inline constexpr const char* kIconHint = "ui/icon_hint.svg";
inline constexpr const char* kIconUndo = "ui/icon_undo.svg";
inline constexpr const char* kIconSkip = "ui/icon_skip.svg";
// A wrong path here still compiles, as it is plain text; it shows up when the picture is loaded.
inline constexpr const char* kArrowUp = "ui/arrow_up.svg";
inline constexpr const char* kArrowDown = "ui/arrow_down.svg";
inline constexpr const char* kArrowLeft = "ui/arrow_left.svg";
inline constexpr const char* kArrowRight = "ui/arrow_right.svg";
inline constexpr const char* kAdBadge = "ui/ad_badge.svg";
inline constexpr const char* kCountBadge = "ui/count_badge.svg";
inline constexpr const char* kNoAds = "ui/no_ads.svg";
inline constexpr const char* kTopPlate = "ui/hud_top.svg";
inline constexpr const char* kBottomPlate = "ui/hud_bottom.svg";
inline constexpr const char* kTipPlate = "ui/tip_plate.svg";     // 760 x 150
inline constexpr const char* kNeedle = "ui/needle.svg";
inline constexpr const char* kGiftClosed = "ui/gift_closed.svg";
inline constexpr const char* kGiftGrey = "ui/gift_grey.svg";
// The sizes noted beside some names are those of the pictures, not limits that the code enforces.
inline constexpr const char* kBarTrack = "ui/bar_track.svg";     // 700 x 70
inline constexpr const char* kBarFill = "ui/bar_fill.svg";
inline constexpr const char* kCoins1 = "ui/coins_1.svg";
inline constexpr const char* kCoins2 = "ui/coins_2.svg";
inline constexpr const char* kCoins3 = "ui/coins_3.svg";
inline constexpr const char* kBundle = "ui/bundle.svg";
inline constexpr const char* kShopRow = "ui/shop_row.svg";       // 900 x 200
}  // namespace hud::art
