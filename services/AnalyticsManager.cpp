/*
 * Queues game events for the analytics service and copies remote settings into the preference
 * store. LogEvent, LogParam and LogLevel note the name in requested, then StartSending normally
 * runs SendIE, which waits and ends in Send, where the service is called. Separately, Start
 * launches FetchIE and ApplyIE: the first waits for isReady, which Init's callback sets, and the
 * second waits for check, which a successful fetch sets, before the values are written. Both
 * services are created on first use unless one was set beforehand.
 */
#include "services/AnalyticsManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/LevelMap.h"
#include "engine/History.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/Controller.h"
#include "flow/PrefInfo.h"
#include "gameplay/PlayHost.h"
#include "services/ads/MasterControl.h"

AnalyticsManager* AnalyticsManager::Instance = nullptr;

// Copies the settings but not the running state: the services are uniquely owned and get created
// anew, and the histories, the counter and the flags start at their defaults.
AnalyticsManager::AnalyticsManager(const AnalyticsManager& o)
    : engine::ComponentT<AnalyticsManager>(o), CanLog(o.CanLog), remoteConfigPath(o.remoteConfigPath) {}

void AnalyticsManager::Awake() {
    if (!Instance) Instance = this;
    // The hook reads Instance at call time, so it must be removed when Instance is cleared, as the
    // destructor does. A second manager leaves the first one's hook in place.
    if (Instance == this) PlayHost::Get().logEvent = [](const std::string& e) { Instance->LogEvent(e); };
}
AnalyticsManager::~AnalyticsManager() {
    // The routines use this object's members, so they are stopped whether or not it is the
    // registered instance.
    StopAllCoroutines();
    if (Instance != this) return;
    Instance = nullptr;
    PlayHost::Get().logEvent = nullptr;
}

std::string AnalyticsManager::GetLevel(int number) {
    char buf[32];
    // The sign is written separately because the width in %03d counts it: -5 would become "-05"
    // instead of "-005". 7 gives "007", and 1234 keeps its four digits.
    std::snprintf(buf, sizeof buf, number < 0 ? "-%03d" : "%03d", number < 0 ? -number : number);
    return buf;
}

AnalyticsService& AnalyticsManager::Analytics() {
    if (!analytics_) {
        auto* w = engine::World::Current();
        std::filesystem::path file;
        if (w && !w->App().dataFolder.empty()) file = w->App().dataFolder / LocalAnalyticsService::FILE_NAME;
        analytics_ = std::make_unique<LocalAnalyticsService>(file);
    }
    return *analytics_;
}

RemoteConfigService& AnalyticsManager::RemoteConfig() {
    if (!remote_) {
        // An explicit path wins over the data folder. It is read when the service is created, so
        // setting it after the first call has no effect on that service.
        std::filesystem::path file = remoteConfigPath;
        auto* w = engine::World::Current();
        if (file.empty() && w && !w->App().dataFolder.empty())
            file = w->App().dataFolder / FileRemoteConfigService::FILE_NAME;
        remote_ = std::make_unique<FileRemoteConfigService>(file);
    }
    return *remote_;
}

void AnalyticsManager::Send(const std::string& name, std::vector<AnalyticsParam> params) {
    // The service gets the parameters before they are moved into the history; swapping these steps
    // would send an empty list.
    Analytics().LogEvent(name, params);
    sent.push_back({name, std::move(params)});
    engine::KeepRecent(sent);
}

void AnalyticsManager::StartSending(const std::string& name, std::vector<AnalyticsParam> params) {
    // Counted before the routine starts, so the number covers the whole wait. SendIE takes it back
    // just before sending, and the direct path below does so itself.
    ++sendingCount;
    if (nodePtr() && engine::RoutineRunner::Current()) {
        StartCoroutine(SendIE(name, std::move(params), true));
        return;
    }
    // Not in a running scene: nothing to wait with, send now.
    --sendingCount;
    Send(name, std::move(params));
}

// The arguments are taken by value because the coroutine runs on after its caller has returned;
// references to the caller's strings would dangle across the waits.
engine::Routine AnalyticsManager::SendIE(std::string name, std::vector<AnalyticsParam> params, bool) {
    co_await engine::WaitForSeconds(SEND_DELAY);
    auto* world = engine::World::Current();
    // The clock for readiness starts after the first delay, so an event goes out about 1 + 4 = 5
    // seconds after the request at the latest, ready or not. Without a world the second wait is
    // skipped.
    const double start = world ? world->Time() : 0;
    while (!isReady && world && world->Time() - start < READY_WAIT) co_await engine::WaitNextFrame();
    if (params.empty()) engine::Log("LOG EVENT: " + name);
    else engine::Log("LOG event: " + name + "\nParam" + params.front().Text());
    --sendingCount;
    Send(name, std::move(params));
}

void AnalyticsManager::LogEvent(const std::string& eventName) {
    if (!CanLog) return;
    engine::Log("LOG " + eventName);
    requested.push_back(eventName);
    engine::KeepRecent(requested);
    StartSending(eventName, {});
}

void AnalyticsManager::LogEvent(const std::string& eventName, int number) { LogEvent(eventName + GetLevel(number)); }

void AnalyticsManager::LogParam(const std::string& eventName, const AnalyticsParam& param) {
    if (!CanLog) return;
    engine::Log("LOG " + eventName);
    requested.push_back(eventName);
    engine::KeepRecent(requested);
    StartSending(eventName, {param});
}

void AnalyticsManager::LogParam(const std::string& eventName, int number, const AnalyticsParam& param) {
    LogParam(eventName + GetLevel(number), param);
}

void AnalyticsManager::LogLevel(int level, int mode) {
    if (!CanLog) return;
    // Level 7 in mode 2 gives "LEVEL_2_007", while the overload without a mode gives "Level_007".
    const std::string name = "LEVEL_" + std::to_string(mode) + "_" + GetLevel(level);
    requested.push_back(name);
    engine::KeepRecent(requested);
    StartSending(name, {});
}

void AnalyticsManager::LogLevel(int level) {
    if (!CanLog) return;
    const std::string name = "Level_" + GetLevel(level);
    requested.push_back(name);
    engine::KeepRecent(requested);
    StartSending(name, {});
}

void AnalyticsManager::OnPaidEvent(const ImpressionData* impression) {
    // Paid events go straight to Send, so they skip the delay and do not appear in requested. A
    // controller in test mode suppresses them.
    if (!impression || (Controller::Instance && Controller::Instance->isTest)) return;
    Send("ad_impression", {{"ad_platform", impression->adNetwork},
                           {"ad_source", std::string("ironSource")},
                           {"ad_unit_name", impression->adUnit},
                           {"ad_format", impression->placement},
                           {"value", double(float(impression->revenue))},
                           {"currency", std::string("USD")}});
}

void AnalyticsManager::OnPaidEvent(const AdValue* paid) {
    if (!paid || (Controller::Instance && Controller::Instance->isTest)) return;
    // The amount arrives in millionths: 1250000 becomes 1.25. Passing through float rounds it to
    // single precision before it is sent.
    Send("ad_impression", {{"ad_platform", std::string("Admob")},
                           {"ad_source", std::string("Admob")},
                           {"ad_unit_name", std::string("open_ads")},
                           {"ad_format", std::string("open_ads")},
                           {"value", double(float(double(paid->valueMicros) / 1000000.0))},
                           {"currency", paid->currencyCode}});
}

void AnalyticsManager::Init() {
    isReady = false;
    engine::Log("ANALYTICS: INIT");
    Analytics().CheckAndFixDependencies([this](const std::string& status) {
        engine::Log("ANALYTICS: DEPENDENCY CHECK COMPLETED");
        dependencyStatus = status;
        if (status == "available") {
            engine::Log("Enabling data collection.");
            Analytics().SetCollectionEnabled(true);
            isReady = true;
        } else {
            engine::LogError("ANALYTICS: COULD NOT RESOLVE ALL DEPENDENCIES: " + status);
        }
    });
}

void AnalyticsManager::FetchData() {
    // Cleared before the routines start, so that ApplyIE waits for a new success instead of
    // passing on one left from an earlier fetch.
    check = false;
    StartCoroutine(FetchIE());
    StartCoroutine(ApplyIE());
}

engine::Routine AnalyticsManager::FetchIE() {
    while (!isReady) co_await engine::WaitNextFrame();
    engine::Log("Fetching data...");
    engine::Log("REMOTE CONFIG: FETCH START");
    // The outcome arrives in the callback, after which ApplyIE sees check on a later frame.
    // Failure and pending are logged and leave check false.
    RemoteConfig().FetchAsync(0, [this] {
        result = RemoteConfig().LastFetchStatus();
        if (result == FetchStatus::Success) check = true;
        else if (result == FetchStatus::Failure) engine::Log("FAIL TO LOAD");
        else engine::Log("PENDING");
    });
    engine::Log("REMOTE CONFIG: FETCH REQUESTED");
}

engine::Routine AnalyticsManager::ApplyIE() {
    while (!check) co_await engine::WaitNextFrame();
    RemoteConfig().ActivateAsync();
    ApplyRemoteValues();
}

// The remote name is what the service is asked for, and the stored name is the preference it goes
// to. Rows marked true must parse as whole numbers; the others are stored as the text received.
const std::vector<AnalyticsManager::RemoteKey>& AnalyticsManager::RemoteKeys() {
    static const std::vector<RemoteKey> keys = {
        {"AdSetting_time_iap", "AdSetting_time_iap", false},
        {"AdSetting_time_reward", "AdSetting_time_reward", true},
        {"AdSetting_time_normal", "AdSetting_time_normal", false},
        {"AdSetting_play", "AdSetting_play", false},
        {"AdSetting_level", "AdSetting_level", false},
        {"level_show_rate", "level_show_rate", true},
        {"lv_ab", "LV_AB_1", true},
        {"OpenAd", "OpenAd", true},
        {"CMP_RESET_GAME ", "CMP_RESET_GAME", false},
    };
    return keys;
}

namespace {
// A decimal integer, white space around it and a sign allowed; nothing else.
bool ParseInt(const std::string& text, int& out) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    if (!*s) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    // No digits, as in "abc", leaves end at s. 2147483648 fits a long long but exceeds INT_MAX, so
    // it is refused here rather than wrapped.
    if (end == s || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // Leftover text such as the ".5" of "3.5" refuses the whole value; out is written only once
    // every check has passed.
    if (*end) return false;
    out = int(v);
    return true;
}
}  // namespace

void AnalyticsManager::ApplyRemoteValues() {
    auto& store = PrefInfo::Store();
    for (const auto& key : RemoteKeys()) {
        const std::string value = RemoteConfig().GetValue(key.remote);
        engine::Log(std::string(key.remote) + ": " + value);
        // An empty value leaves the stored preference as it was.
        if (value.empty()) continue;
        if (!key.isInt) {
            store.SetString(key.stored, value);
            continue;
        }
        int number = 0;
        if (!ParseInt(value, number)) {
            // A bad number skips only its own key; the keys after it still apply.
            const std::string name = key.remote;
            if (name == "AdSetting_time_reward" || name == "level_show_rate")
                engine::LogError("REMOTE CONFIG: " + name + " is not a whole number: \"" + value + "\"");
            continue;
        }
        // This key goes through its own setter instead of a plain write to the stored name.
        if (std::string(key.remote) == "lv_ab") Zindle_Configurable::SetFromRemote(store, number);
        else store.SetInt(key.stored, number);
    }
    applied = true;
    // Called after the loop, so the rules are loaded once the whole pass has been stored.
    if (auto* master = MasterControl::Instance) master->adsController.LoadRule();
}
