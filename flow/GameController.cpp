/*
 * Runs a level from request to result: SetUp or Replay starts a coroutine that has LevelManager
 * load the level, play reports back through the PlayHost hooks, and FinishLevel or GameOver starts
 * a delayed win or lose sequence. attempt_ is the shared stamp: the delayed sequences copy it and
 * show nothing if it changed while they waited. leaving_ blocks outcomes while a level loads, and
 * loadedLevelCount, isLevelDone and winRecorded_ keep one outcome from counting twice. RecordWin
 * has to run before loadedLevelCount drops to 0, because it refuses to store anything after that.
 */
#include "flow/GameController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "core/LevelMap.h"
#include "engine/DataFile.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/CoinGrant.h"
#include "flow/Controller.h"
#include "flow/Consent.h"
#include "flow/FlowScreens.h"
#include "flow/FlowServices.h"
#include "flow/GamePlayManager.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "gameplay/GameplayControllerAbstract.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/PlayHost.h"

GameController* GameController::Instance = nullptr;

namespace {
void Play(SFX sfx, float volume, float delay = 0) {
    if (auto* sound = SoundManager::Instance) sound->PlaySFX(sfx, volume, delay);
}
void FadeMusic(float volume, float time) {
    if (auto* sound = SoundManager::Instance) sound->FadeMusicVolume(volume, time);
}
void AskInterstitial() { FlowServices::Get().ShowInterstitialAd(); }
GameplayControllerAbstract* CurrentGameplay() {
    return GamePlayManager::Instance ? GamePlayManager::Instance->currentGameplayController : nullptr;
}

// The play reaches the flow through these while this flow runs.
void AttachToPlay() {
    // The lambdas use Instance without a null check, so they may stay attached only while it is
    // set: Awake sets it before attaching, and the destructor detaches them.
    PlayHost& h = PlayHost::Get();
    h.currentLevel = [] { return GameController::Instance->currentLevel; };
    h.currentMode = [] { return GameController::Instance->currentMode; };
    h.isHintOpened = [] { return GameController::Instance->isHintOpenned; };
    h.finishLevel = [] { GameController::Instance->FinishLevel(); };
    h.gameOver = [] { GameController::Instance->GameOver(); };
    h.recordWin = [] { GameController::Instance->RecordWin(); };
    h.doneLevel = [] { GameController::Instance->DoneLevel(); };
    h.openHint = [] { GameController::Instance->OpenHint(); };
}

// Undoes AttachToPlay field by field. A hook added there needs clearing here too, or play would
// call through a null Instance once the flow is gone.
void DetachFromPlay() {
    PlayHost& h = PlayHost::Get();
    h.currentLevel = nullptr;
    h.currentMode = nullptr;
    h.isHintOpened = nullptr;
    h.finishLevel = h.gameOver = h.recordWin = h.doneLevel = h.openHint = nullptr;
}
}  // namespace

// Takes over only the level manager and the win pause. The attempt stamp, guest callbacks and
// progress flags start at their defaults, so a copy does not inherit a level in progress.
GameController::GameController(const GameController& o)
    : engine::ComponentT<GameController>(o), levelManager(o.levelManager), timeWaitShowWin(o.timeWaitShowWin) {}

void GameController::Awake() {
    // A second controller stops here: it attaches nothing to play, reads no settings and leaves
    // the first one in force.
    if (Instance) return;
    Instance = this;
    AttachToPlay();
    if (auto* world = engine::World::Current(); world && world->GetAssets().Exists("scene.json")) {
        auto text = world->GetAssets().LoadText("scene.json");
        std::string why;
        auto j = engine::ParseDataJson(text ? *text : std::string(), why);
        if (!why.empty()) engine::LogError("GAME CONTROLLER: scene.json unreadable (" + why + ")");
        if (j.is_object() && j.contains("timeWaitShowWin")) {
            const auto& t = j["timeWaitShowWin"];
            // Accepts 0 to 60 inclusive. A value of -1 or 61 is logged and the present wait, 0.5
            // by default, stays.
            if (t.is_number() && t.get<double>() >= 0 && t.get<double>() <= 60) timeWaitShowWin = t.get<float>();
            else engine::LogError("GAME CONTROLLER: scene.json \"timeWaitShowWin\" is not a wait in seconds");
        }
    }
    Init();
}

GameController::~GameController() {
    // Waiting routines use this object's fields, so they stop before it goes. A copy that is not
    // Instance then returns, leaving the live controller's hooks alone.
    StopAllCoroutines();
    if (Instance != this) return;
    Instance = nullptr;
    DetachFromPlay();
}

// Prefers the cached pointer, then the global instance, then a search of the world's tree. The
// result can still be null, so callers test it.
LevelManager* GameController::Levels() const {
    if (levelManager) return levelManager;
    if (LevelManager::Instance) return LevelManager::Instance;
    if (auto* world = engine::World::Current()) return world->Root().GetComponentInChildren<LevelManager>();
    return nullptr;
}

void GameController::Init() {
    if (!levelManager) levelManager = Levels();
    if (levelManager) levelManager->Init();
    canClickChangePopup = true;
}

void GameController::SetUp(int level, GameMode mode, bool) {
    engine::Log("SET UP GAME " + std::to_string(level) + " " + GameModeName(mode));
    // An ordinary level ends guest play, so the callbacks and the guest level are dropped.
    // PlayGuest passes kGuestLevel and so keeps what it has just set.
    if (level != LevelManager::kGuestLevel) {
        guestEnd_ = nullptr;
        guestLeave_ = nullptr;
        if (LevelManager* lm = Levels()) {
            lm->guestLevel.reset();
            lm->guestTitle.clear();
        }
    }
    didRevive = false;
    // Clear below may raise the stamp again, say from 4 to 6 in one call; that works because
    // waiting sequences test only for a difference.
    ++attempt_;
    if (auto* lm = Levels(); lm && lm->selectedLevelMap) Clear();
    if (mode == GameMode::Challenge) PrefInfo::ClearNotiChallenge();
    loadedLevelCount = 1;
    winRecorded_ = false;
    StartCoroutine(PrepareLevel(level, mode));
}

engine::Routine GameController::PrepareLevel(int level, GameMode mode) {
    settingUp_ = true;
    // Until the load returns, FinishLevel, RecordWin and GameOver ignore reports from the old
    // level, which would otherwise be credited to the new currentLevel.
    leaving_ = true;
    ++countGame;
    isLevelDone = false;
    currentEarnedCoin = 0;
    // Compared before currentLevel and currentMode are overwritten: a hint opened on level 7 stays
    // open when level 7 is set up again in the same mode, and closes for level 8.
    if (level != currentLevel || mode != currentMode) isHintOpenned = false;
    currentLevel = level;
    currentMode = mode;
    LevelManager* lm = Levels();
    if (lm) co_await lm->SetUp(level, mode);
    leaving_ = false;
    if (!lm || lm->lastSetUpFailed) {
        settingUp_ = false;
        LevelFailedToLoad(level, mode);
        co_return;
    }
    isPlaying = true;
    isPausing = false;
    didRevive = false;
    ++playCount;
    // Play is already on; IsSettingUp stays true for this further half second.
    co_await engine::WaitForSeconds(0.5);
    canClickChangePopup = true;
    settingUp_ = false;
}

// A level that cannot be read leaves no empty play screen behind: the player
// is told and taken home, and nothing stored changes.
void GameController::LevelFailedToLoad(int level, GameMode mode) {
    engine::LogError("GAME CONTROLLER: LEVEL " + std::to_string(level) + " " + GameModeName(mode) +
                     " COULD NOT BE LOADED");
    isPlaying = false;
    // isLevelDone makes GameOver return early, and loadedLevelCount at 0 does the same for
    // FinishLevel and RecordWin, so a level that failed to load can be neither won nor lost.
    isLevelDone = true;
    loadedLevelCount = 0;
    auto& screens = FlowScreens::Get();
    screens.SetHud(false);
    if (auto* c = Controller::Instance) c->SetUpHome();
    else { screens.ShowHome(); Clear(); }
    isHintOpenned = false;
    canClickChangePopup = true;
    screens.ShowMessage("MESSAGE", "This level could not be loaded. Please try another one.");
}

void GameController::PlayPlain(GameMode mode) {
    isPlaying = true;
    if (auto* gp = CurrentGameplay()) gp->OnPlay();
    LevelManager* lm = Levels();
    if (lm) lm->CheckRandom(mode);
    // RandomLevelIndex reads currentMode, so the mode is set before the draw. Without a level
    // manager the level falls back to 1.
    currentMode = mode;
    const int level = lm && lm->isRandom ? RandomLevelIndex() : (lm ? lm->GetMaxLevelCanPlay(mode) : 1);
    SetUp(level, mode);
    FadeMusic(0.5f, 0.5f);
}

void GameController::PlayHome() { PlayPlain(GameMode::RoridAdove); }
void GameController::SetUpPlayChallenge() { PlayPlain(GameMode::Challenge); }

void GameController::PlayGuest(const LevelFile& level, std::function<void(bool)> onEnd,
                               std::function<void()> onLeave) {
    LevelManager* lm = Levels();
    if (!lm) return;
    lm->guestLevel = level;
    guestEnd_ = std::move(onEnd);
    guestLeave_ = std::move(onLeave);
    FlowScreens::Get().SetHud(true);
    SetUp(LevelManager::kGuestLevel, GameMode::RoridAdove);
}

bool GameController::LeaveGuest() {
    if (!IsGuestLevel() || !guestLeave_) return false;
    // Moved to a local first, because leave() may start another guest level and fill guestLeave_
    // again. It runs last, after SetupHome has cleared the old level and voided its pending end.
    auto leave = std::move(guestLeave_);
    guestLeave_ = nullptr;
    guestEnd_ = nullptr;  // a win or loss still on its way is not announced
    SetupHome();
    leave();
    return true;
}

bool GameController::IsGuestLevel() const {
    LevelManager* lm = Levels();
    return currentLevel == LevelManager::kGuestLevel && lm && lm->guestLevel.has_value();
}

engine::Routine GameController::GuestEndIE(bool won) {
    const int attempt = attempt_;
    co_await engine::WaitForSeconds(timeWaitShowWin);
    if (attempt != attempt_) co_return;
    if (guestEnd_) {
        // Called through a copy: the callback may start another level or leave this one, which
        // resets guestEnd_ while the function is still running.
        auto end = guestEnd_;
        end(won);
    } else if (won) {
        FlowScreens::Get().SetHud(false);
        if (auto* c = Controller::Instance) c->SetUpHome();
        else FlowScreens::Get().ShowHome();
        FlowScreens::Get().ShowMessage("SOLVED", "You solved this level!");
    } else {
        Replay();
    }
}

void GameController::FinishLevel() {
    ++finishCalls;
    if (loadedLevelCount <= 0 || leaving_) return;
    if (IsGuestLevel()) {
        // Nothing stored: a guest level is nobody's progress.
        loadedLevelCount = 0;
        isPlaying = false;
        isLevelDone = true;
        Play(SFX::endgame, 0.8f);
        engine::Log("FINISH GUEST LEVEL");
        StartCoroutine(GuestEndIE(true));
        return;
    }
    RecordWin();  // already done when the worm reached the exit; a skip records here
    // Set after RecordWin, which stores nothing at 0. From here a repeated finish report returns
    // early, so clearing winRecorded_ cannot lead to a second payment.
    loadedLevelCount = 0;
    winRecorded_ = false;
    isPlaying = false;
    canClickChangePopup = false;
    isHintOpenned = false;
    Play(SFX::endgame, 0.8f);
    isLevelDone = true;
    engine::Log("FINISH LEVEL " + std::to_string(currentLevel));

    // Runs after RecordWin, because it asks whether the highest playable level has been passed.
    // recordedCoins_ still holds the right amount when the win was stored earlier and the call
    // above did nothing.
    CheckRandom();
    currentEarnedCoin = recordedCoins_;
    StartCoroutine(WinIE());
}

// One transaction: a kill or a full disk leaves the whole win or none of it.
void GameController::RecordWin() {
    if (loadedLevelCount <= 0 || winRecorded_ || IsGuestLevel() || leaving_) return;
    winRecorded_ = true;
    const int level = currentLevel;
    const GameMode mode = currentMode;
    // The batch lives until the function returns, so the stores down to the hint bar step belong
    // to it. Moving one out of this scope would break the single transaction.
    engine::PreferenceBatch batch(PrefInfo::Store());
    if (PrefInfo::IsLevelPassed(level, mode)) {
        isFirstTimePassLevel = false;
        recordedCoins_ = COIN_REWARD_ENDGAME_AGAIN;
    } else {
        isFirstTimePassLevel = true;
        PrefInfo::PassLevel(level, mode);
        recordedCoins_ = COIN_REWARD_ENDGAME;
    }
    // Also on a repeat win: a store that holds a passed level with its
    // successor still shut (damaged or edited) must not strand the player.
    const bool beyondUnlocked = mode == GameMode::Challenge && level + 1 > Controller::GetMaxLevel();
    // With GetMaxLevel() at 20, winning challenge level 20 gives 21 > 20, so level 21 stays shut
    // here. Otherwise the unlocked count rises only if the next level was still closed, so a
    // repeat win does not count it twice.
    if (!beyondUnlocked && !PrefInfo::IsLevelOpenned(level + 1, mode)) {
        PrefInfo::OpenLevel(level + 1, mode);
        PrefInfo::SetTotalUnlockedLevel(PrefInfo::SaturatingAdd(PrefInfo::GetTotalUnlockedLevel(mode), 1), mode);
    }
    // The win screen's coin flight and its hint bar only show what is stored
    // here, so the counters wait for the flight rather than jump and fall back.
    FlowScreens::Get().HoldWonCoins(recordedCoins_);
    CoinGrant::Grant(recordedCoins_);
    if (isFirstTimePassLevel) FlowScreens::Get().GainHintBar();
}

void GameController::CheckRandom() {
    LevelManager* lm = Levels();
    if (!lm) return;
    const int m = lm->GetMaxLevelCanPlay(currentMode);
    // With 50 levels, m = 51 is past the end and turns random play on; m = 50 does so only once
    // level 50 is passed.
    lm->isRandom = m > lm->GetTotalLevel(currentMode) ? true : PrefInfo::IsLevelPassed(m, currentMode);
}

engine::Routine GameController::WinIE() {
    const int attempt = attempt_;
    const int level = currentLevel;
    co_await engine::WaitForSeconds(timeWaitShowWin);
    // Comes before the attempt test, so the challenge unlock is still checked when the player has
    // already moved on; only its announcement is dropped then.
    if (isFirstTimePassLevel && Controller::IsAtUnlockLevel(level) != -1) {
        const int before = PrefInfo::GetChallengeUnlock();
        Controller::CheckModeChallengeOldPlayer();
        // A block just opened: the player hears of it over the win screen.
        unlockedChallengeBlock_ = PrefInfo::GetChallengeUnlock() != before;
    }
    // The player already replays or plays on: no screens over that level.
    if (attempt != attempt_) {
        unlockedChallengeBlock_ = false;
        co_return;
    }
    AskInterstitial();
    Play(SFX::winSfx, 1);
    Play(SFX::firework, 1, 0.35f);
    auto& screens = FlowScreens::Get();
    screens.SetHud(false);
    screens.ShowWin();
    // Clear raises attempt_, so it has to follow the test above. This routine has already passed
    // it and carries on.
    Clear();
    GDPRHandler::CheckShowCMP_AtLevel(currentLevel);
    if (unlockedChallengeBlock_) {
        unlockedChallengeBlock_ = false;
        screens.ShowChallengeUnlocked();
    }
    co_await engine::WaitForSeconds(1.2);
}

void GameController::GameOver() {
    ++gameOverCalls;
    // A level marked done by DoneLevel or an earlier outcome cannot be lost, so a death during the
    // win sequence changes nothing.
    if (isLevelDone || leaving_) return;
    isPlaying = false;
    isLevelDone = true;
    if (IsGuestLevel()) {
        FlowScreens::Get().CheckHudButtons();
        Play(SFX::endgamefail, 0.8f, 0.5f);
        StartCoroutine(GuestEndIE(false));
        return;
    }
    PlayHost::Get().LogEvent("LEVEL_LOSE_" + std::to_string(int(currentMode)) + "_" + FormatLevelNumber(currentLevel));
    FlowScreens::Get().CheckHudButtons();
    Play(SFX::endgamefail, 0.8f, 0.5f);
    StartCoroutine(LoseIE());
}

engine::Routine GameController::LoseIE() {
    const int attempt = attempt_;
    // With the defaults, the larger of 0.5 and 1.4 gives 1.4 seconds; a scene value of 3 for the
    // win makes a loss wait 3 as well.
    co_await engine::WaitForSeconds(std::max(timeWaitShowWin, timeWaitShowLose));
    if (attempt != attempt_) {
        unlockedChallengeBlock_ = false;
        co_return;
    }
    AskInterstitial();
    auto& screens = FlowScreens::Get();
    screens.SetHud(false);
    screens.ShowLose();
    Clear();
}

void GameController::NextLevel() {
    engine::Log("NEXT LEVEL");
    currentEarnedCoin = 0;
    isHintOpenned = false;
    LevelManager* lm = Levels();
    if (!lm) return;
    const int level = currentLevel;
    const GameMode mode = currentMode;
    auto& screens = FlowScreens::Get();
    // For example, after challenge level 20 with GetMaxLevel() at 20 and 50 levels in all, the
    // checkpoint replaces level 21 as long as the highest playable level is below 50.
    if (mode == GameMode::Challenge && level + 1 > Controller::GetMaxLevel() &&
        lm->GetMaxLevelCanPlay(GameMode::Challenge) < lm->GetTotalLevel(GameMode::Challenge)) {
        screens.ShowCheckpoint();
        return;
    }
    screens.SetHud(true);
    if (level < lm->GetTotalLevel(mode)) {
        const bool random = lm->isRandom && PrefInfo::ReadInt("RandomLevel", 1) == 1;
        SetUp(random ? RandomLevelIndex() : level + 1, mode);
        return;
    }
    SetUp(RandomLevelIndex(), mode);
    const std::string key = "First_Finish_All" + GameModeName(mode);
    // The key includes the mode name, so each mode has its own first finish and its own
    // congratulation.
    if (!PrefInfo::Store().HasKey(key)) {
        lm->isRandom = true;
        PrefInfo::Store().SetInt(key, 1);
        screens.ShowMessage("CONGRATULATIONS", "You have finished all levels. New levels are coming soon!");
    }
}

int GameController::RandomLevelIndex() {
    LevelManager* lm = Levels();
    const int T = lm ? lm->GetTotalLevel(currentMode) : 0;
    if (T <= 1) return 1;
    // For T = 10, L is 3 and the result lies in 3..9, leaving out the earliest levels. For T = 2,
    // L is 0 and the clamp gives 1. The early return for T <= 1 keeps the clamp's lower bound from
    // passing its upper one.
    const int L = int(T * 0.3);
    auto& rand = engine::World::Current()->Rand();
    int level = rand.Range(L, T);
    for (int i = 0; i < 5; ++i) {
        if (level == currentLevel) {
            if (level < T - 3) level += rand.Range(1, T - level);
            else level -= rand.Range(2, level - L);
        }
        if (PrefInfo::IsLevelOpenned(level, currentMode)) break;
    }
    // Small level lists could step outside the range; the draw always lies in
    // L..T-1 and is a real level.
    return std::clamp(level, std::max(L, 1), T - 1);
}

void GameController::QuickSkip() {
    canClickChangePopup = false;
    isHintOpenned = false;
    didRevive = false;
    const int level = currentLevel;
    const GameMode mode = currentMode;
    // Marks the level passed and opens the next one directly, without the coins, hint step or win
    // screen that FinishLevel brings.
    PrefInfo::PassLevel(level, mode);
    LevelManager* lm = Levels();
    if (lm && level < lm->GetTotalLevel(mode)) {
        if (!PrefInfo::IsLevelOpenned(level + 1, mode)) {
            PrefInfo::OpenLevel(level + 1, mode);
            PrefInfo::SetTotalUnlockedLevel(PrefInfo::SaturatingAdd(PrefInfo::GetTotalUnlockedLevel(mode), 1), mode);
        }
        SetUp(level + 1, mode);
    } else {
        SetUp(RandomLevelIndex(), mode);
    }
}

void GameController::SkipLevel() {
    // Outside test mode a skip counts as a full win: FinishLevel stores it and pays the coins.
    if (Controller::Instance && Controller::Instance->isTest) QuickSkip();
    else FinishLevel();
}

void GameController::Replay() {
    // Voids a win or lose sequence still waiting from the last attempt. isHintOpenned is left
    // alone, so a hint already opened stays open for the replay.
    ++attempt_;
    winRecorded_ = false;
    didRevive = false;
    isLevelDone = false;
    // A fresh attempt can be won again (a guest level replayed after its win).
    loadedLevelCount = 1;
    currentEarnedCoin = 0;
    ++playCount;
    ++countGame;
    isPlaying = true;
    isPausing = false;
    canClickChangePopup = true;
    StartCoroutine(ReplayIE());
}

// The replayed level is read again; if that fails now, the player goes home
// as after any failed set-up.
engine::Routine GameController::ReplayIE() {
    LevelManager* lm = Levels();
    if (!lm) co_return;
    const int level = currentLevel;
    const GameMode mode = currentMode;
    leaving_ = true;
    co_await lm->SetUp(level, mode);
    leaving_ = false;
    if (lm->lastSetUpFailed) LevelFailedToLoad(level, mode);
}

void GameController::SetupHome() {
    Clear();
    isHintOpenned = false;
}

void GameController::Clear() {
    // Also reached from GamePlayManager::BackToHome, so leaving by that path cancels pending
    // screens too.
    ++attempt_;  // the level is left: a pending win or lose screen is not for the next one
    if (auto* gpm = GamePlayManager::Instance) gpm->Clear();
    if (LevelManager* lm = Levels(); lm && lm->selectedLevelMap) lm->selectedLevelMap->Deactive();
}

void GameController::DoneLevel() {
    isLevelDone = true;
    FlowScreens::Get().CheckHudButtons();
}

void GameController::StopShowWinToPlayChallenge() {
    // The level's coins were stored at the win.
    StopAllCoroutines();
    // The stopped routine may have been a set-up in mid-load, which would leave this true and make
    // every later win or loss be ignored.
    leaving_ = false;
}

void GameController::Revive() {
    // GameOver leaves loadedLevelCount as it was, so clearing isLevelDone is enough for the
    // revived level to be won or lost again.
    isLevelDone = false;
    didRevive = true;
    ContinueGame();
    if (auto* gpm = GamePlayManager::Instance) gpm->Revive();
}

void GameController::PauseGame() {
    if (auto* sound = SoundManager::Instance) sound->PauseSFX();
    canClickChangePopup = false;
    isPlaying = false;
    isPausing = true;
    if (auto* gpm = GamePlayManager::Instance) gpm->OnPause();
}

// Undoes PauseGame. Revive calls it as well, so it also has to work when no pause came before.
void GameController::ContinueGame() {
    isPlaying = true;
    isPausing = false;
    if (auto* sound = SoundManager::Instance) sound->ContinueSFX();
    canClickChangePopup = true;
    if (auto* gpm = GamePlayManager::Instance) gpm->OnUnPause();
}

void GameController::EndGame() {
    isPlaying = false;
    canClickChangePopup = false;
}

void GameController::ReloadLevel() {
    SetUp(currentLevel, currentMode);
    currentEarnedCoin = 0;
}

void GameController::CheckHeart() {
    const int64_t seconds = DateTime::Now().TotalSeconds() - PrefInfo::GetLastDieTime().TotalSeconds();
    const int64_t minutes = seconds > 0 ? seconds / 60 : 0;  // a clock set back refills nothing
    // For example, 5700 seconds are 95 minutes, and 95 / 30 drops the remainder and adds 3 lives.
    // The next line caps the sum at TotalExtraLife().
    const int lives = PrefInfo::SaturatingAdd(PrefInfo::GetHeart(), minutes / REFILLTIME);
    PrefInfo::SetHeart(std::min(lives, PrefInfo::TotalExtraLife()));
}

engine::Routine GameController::HomeSetUpIE() {
    co_await engine::WaitForSeconds(0.1);
    if (auto* c = Controller::Instance) c->SetUpHome();
}

engine::Routine GameController::RateWaitIE() {
    auto& screens = FlowScreens::Get();
    // With no dialog attached the Is...Shown calls return false, so both waits end at once and the
    // next level follows.
    screens.ShowRate();
    while (screens.IsRateShown()) co_await engine::WaitNextFrame();
    if (PrefInfo::ReadInt("Rate", 0) == 1) {
        screens.ShowMessage("MESSAGE", "Thanks for your rate!");
        while (screens.IsMessageShown()) co_await engine::WaitNextFrame();
    }
    SetUp(currentLevel + 1, currentMode);
}
