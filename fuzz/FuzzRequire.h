#pragma once
// A broken promise of the code under test ends the run where libFuzzer (or the corpus replay) sees it.

inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}
