#pragma once
// Typed view of the preference store for progress, boosters and the other
// records of the game. Nothing is cached: every read and write goes to the
// store at once, so every caller sees the same values.
//
// A stored value of the wrong type reads as the caller's default with one
// error-log line; nothing else is touched. Additions are done in 64 bits and
// saturate at the 32-bit limits, so a large grant never wraps a balance.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/GameMode.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "flow/DateTime.h"

// A change notice with any number of listeners; one with none is skipped.
class PrefNotification {
public:
    using Listener = std::function<void()>;
    int Add(Listener listener);
    void Remove(int id);
    void Clear() { listeners_.clear(); }
    size_t Count() const { return listeners_.size(); }
    void Raise() const;
    PrefNotification& operator+=(Listener listener) { Add(std::move(listener)); return *this; }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

class PrefInfo : public engine::ComponentT<PrefInfo> {
public:
    using OnCoinChange = PrefNotification::Listener;
    static PrefNotification onCoinChange;
    static PrefNotification onHintChanged;
    static PrefNotification onUndoChanged;
    static PrefNotification onSkipChanged;

    // Start-up: listeners show the stored booster counts.
    void Start() override;

    // The store of the running world (an in-memory one when there is none).
    static engine::PreferenceStore& Store();
    // Guarded typed reads used by every key of the game.
    static int ReadInt(const std::string& key, int defaultValue);
    static float ReadFloat(const std::string& key, float defaultValue);
    static std::string ReadString(const std::string& key, const std::string& defaultValue = "");
    // A date stored as text in the Converter form; nothing stored reads as
    // `fallback`, a text that is no such date as `fallback` with an error line.
    static DateTime ReadDate(const std::string& key, const DateTime& fallback);
    // stored + amount, clamped to the 32-bit range.
    static int SaturatingAdd(int64_t stored, int64_t amount);
    static int AddToInt(const std::string& key, int64_t amount, int defaultValue = 0);
    // A count (coins, boosters, lives, days): a stored value below zero, which
    // the game never writes, reads as 0 with one error-log line; the stored
    // value is left as it is.
    static int ReadCount(const std::string& key, int defaultValue);

    // Level state: 0 locked, 1 opened, 2 passed.
    static bool IsLevelOpenned(int level, GameMode mode);
    static bool IsLevelPassed(int level, GameMode mode);
    static void OpenLevel(int level, GameMode mode);
    static void PassLevel(int level, GameMode mode);
    static int GetTotalUnlockedLevel(GameMode mode);
    static void SetTotalUnlockedLevel(int total, GameMode mode);

    static int GetChallengeUnlock();
    static void SetChallengeUnlock(int level);
    static void SetNotiChallenge();
    static void ClearNotiChallenge();
    static bool IsNotiChallenge();

    // Boosters.
    static int GetHint();
    static void SetHint(int c);
    static void AddHint(int c);
    static int GetUndo();
    static void SetUndo(int c);
    static void AddUndo(int c);
    static int GetSkip();
    static void SetSkip(int c);
    static void AddSkip(int c);

    static bool IsUsingAd();
    static void SetAd(bool active);
    static int ViewAd(const std::string& v);
    static int GetViewedAd(const std::string& v);
    static void CountGameOpen();
    static int GetOpenCount();

    // Further records.
    static std::string GetLevelStats(int level, GameMode mode);
    static void SetLevelStats(int level, GameMode mode, int totalStar, int isUnlocked);
    static bool IsLevelHinted(int level, GameMode mode);
    static void SetLevelHinted(int level, GameMode mode);
    static bool IsUnlocked(int id, int type);
    static void SetUnlocked(int id, bool active, int type);
    static bool GetItemStatus(int id);
    static void SetItemStatus(int id, bool status);
    static int GetCurrentSkin(int type);
    static void SetCurrentSkin(int c, int type);
    static int GetCoin();
    static void SetCoin(int total);
    static void AddCoin(int total);
    static int GetPlayTime(int id);
    static void SetPlayTime(int c, int id);
    static void IncreasePlayTime(int am, int id);
    static float GetIQ();
    static void SetIQ(float c);
    static std::string GetName();
    static void SetName(const std::string& name);
    static float GetSensitivity();
    static void SetSensitivity(float total);
    static bool isDarkMode();
    static void SetDarkMode(bool dark);
    static int GetInterCount();
    static void IncreaseInterCount();
    static int GetGameCount();
    static void IncreaseGameCount();
    static bool IsNewGame();

    // Lives.
    static int GetHeart();
    static void SetHeart(int c);
    static int TotalExtraLife();
    static void SetTotalExtraLife(int total);
    static bool IsUnlimited();
    static void SetUnlimited(bool active);
    // Stored in an invariant text form; an unreadable value reads as now.
    static DateTime GetLastDieTime();
    static void SetLastDieTime(const DateTime& time);

    // Seven-day gift.
    static const std::string CurrentDailyIndexStr;
    static const std::string DayClaimed;
    static const std::string Complete7DayStr;
    static const std::string LastDayLoginStr;
    static int CurrentDailyIndex();
    static void SetCurrentDailyGiftIndex();
    static int GetDayClaim();
    static void SetDayClaimed();
    static bool Complete7Day();
    static void SetComplete7Day();
    static void SaveTimeLastLogin(const std::string& time);
    static std::string TimeLastDayLogin();

    static float Distance(engine::Vec3 a, engine::Vec3 b);

    // Keys shared with the controllers.
    static std::string LevelKey(int level, GameMode mode);
    static std::string TotalUnlockedKey(GameMode mode);
};
