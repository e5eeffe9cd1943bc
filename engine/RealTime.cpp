/*
 * Reads the injected clock when one is set, otherwise the steady clock, whose zero point is
 * arbitrary, so only differences carry meaning.
 */
#include "engine/RealTime.h"

#include <chrono>

namespace engine {
namespace {
std::function<double()>& Clock() {
    static std::function<double()> clock;
    return clock;
}
}  // namespace

double RealSeconds() {
    if (const auto& c = Clock()) return c();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetRealClock(std::function<double()> clock) { Clock() = std::move(clock); }

}  // namespace engine
