#pragma once
// The single door to the analytics service. For now it records the events
// asked for; the sending rules come with the analytics work.
#include <string>
#include <vector>

#include "engine/Node.h"

class AnalyticsManager : public engine::ComponentT<AnalyticsManager> {
public:
    static AnalyticsManager* Instance;
    void Awake() override;
    ~AnalyticsManager() override;
    void LogEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, int number);
    // "#000": at least three digits.
    static std::string GetLevel(int number);
    std::vector<std::string> requested;
};
