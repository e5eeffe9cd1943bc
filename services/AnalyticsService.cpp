#include "services/AnalyticsService.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/World.h"
#include "flow/DateTime.h"

std::string AnalyticsParam::Text() const {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    return nlohmann::json(std::get<double>(value)).dump();
}

void LocalAnalyticsService::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
    nlohmann::ordered_json line;
    line["name"] = name;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& param : params) {
        if (auto* s = std::get_if<std::string>(&param.value)) p[param.name] = *s;
        else p[param.name] = std::get<double>(param.value);
    }
    line["params"] = std::move(p);
    line["time"] = DateTime::Now().ToInvariantString();
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!file_.empty()) {
        std::error_code ec;
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
        std::ofstream out(file_, std::ios::app);
        if (out) out << text << '\n';
        if (!out && !reportedWriteError_) {
            reportedWriteError_ = true;
            engine::LogError("ANALYTICS: CANNOT WRITE " + file_.string());
        }
    }
    // Without a file the lines are all there is; with one they are not kept twice.
    if (file_.empty()) lines_.push_back(std::move(text));
}

const char* FetchStatusName(FetchStatus status) {
    switch (status) {
        case FetchStatus::Success: return "success";
        case FetchStatus::Failure: return "failure";
        case FetchStatus::Pending: return "pending";
    }
    return "pending";
}

FileRemoteConfigService::~FileRemoteConfigService() {
    if (auto* runner = engine::RoutineRunner::Current()) runner->StopAll(this);
}

void FileRemoteConfigService::FetchAsync(double cacheAgeSeconds, std::function<void()> onComplete) {
    auto* world = engine::World::Current();
    const double now = world ? world->Time() : 0;
    if (fetchedAt_ && cacheAgeSeconds > 0 && now - *fetchedAt_ < cacheAgeSeconds) {
        status_ = FetchStatus::Success;  // fresh enough: no read
        if (onComplete) onComplete();
        return;
    }
    if (onComplete) waiting_.push_back(std::move(onComplete));
    status_ = FetchStatus::Pending;
    if (inFlight_) return;
    inFlight_ = true;
    auto* runner = engine::RoutineRunner::Current();
    if (!runner) { Complete(); return; }
    runner->Start(this, [](FileRemoteConfigService* self) -> engine::Routine {
        co_await engine::WaitNextFrame();
        self->Complete();
    }(this));
}

void FileRemoteConfigService::Complete() {
    inFlight_ = false;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        engine::Log("REMOTE CONFIG: NO FILE " + file_.string());
        status_ = FetchStatus::Failure;
    } else {
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            engine::LogError("REMOTE CONFIG: " + file_.string() + " is not a JSON object");
            status_ = FetchStatus::Failure;
        } else {
            std::map<std::string, std::string> values;
            for (auto& [key, value] : j.items())
                values[key] = value.is_string() ? value.get<std::string>() : value.dump();
            fetched_ = std::move(values);
            auto* world = engine::World::Current();
            fetchedAt_ = world ? world->Time() : 0;
            status_ = FetchStatus::Success;
        }
    }
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    for (auto& cb : callbacks) cb();
}

void FileRemoteConfigService::ActivateAsync() {
    if (fetched_) active_ = *fetched_;
}

std::string FileRemoteConfigService::GetValue(const std::string& key) const {
    auto it = active_.find(key);
    return it == active_.end() ? std::string() : it->second;
}
