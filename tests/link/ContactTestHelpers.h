#pragma once
// What the contact thread's tests wait for and build their cases from.

#include "FrameCodec.h"
#include "TSimFault.h"

#include <cstring>
#include <string>

// Bound on waiting for something that must happen; only a broken thread comes near it.
inline constexpr int BoundMs = 5000;

inline const std::string Found = "status Прибор найден";
inline const std::string SearchStarted = "status Поиск начат";
inline const std::string SearchEnded = "status Поиск закончен";

inline TSimFault Fault(TSimFaultKind kind, int replies = 1) {
  TSimFault fault;
  fault.Kind = kind;
  fault.Replies = replies;
  return fault;
}

inline TPassword PasswordOf(const char* text) {
  TPassword password{};
  std::memcpy(password.data(), text, PasswordBytes);
  return password;
}
