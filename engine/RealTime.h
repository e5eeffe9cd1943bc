#pragma once
// Real time in seconds, for work that keeps to a share of a frame (a search
// run a slice per frame): the frame clock stands still within a frame.
// Injectable, as the engine's other clocks are.
#include <functional>

namespace engine {

double RealSeconds();
// Empty: the steady clock again.
void SetRealClock(std::function<double()> clock);

}  // namespace engine
