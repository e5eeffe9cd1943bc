/*
 * Routes debug and error lines to one replaceable sink per thread. Log first tests a cached flag,
 * so a dropped debug line never reaches the sink, while LogError asks only whether a sink is set.
 * SetLogSink changes the sink and that flag together, and LogCapture is built on that swap.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
bool EnvDebug() {
    static const bool debug = std::getenv("WRIGGLE_DEBUG_LOG") != nullptr;
    return debug;
}
void DefaultSinkFn(LogLevel level, std::string_view line) {
    if (level == LogLevel::Error || EnvDebug())
        std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "ERROR: " : "", int(line.size()), line.data());
}
using SinkFn = void (*)(LogLevel, std::string_view);
// Per thread: a tool's worker that quiets its own log leaves the others' alone.
LogSink& Sink() {
    thread_local LogSink sink = &DefaultSinkFn;
    return sink;
}
bool& DebugHeard() {
    thread_local bool heard = EnvDebug();
    return heard;
}
// target gives null when the sink holds some other callable, such as a lambda, and that counts as
// hearing debug lines.
bool Hears(const LogSink& sink) {
    if (!sink) return false;
    const SinkFn* fn = sink.target<SinkFn>();
    return !(fn && *fn == &DefaultSinkFn) || EnvDebug();
}
}  // namespace

bool DebugLogOn() { return DebugHeard(); }

void Log(std::string_view line) { if (DebugHeard() && Sink()) Sink()(LogLevel::Debug, line); }
void LogError(std::string_view line) { if (Sink()) Sink()(LogLevel::Error, line); }

LogSink SetLogSink(LogSink sink) {
    Sink();  // the default first, so it is what comes back from the first call
    LogSink old = std::move(Sink());
    DebugHeard() = Hears(sink);
    Sink() = std::move(sink);
    return old;
}

LogCapture::LogCapture() {
    // The lambda holds this, so captures must end on the thread that made them, the newest first:
    // each puts back the sink it replaced.
    previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
        (level == LogLevel::Debug ? debug : error).emplace_back(line);
    });
}
LogCapture::~LogCapture() { SetLogSink(std::move(previous_)); }

bool LogCapture::HasDebug(std::string_view line) const {
    return std::find(debug.begin(), debug.end(), line) != debug.end();
}
bool LogCapture::HasError(std::string_view line) const {
    return std::find(error.begin(), error.end(), line) != error.end();
}

}  // namespace engine
