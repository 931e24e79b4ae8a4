#pragma once
// Arithmetic the simulated sensor's readings share.

#include <cmath>

// Between `from` (fraction 0) and `to` (fraction 1), whichever is larger.
inline double Between(double from, double to, double fraction) { return from + (to - from) * fraction; }

template <typename T>
T Rounded(double value) {
  return static_cast<T>(std::lround(value));
}
