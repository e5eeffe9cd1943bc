#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
LogSink DefaultSink() {
    const bool debug = std::getenv("WRIGGLE_DEBUG_LOG") != nullptr;
    return [debug](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error || debug)
            std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "ERROR: " : "", int(line.size()), line.data());
    };
}
LogSink& Sink() {
    static LogSink sink = DefaultSink();
    return sink;
}
}  // namespace

void Log(std::string_view line) { if (Sink()) Sink()(LogLevel::Debug, line); }
void LogError(std::string_view line) { if (Sink()) Sink()(LogLevel::Error, line); }

LogSink SetLogSink(LogSink sink) {
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

LogCapture::LogCapture() {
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
