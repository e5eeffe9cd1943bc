/*
 * Keeps the first-start records and turns progress in the normal levels into opened challenge
 * blocks. The unlock state is one stored number, normally the first level of the newest block (1,
 * 7, 13 and so on); the lookups round it up to the block's last level or its column in the table.
 * Start goes through the milestones already passed and unlocks their blocks.
 */
#include "flow/Controller.h"

#include "engine/World.h"
#include "flow/Converter.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"

Controller* Controller::Instance = nullptr;

namespace {
constexpr auto& row0 = Controller::levelChallengeUnlock[0];
constexpr auto& row1 = Controller::levelChallengeUnlock[1];
}  // namespace

void Controller::Awake() {
    if (auto* w = engine::World::Current()) w->targetFrameRate = 60;
    auto& store = PrefInfo::Store();
    // A missing FirstLogin key marks the very first start; FIRSTSESSION is 1 for that run and 0
    // from the next one on.
    if (store.HasKey("FirstLogin")) {
        store.SetInt("FIRSTSESSION", 0);
    } else {
        store.SetInt("FirstLogin", 1);
        store.SetInt("FIRSTSESSION", 1);
    }
    if (isNoAds) PrefInfo::SetAd(false);
    if (!Instance) Instance = this;
    // Written once and then left alone, because GetDayTrack counts from it.
    if (!store.HasKey("FIRST_OPEN_GAME")) store.SetString("FIRST_OPEN_GAME", Converter::DateToString(DateTime::Now()));
}

void Controller::Start() { CheckModeChallengeOldPlayer(); }

Controller::~Controller() {
    if (Instance == this) Instance = nullptr;
}

// Rounds the stored unlock up to the end of its block: 7 lies above 6 and up to 12, so the result
// is 12. With nothing unlocked it is -1, which makes the argument-free UnlockLevelChallenge ask
// for index 0, the first block.
int Controller::GetMaxLevel() {
    const int u = PrefInfo::GetChallengeUnlock();
    if (u <= 0) return -1;
    int found = row1[0];
    for (int k = 0; k < kColumns - 1; ++k)
        if (row1[k] < u && u <= row1[k + 1]) found = row1[k + 1];
    return found;
}

int Controller::GetMaxIndex() {
    const int u = PrefInfo::GetChallengeUnlock();
    int found = u >= 1 ? 0 : -1;
    // Equal neighbours in row 1 form an empty range and are passed over: 54 gives column 8, and 55
    // gives column 11.
    for (int k = 0; k < kColumns - 1; ++k)
        if (row1[k] < u && u <= row1[k + 1]) found = k + 1;
    return found;
}

int Controller::GetNextMileStone() {
    const int k = GetMaxIndex() + 1;
    return row0[k < kColumns ? k : kColumns - 1];
}

int Controller::GetNextMileStone(int levelIndex) {
    for (int k = kColumns - 2; k >= 0; --k)
        if (row1[k] < levelIndex) return row0[k + 1];
    return row0[kColumns - 1];
}

int Controller::IsAtUnlockLevel(int currentLevel) {
    for (int k = 0; k < kColumns; ++k)
        if (row0[k] == currentLevel) return k;
    return -1;
}

int Controller::GetUnlockLevel(int currentLevel) {
    const int k = IsAtUnlockLevel(currentLevel);
    if (k < 0) return -1;
    // A block starts one past the end of the block before it: normal level 30 is column 1, so its
    // block starts at 6 + 1 = 7.
    return k == 0 ? 1 : row1[k - 1] + 1;
}

void Controller::UnlockLevelChallenge(int index, GameMode mode) {
    // Index 0 stands for the first block, which opens at level 1 with no earlier challenge level
    // to pass.
    if (index == 0) {
        if (PrefInfo::GetChallengeUnlock() == 1) return;
        PrefInfo::SetChallengeUnlock(1);
        PrefInfo::SetNotiChallenge();
        index = 1;
    } else {
        if (PrefInfo::GetChallengeUnlock() == index) return;
        PrefInfo::SetChallengeUnlock(index);
        PrefInfo::SetNotiChallenge();
        // A later block is recorded and announced at once, but its first level opens here only if
        // the level before it is passed: 7 needs 6.
        if (!PrefInfo::IsLevelPassed(index - 1, mode)) return;
    }
    if (!PrefInfo::IsLevelOpenned(index, mode)) PrefInfo::OpenLevel(index, mode);
}

void Controller::UnlockLevelChallenge() { UnlockLevelChallenge(GetMaxLevel() + 1, GameMode::Challenge); }

void Controller::CheckModeChallengeOldPlayer() {
    for (int k = 0; k < kColumns; ++k)
        if (PrefInfo::IsLevelPassed(row0[k], GameMode::RoridAdove))
            UnlockLevelChallenge(k == 0 ? 0 : row1[k - 1] + 1, GameMode::Challenge);
}

int Controller::GetDayTrack() {
    // A damaged first-start date counts from today, not from the year 1.
    const DateTime now = DateTime::Now();
    const DateTime first = PrefInfo::ReadDate("FIRST_OPEN_GAME", now);
    // Whole spans of 86400 seconds, not calendar days: 23 hours after the first start is still day
    // 0.
    return int((now.TotalSeconds() - first.TotalSeconds()) / 86400);
}

void Controller::SetUpHome() {
    FlowScreens::Get().ShowHome();
    if (auto* gc = GameController::Instance) {
        gc->Clear();
        gc->isHintOpenned = false;
    }
}

void Controller::PlayFromSelectLevel(int level, GameMode, bool) {
    FlowScreens::Get().SetHud(true);
    if (auto* gc = GameController::Instance) gc->SetUp(level, GameMode::RoridAdove);
}

void Controller::SetDarkMode(bool isDarkMode) { PrefInfo::SetDarkMode(isDarkMode); }
