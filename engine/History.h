#pragma once
// Records kept for the trace and for tests (sounds asked for, events logged),
// bounded so that a long session does not grow them without end: past `cap`
// entries the older half goes, so appending stays cheap.
#include <cstddef>
#include <vector>

namespace engine {

inline constexpr std::size_t kHistoryCap = 16384;

template <class T>
void KeepRecent(std::vector<T>& history, std::size_t cap = kHistoryCap) {
    if (history.size() > cap) history.erase(history.begin(), history.end() - std::ptrdiff_t(cap / 2));
}

}  // namespace engine
