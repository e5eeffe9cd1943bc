#pragma once
// What the flow asks of the screens. The screens attach here when they exist;
// the flow never includes them. Unattached, a message goes to the error log
// so it is never lost, and the rest is skipped.
#include <functional>
#include <string>

struct FlowScreens {
    std::function<void()> showHome;          // home screen on
    std::function<void(bool)> setHud;        // in-game HUD on / off
    std::function<void(int)> holdWonCoins;   // a win's coins are about to be stored: counters show them on arrival
    std::function<void()> checkHudButtons;   // HUD refreshes its buttons
    std::function<void()> showWin;           // win screen on
    std::function<void()> showLose;          // lose screen on
    std::function<void()> showCheckpoint;    // challenge checkpoint screen on
    std::function<void()> showChallengeUnlocked;  // a new block of challenge levels opened
    std::function<void(const std::string&, const std::string&)> showMessage;  // title, text
    std::function<void()> showRate;          // rating dialog on
    std::function<bool()> isRateShown;
    std::function<bool()> isMessageShown;
    // A first pass fills the hint bar one step; called inside the win's store
    // transaction, so the step is stored with the win.
    std::function<void()> gainHintBar;

    void ShowHome() const { if (showHome) showHome(); }
    void SetHud(bool on) const { if (setHud) setHud(on); }
    void HoldWonCoins(int coins) const { if (holdWonCoins) holdWonCoins(coins); }
    void CheckHudButtons() const { if (checkHudButtons) checkHudButtons(); }
    void ShowWin() const { if (showWin) showWin(); }
    void ShowLose() const { if (showLose) showLose(); }
    void ShowCheckpoint() const { if (showCheckpoint) showCheckpoint(); }
    void ShowChallengeUnlocked() const { if (showChallengeUnlocked) showChallengeUnlocked(); }
    void ShowMessage(const std::string& title, const std::string& text) const;
    void ShowRate() const { if (showRate) showRate(); }
    bool IsRateShown() const { return isRateShown && isRateShown(); }
    bool IsMessageShown() const { return isMessageShown && isMessageShown(); }
    void GainHintBar() const { if (gainHintBar) gainHintBar(); }

    static FlowScreens& Get();
    static void Reset() { Get() = FlowScreens{}; }
};
