#pragma once
// A mask of parameter ids, as a record's presence bits and the settings write's mask hold them.

#include "paramDUT.h"

#include <cstdint>
#include <initializer_list>

constexpr std::uint64_t Bits(std::initializer_list<unsigned> ids) {
  std::uint64_t mask = 0;
  for (unsigned id : ids) mask |= ParamBit(id);
  return mask;
}
