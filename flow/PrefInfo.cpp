/*
 * Maps each record of the game to a text key in the current store. Typed reads go through ReadInt,
 * ReadFloat or ReadString, which tell a missing key from a value of the wrong type, and ReadCount
 * adds a floor of zero for balances. Writers put the value in the store first; the coin writers
 * and the booster additions then raise a notification, so a listener that reads back sees the new
 * value. A getter's default is what a player with no record has, so it must match the default used
 * when adding to the same key.
 */
#include "flow/PrefInfo.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/Converter.h"

PrefNotification PrefInfo::onCoinChange;
PrefNotification PrefInfo::onHintChanged;
PrefNotification PrefInfo::onUndoChanged;
PrefNotification PrefInfo::onSkipChanged;
// Each game's own (engine/WorldScoped.h).
static const bool notificationsScoped =
    engine::ScopeToWorld(PrefInfo::onCoinChange) && engine::ScopeToWorld(PrefInfo::onHintChanged) &&
    engine::ScopeToWorld(PrefInfo::onUndoChanged) && engine::ScopeToWorld(PrefInfo::onSkipChanged);

// These texts are the stored keys themselves: changing one leaves the values already saved under
// the old text unread.
const std::string PrefInfo::CurrentDailyIndexStr = "CurrentDailyIndex";
const std::string PrefInfo::DayClaimed = "DayClaimed";
const std::string PrefInfo::Complete7DayStr = "Complete7Day";
const std::string PrefInfo::LastDayLoginStr = "LastDayLogin";

int PrefNotification::Add(Listener listener) {
    // Ids start at 1 and are not reused, so a late Remove with an old id cannot take off a newer
    // listener.
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void PrefNotification::Remove(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == id) { listeners_.erase(it); return; }
}

void PrefNotification::Raise() const {
    // A listener may detach itself while being told.
    auto copy = listeners_;
    for (auto& [id, listener] : copy)
        if (listener) listener();
}

void PrefInfo::Start() {
    onHintChanged.Raise();
    onUndoChanged.Raise();
    onSkipChanged.Raise();
}

engine::PreferenceStore& PrefInfo::Store() {
    // Looked up at each call because the current world can change. The fallback lives as long as
    // the process, so values written without a world stay readable until then.
    if (auto* w = engine::World::Current()) return w->Prefs();
    static engine::MemoryPreferenceStore fallback;
    return fallback;
}

namespace {
void ReportBadValue(const std::string& key, const std::string& expected) {
    engine::LogError("PREFS: BAD VALUE " + key + " (not " + expected + "), READ AS DEFAULT");
}
}  // namespace

// A store answers the default both for a missing key and for a value of
// another type; a second read with another default tells the two apart.
int PrefInfo::ReadInt(const std::string& key, int defaultValue) {
    auto& s = Store();
    const int v = s.GetInt(key, defaultValue);
    if (v != defaultValue || !s.HasKey(key)) return v;
    // With default 0 and a stored 0, the second read asks with 1 and still gets 0, so the value is
    // sound; a stored text gives back 1 and is reported. At INT_MAX the other default lies one
    // below, as adding would overflow.
    const int alt = defaultValue == INT_MAX ? defaultValue - 1 : defaultValue + 1;
    if (s.GetInt(key, alt) == alt) ReportBadValue(key, "an int");
    return defaultValue;
}

float PrefInfo::ReadFloat(const std::string& key, float defaultValue) {
    auto& s = Store();
    const float v = s.GetFloat(key, defaultValue);
    // A stored NaN equals no default, so it enters this branch, where isfinite turns it and the
    // infinities into the default.
    if (!(v == defaultValue) || !s.HasKey(key)) {
        if (std::isfinite(v)) return v;
        ReportBadValue(key, "a finite float");
        return defaultValue;
    }
    // The second default must differ from the first. For 1e9 adding 1 is lost to float rounding,
    // so half of it, 5e8, is used; infinity survives both steps and falls to 1.
    float alt = defaultValue + 1.0f;
    if (alt == defaultValue) alt = defaultValue * 0.5f;
    if (alt == defaultValue) alt = 1.0f;
    if (s.GetFloat(key, alt) == alt) ReportBadValue(key, "a float");
    return defaultValue;
}

std::string PrefInfo::ReadString(const std::string& key, const std::string& defaultValue) {
    auto& s = Store();
    std::string v = s.GetString(key, defaultValue);
    if (v != defaultValue || !s.HasKey(key)) return v;
    // Appending a character gives a text that can never equal the default, even when that is
    // empty.
    const std::string alt = defaultValue + "\x01";
    if (s.GetString(key, alt) == alt) ReportBadValue(key, "a text");
    return defaultValue;
}

DateTime PrefInfo::ReadDate(const std::string& key, const DateTime& fallback) {
    // A value of another type also arrives here as empty text, already reported by ReadString, and
    // so gives the fallback.
    const std::string text = ReadString(key, "");
    if (text.empty()) return fallback;
    DateTime t;
    if (Converter::TryStringToDate(text, t)) return t;
    engine::LogError("PREFS: BAD DATE " + key + " \"" + text + "\", READ AS DEFAULT");
    return fallback;
}

int PrefInfo::SaturatingAdd(int64_t stored, int64_t amount) {
    // The 64-bit sum holds any two 32-bit values; callers must not pass amounts near the 64-bit
    // limits. 2147483647 plus 100 stays 2147483647.
    const int64_t sum = stored + amount;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

int PrefInfo::ReadCount(const std::string& key, int defaultValue) {
    const int v = ReadInt(key, defaultValue);
    if (v >= 0) return v;
    engine::LogError("PREFS: BAD VALUE " + key + " (a negative count), READ AS 0");
    return 0;
}

int PrefInfo::AddToInt(const std::string& key, int64_t amount, int defaultValue) {
    // Built on ReadInt, not ReadCount, so a negative stored value is added to as it stands. No
    // listener is told, and the new value is returned.
    const int v = SaturatingAdd(ReadInt(key, defaultValue), amount);
    Store().SetInt(key, v);
    return v;
}

std::string PrefInfo::LevelKey(int level, GameMode mode) {
    // LevelManager::GetMaxLevelCanPlay looks these keys up in a full read of the store, so both
    // must build them here.
    return "LOCK_" + std::to_string(level) + "_" + GameModeName(mode);
}
std::string PrefInfo::TotalUnlockedKey(GameMode mode) { return "TotalUnlockedLevel_" + GameModeName(mode); }

// A passed level holds 2 and therefore counts as opened too.
bool PrefInfo::IsLevelOpenned(int level, GameMode mode) { return ReadInt(LevelKey(level, mode), 0) > 0; }
bool PrefInfo::IsLevelPassed(int level, GameMode mode) { return ReadInt(LevelKey(level, mode), 0) > 1; }
// Writes 1 whatever is stored, which takes a passed level back to opened; LevelManager::Start asks
// IsLevelOpenned first for this reason.
void PrefInfo::OpenLevel(int level, GameMode mode) { Store().SetInt(LevelKey(level, mode), 1); }
void PrefInfo::PassLevel(int level, GameMode mode) { Store().SetInt(LevelKey(level, mode), 2); }
int PrefInfo::GetTotalUnlockedLevel(GameMode mode) { return ReadInt(TotalUnlockedKey(mode), 1); }
void PrefInfo::SetTotalUnlockedLevel(int total, GameMode mode) { Store().SetInt(TotalUnlockedKey(mode), total); }

int PrefInfo::GetChallengeUnlock() { return ReadInt("CHALLENGE_UNLOCK", 0); }
void PrefInfo::SetChallengeUnlock(int level) { Store().SetInt("CHALLENGE_UNLOCK", level); }
void PrefInfo::SetNotiChallenge() { Store().SetInt("NOTI_CHALLENGE", 1); }
void PrefInfo::ClearNotiChallenge() { Store().SetInt("NOTI_CHALLENGE", 0); }
bool PrefInfo::IsNotiChallenge() { return ReadInt("NOTI_CHALLENGE", 0) == 1; }

namespace {
// A booster may not go below zero: such a change is refused silently.
void AddBooster(const char* key, int defaultValue, int c, const PrefNotification& changed) {
    // Widened before adding, so the sign test sees the true sum. With 3 held, -3 stores 0 and
    // raises the notice, while -5 gives -2 and changes nothing.
    const int64_t sum = int64_t(PrefInfo::ReadCount(key, defaultValue)) + c;
    if (sum < 0) return;
    // Adding 0 serves only to clamp the sum to the int range.
    PrefInfo::Store().SetInt(key, PrefInfo::SaturatingAdd(sum, 0));
    changed.Raise();
}
}  // namespace

int PrefInfo::GetHint() { return ReadCount("Hint", 1); }
void PrefInfo::SetHint(int c) { Store().SetInt("Hint", c); }
void PrefInfo::AddHint(int c) { AddBooster("Hint", 1, c, onHintChanged); }
// The 10 here and in AddUndo must stay equal: with nothing stored, AddUndo(-1) writes 9, one less
// than was shown. The same holds for the hint and skip pairs.
int PrefInfo::GetUndo() { return ReadCount("Undo", 10); }
void PrefInfo::SetUndo(int c) { Store().SetInt("Undo", c); }
void PrefInfo::AddUndo(int c) { AddBooster("Undo", 10, c, onUndoChanged); }
int PrefInfo::GetSkip() { return ReadCount("Skip", 0); }
void PrefInfo::SetSkip(int c) { Store().SetInt("Skip", c); }
void PrefInfo::AddSkip(int c) { AddBooster("Skip", 0, c, onSkipChanged); }

bool PrefInfo::IsUsingAd() { return ReadInt("AdEnabled", 1) == 1; }
void PrefInfo::SetAd(bool active) { Store().SetInt("AdEnabled", active ? 1 : 0); }
// Returns the count with this view included, kept apart for each v.
int PrefInfo::ViewAd(const std::string& v) { return AddToInt(v + "AD", 1); }
int PrefInfo::GetViewedAd(const std::string& v) { return ReadInt(v + "AD", 0); }
void PrefInfo::CountGameOpen() { AddToInt("OPEN_COUNT", 1); }
int PrefInfo::GetOpenCount() { return ReadInt("OPEN_COUNT", 0); }

std::string PrefInfo::GetLevelStats(int level, GameMode mode) {
    // Two digits, the stars and then the unlock flag, so level 1 starts as 0 stars and unlocked.
    return ReadString("Stats_" + std::to_string(level) + "_" + GameModeName(mode), level == 1 ? "01" : "00");
}
void PrefInfo::SetLevelStats(int level, GameMode mode, int totalStar, int isUnlocked) {
    // 2 stars and flag 1 are stored as "21". There is no separator, so each value must be a single
    // digit for the pair to be told apart.
    Store().SetString("Stats_" + std::to_string(level) + "_" + GameModeName(mode),
                      std::to_string(totalStar) + std::to_string(isUnlocked));
}
bool PrefInfo::IsLevelHinted(int level, GameMode mode) {
    // This key holds the mode's number where LevelKey and the stats use its name: renumbering the
    // modes would move these records, renaming them the others.
    return ReadInt("Hint_" + std::to_string(level) + "_" + std::to_string(int(mode)), 0) == 1;
}
void PrefInfo::SetLevelHinted(int level, GameMode mode) {
    Store().SetInt("Hint_" + std::to_string(level) + "_" + std::to_string(int(mode)), 1);
}
bool PrefInfo::IsUnlocked(int id, int type) {
    // Item 0 of type 0 needs no record; item 0 of another type does.
    if (id == 0 && type == 0) return true;
    // The key has the type before the id, the reverse of the parameters: IsUnlocked(3, 1) reads
    // "Lock_1_3". SetUnlocked must build it the same way.
    return ReadInt("Lock_" + std::to_string(type) + "_" + std::to_string(id), 0) != 0;
}
void PrefInfo::SetUnlocked(int id, bool active, int type) {
    Store().SetInt("Lock_" + std::to_string(type) + "_" + std::to_string(id), active ? 1 : 0);
    // The record is already written, so unlocking works without a sound manager too.
    if (auto* sound = SoundManager::Instance) {
        sound->PlaySFX(SFX::firework, 1, 0);
        sound->PlaySFX(SFX::clap, 1, 0);
        sound->PlaySFX(SFX::unlockSkin, 1, 0);
    }
}
// Item 0 is on whatever is stored for it.
bool PrefInfo::GetItemStatus(int id) { return id == 0 || ReadInt("Equipment_" + std::to_string(id), 0) != 0; }
void PrefInfo::SetItemStatus(int id, bool status) { Store().SetInt("Equipment_" + std::to_string(id), status ? 1 : 0); }
int PrefInfo::GetCurrentSkin(int type) { return ReadInt("Skin" + std::to_string(type), 0); }
void PrefInfo::SetCurrentSkin(int c, int type) { Store().SetInt("Skin" + std::to_string(type), c); }
int PrefInfo::GetCoin() { return ReadCount("Coin", 0); }
void PrefInfo::SetCoin(int total) {
    Store().SetInt("Coin", total);
    onCoinChange.Raise();
}
void PrefInfo::AddCoin(int total) {
    // GetCoin reads a negative stored balance as 0, so the amount is added to 0 then. A grant that
    // passes the int range stops at 2147483647.
    Store().SetInt("Coin", SaturatingAdd(GetCoin(), total));
    onCoinChange.Raise();
}
int PrefInfo::GetPlayTime(int id) { return ReadInt("PlayTime" + std::to_string(id), 0); }
void PrefInfo::SetPlayTime(int c, int id) { Store().SetInt("PlayTime" + std::to_string(id), c); }
void PrefInfo::IncreasePlayTime(int am, int id) { AddToInt("PlayTime" + std::to_string(id), am); }
float PrefInfo::GetIQ() { return ReadFloat("IQ", 85.f); }
void PrefInfo::SetIQ(float c) { Store().SetFloat("IQ", c); }
std::string PrefInfo::GetName() { return ReadString("PlayerName", "You"); }
void PrefInfo::SetName(const std::string& name) { Store().SetString("PlayerName", name); }
float PrefInfo::GetSensitivity() { return ReadFloat("Sensitivity", 0.5f); }
void PrefInfo::SetSensitivity(float total) { Store().SetFloat("Sensitivity", total); }
bool PrefInfo::isDarkMode() { return ReadInt("DARK_MODE", 0) == 1; }
void PrefInfo::SetDarkMode(bool dark) { Store().SetInt("DARK_MODE", dark ? 1 : 0); }
int PrefInfo::GetInterCount() { return ReadInt("INTERAD_COUNT", 0); }
void PrefInfo::IncreaseInterCount() { AddToInt("INTERAD_COUNT", 1); }
int PrefInfo::GetGameCount() { return ReadInt("GAME_COUNT", 0); }
void PrefInfo::IncreaseGameCount() { AddToInt("GAME_COUNT", 1); }
// Asks whether the key exists, not what it holds: the first IncreaseGameCount ends the new game,
// and so would a stored 0.
bool PrefInfo::IsNewGame() { return !Store().HasKey("GAME_COUNT"); }

int PrefInfo::GetHeart() {
    // The stored count is left untouched while lives are unlimited, so it applies again once that
    // is switched off.
    if (IsUnlimited()) return TotalExtraLife();
    // With no record the lives are full, so a raised total also raises what such a player starts
    // with.
    return ReadCount("Heart", TotalExtraLife());
}
void PrefInfo::SetHeart(int c) { Store().SetInt("Heart", c); }
int PrefInfo::TotalExtraLife() { return ReadCount("TotalExtraLife", 5); }
void PrefInfo::SetTotalExtraLife(int total) { Store().SetInt("TotalExtraLife", total); }
bool PrefInfo::IsUnlimited() { return ReadInt("UnlimitedHeart", 0) == 1; }
void PrefInfo::SetUnlimited(bool active) { Store().SetInt("UnlimitedHeart", active ? 1 : 0); }

DateTime PrefInfo::GetLastDieTime() {
    const DateTime now = DateTime::Now();
    // No record is a normal state and reads as now without an error line.
    if (!Store().HasKey("LastDieTime")) return now;
    const std::string text = ReadString("LastDieTime", "");
    DateTime t;
    // Reads the invariant form that SetLastDieTime writes, not the Converter form of ReadDate, so
    // the two readers cannot be exchanged.
    if (DateTime::TryParseInvariant(text, t)) return t;
    engine::LogError("PREFS: BAD VALUE LastDieTime \"" + text + "\", READ AS NOW");
    return now;
}
void PrefInfo::SetLastDieTime(const DateTime& time) { Store().SetString("LastDieTime", time.ToInvariantString()); }

// The index of today's gift in the seven-day table.
int PrefInfo::CurrentDailyIndex() {
    const int v = ReadCount(CurrentDailyIndexStr, 0);
    // The valid range is 0 to 6. A larger stored index reads as the last gift, so the next claim
    // wraps it back to 0.
    if (v <= 6) return v;
    engine::LogError("PREFS: BAD VALUE " + CurrentDailyIndexStr + " (beyond the 7 daily gifts), READ AS 6");
    return 6;
}
void PrefInfo::SetCurrentDailyGiftIndex() {
    // Index 5 moves to 6; index 6 gives 7, which marks the week complete and starts again at 0.
    // Each call also counts one claim, so it must run once per gift taken.
    const int next = CurrentDailyIndex() + 1;
    if (next > 6) {
        if (!Complete7Day()) SetComplete7Day();
        Store().SetInt(CurrentDailyIndexStr, 0);
    } else {
        Store().SetInt(CurrentDailyIndexStr, next);
    }
    SetDayClaimed();
}
int PrefInfo::GetDayClaim() { return ReadCount(DayClaimed, 0); }
// This total does not wrap with the index: after eight claims from a fresh store it is 8 while the
// index is 1.
void PrefInfo::SetDayClaimed() { AddToInt(DayClaimed, 1); }
bool PrefInfo::Complete7Day() { return ReadInt(Complete7DayStr, 0) != 0; }
void PrefInfo::SetComplete7Day() {
    engine::Log("Complete 7 day");
    Store().SetInt(Complete7DayStr, 1);
}
void PrefInfo::SaveTimeLastLogin(const std::string& time) { Store().SetString(LastDayLoginStr, time); }
std::string PrefInfo::TimeLastDayLogin() { return ReadString(LastDayLoginStr, ""); }

float PrefInfo::Distance(engine::Vec3 a, engine::Vec3 b) {
    // Depth is ignored: (0, 0, 5) and (3, 4, -2) are 5 apart.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
