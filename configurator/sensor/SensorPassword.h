#pragma once
// The sensor's password as the frames and the settings write carry it: eight bytes, no terminator.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t PasswordBytes = 8;
using TPassword = std::array<std::uint8_t, PasswordBytes>;
