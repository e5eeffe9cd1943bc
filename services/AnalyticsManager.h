#pragma once
// The single door to the analytics service and the remote settings.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "services/AnalyticsService.h"

// A mediated advertisement's impression record.
struct ImpressionData {
    std::string adNetwork;
    std::string adUnit;
    std::string placement;
    double revenue = 0;
};
// An app-open advertisement's paid value.
struct AdValue {
    long long valueMicros = 0;
    std::string currencyCode;
};

class AnalyticsManager : public engine::ComponentT<AnalyticsManager> {
public:
    static AnalyticsManager* Instance;
    AnalyticsManager() = default;
    AnalyticsManager(const AnalyticsManager& o);
    void Awake() override;
    void Start() override { FetchData(); }
    ~AnalyticsManager() override;

    bool CanLog = true;
    std::string dependencyStatus = "unavailable";
    bool isReady = false;
    bool check = false;
    FetchStatus result = FetchStatus::Pending;

    // Seconds an event waits before it is sent, and at most how much longer
    // it waits for the service to be ready.
    static constexpr double SEND_DELAY = 1.0;
    static constexpr double READY_WAIT = 4.0;

    void LogEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, int number);
    void LogParam(const std::string& eventName, const AnalyticsParam& param);
    void LogParam(const std::string& eventName, int number, const AnalyticsParam& param);
    void LogLevel(int level, int mode);
    void LogLevel(int level);
    // "#000": at least three digits.
    static std::string GetLevel(int number);
    void OnPaidEvent(const ImpressionData* impressionData);
    void OnPaidEvent(const AdValue* appOpenPaidValue);

    void Init();
    void FetchData();

    // The remote keys in the order they are applied, with the stored key.
    struct RemoteKey {
        const char* remote;
        const char* stored;
        bool isInt;
    };
    static const std::vector<RemoteKey>& RemoteKeys();
    // One pass over the remote keys (after activation).
    void ApplyRemoteValues();

    AnalyticsService& Analytics();
    RemoteConfigService& RemoteConfig();
    void SetAnalyticsService(std::unique_ptr<AnalyticsService> service) { analytics_ = std::move(service); }
    void SetRemoteConfigService(std::unique_ptr<RemoteConfigService> service) { remote_ = std::move(service); }

    struct SentEvent {
        std::string name;
        std::vector<AnalyticsParam> params;
    };
    std::vector<std::string> requested;  // every name asked for, at once
    std::vector<SentEvent> sent;         // what reached the service, in order
    int sendingCount = 0;                // events still waiting to be sent
    bool applied = false;
    // Where the remote settings are read from; empty: the data folder's file.
    std::filesystem::path remoteConfigPath;

private:
    engine::Routine SendIE(std::string name, std::vector<AnalyticsParam> params, bool logSend);
    engine::Routine FetchIE();
    engine::Routine ApplyIE();
    void Send(const std::string& name, std::vector<AnalyticsParam> params);
    void StartSending(const std::string& name, std::vector<AnalyticsParam> params);
    std::unique_ptr<AnalyticsService> analytics_;
    std::unique_ptr<RemoteConfigService> remote_;
};
