#include "engine/Prefs.h"

namespace engine {

// A key stored with another type reads as the default, as a fresh key would.
int MemoryPreferenceStore::GetInt(const std::string& key, int defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}
float MemoryPreferenceStore::GetFloat(const std::string& key, float defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}
std::string MemoryPreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return defaultValue;
}

}  // namespace engine
