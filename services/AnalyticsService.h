#pragma once
// The two outside services behind the analytics manager, as interfaces, with
// the local implementations a desktop build uses.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct AnalyticsParam {
    std::string name;
    std::variant<std::string, double> value;
    std::string Text() const;
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Answers once with a status; "available" means the service can run.
    virtual void CheckAndFixDependencies(std::function<void(const std::string& status)> done) = 0;
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) = 0;
};

// Writes every event as one JSON line (name, parameters, local time) to an
// event log that support and level designers can read. With no file it keeps
// the lines in memory only.
class LocalAnalyticsService final : public AnalyticsService {
public:
    static constexpr const char* FILE_NAME = "analytics_events.jsonl";
    explicit LocalAnalyticsService(std::filesystem::path file = {}) : file_(std::move(file)) {}
    void CheckAndFixDependencies(std::function<void(const std::string&)> done) override { done("available"); }
    void SetCollectionEnabled(bool enabled) override { collecting_ = enabled; }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) override;
    bool Collecting() const { return collecting_; }
    // The lines written when there is no file.
    const std::vector<std::string>& Lines() const { return lines_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    bool collecting_ = false;
    bool reportedWriteError_ = false;
    std::vector<std::string> lines_;
};

enum class FetchStatus { Success, Failure, Pending };
const char* FetchStatusName(FetchStatus status);

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // Fetches unless values younger than cacheAgeSeconds are at hand; calls
    // onComplete once the answer is in (LastFetchStatus says which).
    virtual void FetchAsync(double cacheAgeSeconds, std::function<void()> onComplete) = 0;
    virtual FetchStatus LastFetchStatus() const = 0;
    // Makes the fetched values the ones GetValue reads.
    virtual void ActivateAsync() = 0;
    // The activated value as text; empty when there is none.
    virtual std::string GetValue(const std::string& key) const = 0;
};

// Reads a JSON object of remote keys from a file. A missing file is a failed
// fetch; a file that is not a JSON object is a failed fetch with an error-log
// line. Values stay texts: a number or a flag is kept as its JSON text.
class FileRemoteConfigService final : public RemoteConfigService {
public:
    static constexpr const char* FILE_NAME = "remote_config.json";
    // A settings file is a few hundred bytes; anything near these is not one.
    static constexpr std::uintmax_t kMaxFileBytes = 256u << 10;
    static constexpr std::size_t kMaxValueBytes = 16u << 10;
    explicit FileRemoteConfigService(std::filesystem::path file) : file_(std::move(file)) {}
    ~FileRemoteConfigService() override;
    void FetchAsync(double cacheAgeSeconds, std::function<void()> onComplete) override;
    FetchStatus LastFetchStatus() const override { return status_; }
    void ActivateAsync() override;
    std::string GetValue(const std::string& key) const override;
    const std::filesystem::path& File() const { return file_; }
    // The answer arrives on the next frame, as a network service's would.
    void Complete();

private:
    std::filesystem::path file_;
    FetchStatus status_ = FetchStatus::Pending;
    std::optional<std::map<std::string, std::string>> fetched_;
    std::map<std::string, std::string> active_;
    std::optional<double> fetchedAt_;  // world time of the last good read
    std::vector<std::function<void()>> waiting_;
    bool inFlight_ = false;
};
