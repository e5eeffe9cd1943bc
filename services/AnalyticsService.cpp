/*
 * Appends analytics events to a log as JSON lines and serves remote settings from a local JSON
 * file. An event is built, serialised and written within one LogEvent call, and the log is not
 * held open between calls. Settings move in stages: FetchAsync queues the caller, Complete reads
 * the file into fetched_, and ActivateAsync copies that into active_, which GetValue searches. New
 * values therefore stay invisible until a fetch has succeeded and been activated.
 */
#include "services/AnalyticsService.h"

#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "engine/DataFile.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/World.h"
#include "flow/DateTime.h"

std::string AnalyticsParam::Text() const {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    // Going through JSON gives the shortest text that reads back as the same number: 0.1 becomes
    // "0.1" and 3 becomes "3.0".
    return nlohmann::json(std::get<double>(value)).dump();
}

void LocalAnalyticsService::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
    nlohmann::ordered_json line;
    line["name"] = name;
    // Made an object explicitly, so an event without parameters is written as {} and not as null.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& param : params) {
        if (auto* s = std::get_if<std::string>(&param.value)) p[param.name] = *s;
        else p[param.name] = std::get<double>(param.value);
    }
    line["params"] = std::move(p);
    line["time"] = DateTime::Now().ToInvariantString();
    // Indent -1 keeps the event on one line, and line breaks inside strings are escaped. The
    // replace handler swaps invalid UTF-8 for a replacement character, where the default handler
    // would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!file_.empty()) {
        std::error_code ec;
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
        // Appended without following a link someone placed where the file belongs.
        const int fd = engine::OpenDataFileForWrite(file_, true);
        bool ok = fd >= 0;
        if (ok) {
            const std::string row = text + '\n';
            size_t done = 0;
            // write may take only part of the row, so the loop continues from the bytes already
            // done. An interrupted call is repeated; any other error or a zero count ends the
            // attempt.
            while (ok && done < row.size()) {
                const ssize_t n = ::write(fd, row.data() + done, row.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) ok = false;
                else done += size_t(n);
            }
            ::close(fd);
        }
        // Logged once per service object, so a full disk does not add an error line for each
        // event.
        if (!ok && !reportedWriteError_) {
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
    // The waiting routine holds a raw pointer to this object and must not resume after it is gone.
    if (auto* runner = engine::RoutineRunner::Current()) runner->StopAll(this);
}

void FileRemoteConfigService::FetchAsync(double cacheAgeSeconds, std::function<void()> onComplete) {
    auto* world = engine::World::Current();
    const double now = world ? world->Time() : 0;
    // With a read at time 100 and an age of 60, a call at 130 is answered at once, while one at
    // 160 reads again. An age of 0 skips the shortcut. Here onComplete runs before FetchAsync
    // returns.
    if (fetchedAt_ && cacheAgeSeconds > 0 && now - *fetchedAt_ < cacheAgeSeconds) {
        status_ = FetchStatus::Success;  // fresh enough: no read
        if (onComplete) onComplete();
        return;
    }
    // Queued before the inFlight_ test, so a call made during a read shares that read's answer.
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
    std::error_code ec;
    std::string text, error;
    // symlink_status does not follow a link, so a dangling link counts as present and is left to
    // ReadDataFile to judge.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) {
        engine::Log("REMOTE CONFIG: NO FILE " + file_.string());
        status_ = FetchStatus::Failure;
    } else if (!engine::ReadDataFile(file_, kMaxFileBytes, text, error)) {
        engine::LogError("REMOTE CONFIG: " + error);
        status_ = FetchStatus::Failure;
    } else {
        std::string why;
        auto j = engine::ParseDataJson(text, why);
        if (j.is_discarded() || !j.is_object()) {
            engine::LogError("REMOTE CONFIG: " + file_.string() + " is not a JSON object" +
                             (why.empty() ? "" : " (" + why + ")"));
            status_ = FetchStatus::Failure;
        } else {
            std::map<std::string, std::string> values;
            for (auto& [key, value] : j.items()) {
                // Strings are stored without their quotes; other values keep their JSON text, so 5
                // becomes "5" and true becomes "true".
                std::string v = value.is_string() ? value.get<std::string>() : value.dump();
                // No setting needs more; a longer one is dropped, not copied into the store.
                if (v.size() > kMaxValueBytes) {
                    engine::LogError("REMOTE CONFIG: " + file_.string() + ": the value of \"" + key.substr(0, 64) +
                                     "\" is too long (" + std::to_string(v.size()) + " bytes), ignored");
                    continue;
                }
                values[key] = std::move(v);
            }
            // Replaced only after a good parse. A failed read leaves the earlier values and their
            // time untouched.
            fetched_ = std::move(values);
            auto* world = engine::World::Current();
            fetchedAt_ = world ? world->Time() : 0;
            status_ = FetchStatus::Success;
        }
    }
    // The list is moved out first because a callback may call FetchAsync again, which would
    // otherwise grow the vector being walked. inFlight_ is already false, so such a call can start
    // a new read.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    for (auto& cb : callbacks) cb();
}

void FileRemoteConfigService::ActivateAsync() {
    // Replaces the whole map, so a key absent from the newer file disappears. Before the first
    // good fetch nothing changes.
    if (fetched_) active_ = *fetched_;
}

std::string FileRemoteConfigService::GetValue(const std::string& key) const {
    auto it = active_.find(key);
    return it == active_.end() ? std::string() : it->second;
}
