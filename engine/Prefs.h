#pragma once
// The key-value preference store every persistent value lives in.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class PreferenceStore {
public:
    using Value = std::variant<int, float, std::string>;
    virtual ~PreferenceStore() = default;

    virtual int GetInt(const std::string& key, int defaultValue = 0) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue = 0) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Every stored key with its typed value, for support tools.
    virtual std::map<std::string, Value> All() = 0;

    // Why this run's changes are not being kept (the store opened read-only, is
    // unavailable, or a write failed); empty while everything is saved.
    virtual std::string SaveProblem() const { return {}; }
    // The file name a damaged or foreign store was kept as when this run
    // replaced it with a fresh one; empty when nothing was set aside.
    virtual std::string SetAside() const { return {}; }
    // Told once, when the first such problem shows after it is set.
    std::function<void(const std::string&)> onSaveProblem;
    // Writes between the two land together or not at all, so a purchase never
    // takes the coins without giving the item. Nested pairs count as one.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
};

// A batch for the lifetime of a scope.
class PreferenceBatch {
public:
    explicit PreferenceBatch(PreferenceStore& store) : store_(store) { store_.BeginBatch(); }
    ~PreferenceBatch() { store_.CommitBatch(); }
    PreferenceBatch(const PreferenceBatch&) = delete;
    PreferenceBatch& operator=(const PreferenceBatch&) = delete;

private:
    PreferenceStore& store_;
};

// Kept in memory only: tests and tools.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    int GetInt(const std::string& key, int defaultValue = 0) override;
    float GetFloat(const std::string& key, float defaultValue = 0) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
    void SetInt(const std::string& key, int value) override { values_[key] = value; }
    void SetFloat(const std::string& key, float value) override { values_[key] = value; }
    void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
    bool HasKey(const std::string& key) override { return values_.count(key) != 0; }
    void DeleteKey(const std::string& key) override { values_.erase(key); }
    void DeleteAll() override { values_.clear(); }
    std::map<std::string, Value> All() override { return values_; }

private:
    std::map<std::string, Value> values_;
};

}  // namespace engine
