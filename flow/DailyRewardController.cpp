/*
 * Keeps the daily reward's state in the preference store: a claimed flag, an ad flag, two counters
 * and two dates held as text. GetReward and ViewAds set the flags during the day, and
 * CheckDatePlay clears them once the calendar has moved on. The static methods share nothing but
 * the store, so they work without an Instance.
 */
#include "flow/DailyRewardController.h"

#include "flow/Converter.h"
#include "flow/PrefInfo.h"

DailyRewardController* DailyRewardController::Instance = nullptr;

void DailyRewardController::Awake() {
    // A later copy takes its own object out of play (see GameDataManger).
    if (!Instance) { Instance = this; return; }
    if (Instance != this) { enabled = false; node().SetActive(false); }
}
DailyRewardController::~DailyRewardController() {
    if (Instance == this) Instance = nullptr;
}

void DailyRewardController::FirstInit() {
    auto& s = PrefInfo::Store();
    s.SetInt(GETRWDAYCOUNT, 0);
    s.SetInt(DIDGETRW, 0);
    s.SetInt(DIDGETRWADS, 0);
    s.SetInt(ADSREWARD, 0);
    // Dated yesterday, so that IsGetRewardToday is false right after this set-up.
    s.SetString(LASTDAYREWARD, Converter::DateToString(DateTime::Now().AddDays(-1)));
    SetLastTimePlay();
}

void DailyRewardController::SetLastTimePlay() {
    PrefInfo::Store().SetString(LASTDAYPLAY, Converter::DateToString(DateTime::Now()));
}
std::string DailyRewardController::GetLastTimePlay() { return PrefInfo::ReadString(LASTDAYPLAY, ""); }
std::string DailyRewardController::GetLastTimeReward() { return PrefInfo::ReadString(LASTDAYREWARD, ""); }

void DailyRewardController::CheckDatePlay() {
    const DateTime now = DateTime::Now();
    // The old date has to be read before SetLastTimePlay overwrites it; the other way round, each
    // start would look like the same day and the flags would stay set.
    const DateTime last = PrefInfo::ReadDate(LASTDAYPLAY, DateTime::MinValue());
    SetLastTimePlay();
    if (now.SameDay(last)) return;
    // A later calendar day re-arms the flags, even less than 24 hours on; a
    // clock set back to an earlier day re-arms nothing.
    const DateTime nowDay{now.year, now.month, now.day};
    const DateTime lastDay{last.year, last.month, last.day};
    if (nowDay.TotalSeconds() > lastDay.TotalSeconds()) {
        PrefInfo::Store().SetInt(DIDGETRWADS, 0);
        ResetDidGetReward();
    }
}

bool DailyRewardController::DidGetReward() { return PrefInfo::ReadInt(DIDGETRW, 0) == 1; }
void DailyRewardController::ResetDidGetReward() { PrefInfo::Store().SetInt(DIDGETRW, 0); }

void DailyRewardController::GetReward() {
    PrefInfo::Store().SetInt(DIDGETRW, 1);
    // A claim also restarts the ad count, while the count of claims goes up by one.
    PrefInfo::Store().SetInt(ADSREWARD, 0);
    PrefInfo::AddToInt(GETRWDAYCOUNT, 1);
}

int DailyRewardController::GetRewardedCount() { return PrefInfo::ReadCount(GETRWDAYCOUNT, 0); }

bool DailyRewardController::IsGetRewardToday() {
    return PrefInfo::ReadDate(LASTDAYREWARD, DateTime::MinValue()).SameDay(DateTime::Now());
}

bool DailyRewardController::CanViewAds() { return PrefInfo::ReadInt(DIDGETRWADS, 0) == 0; }

bool DailyRewardController::ViewAds() {
    const int count = PrefInfo::AddToInt(ADSREWARD, 1);
    if (count <= 0) return false;
    // The flag that CanViewAds tests is set only when the count came back positive; otherwise the
    // call returns false and the flag stays as it was.
    PrefInfo::Store().SetInt(DIDGETRWADS, 1);
    return true;
}

std::string DailyRewardController::GetAdsText() { return std::to_string(PrefInfo::ReadInt(ADSREWARD, 0)) + "/2"; }

float DailyRewardController::GetTimeLeft() {
    const DateTime now = DateTime::Now();
    // Seconds until midnight by the local clock. The last term counts from 60, so 00:00:00 gives
    // 86400 and 23:59:59 gives 1, never 0.
    return float((23 - now.hour) * 3600 + (59 - now.minute) * 60 + (60 - now.second));
}
