#include "services/AnalyticsManager.h"

#include <cstdio>

AnalyticsManager* AnalyticsManager::Instance = nullptr;

void AnalyticsManager::Awake() {
    if (!Instance) Instance = this;
}
AnalyticsManager::~AnalyticsManager() {
    if (Instance == this) Instance = nullptr;
}

std::string AnalyticsManager::GetLevel(int number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, number < 0 ? "-%03d" : "%03d", number < 0 ? -number : number);
    return buf;
}

void AnalyticsManager::LogEvent(const std::string& eventName) { requested.push_back(eventName); }
void AnalyticsManager::LogEvent(const std::string& eventName, int number) { LogEvent(eventName + GetLevel(number)); }
