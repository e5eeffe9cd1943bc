#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Error };

// Diagnostics only: nothing in the game reads the log back to decide anything.
void Log(std::string_view line);
void LogError(std::string_view line);

// Whether a debug line would reach anyone: callers that build a line from
// numbers ask first, so nothing is formatted for a log nobody reads.
bool DebugLogOn();

using LogSink = std::function<void(LogLevel, std::string_view)>;
// Replaces the sink (default: error lines to stderr, debug lines dropped unless
// WRIGGLE_DEBUG_LOG is set; none: both dropped). Returns the previous sink.
// Any sink given here hears the debug lines.
LogSink SetLogSink(LogSink sink);

// Collects both logs while alive; tests assert on the lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> debug;
    std::vector<std::string> error;
    bool HasDebug(std::string_view line) const;
    bool HasError(std::string_view line) const;
    void Clear() { debug.clear(); error.clear(); }
private:
    LogSink previous_;
};

}  // namespace engine
