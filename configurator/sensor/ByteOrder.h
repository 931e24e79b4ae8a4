/*
 * Reads unsigned 16- and 32-bit little-endian numbers at a byte pointer, writes them there, or
 * appends a 32-bit one to a vector. Nothing here checks a length, so each caller must supply
 * enough bytes.
 */
#pragma once
// Little-endian numbers, as every frame, record and file of the sensors carries them.

#include <cstdint>
#include <vector>

inline std::uint16_t GetU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

// Reinterprets the unsigned value as two's complement, so bytes FF FF give -1 and bytes 00 80 give
// -32768.
inline std::int16_t GetS16(const std::uint8_t* at) { return static_cast<std::int16_t>(GetU16(at)); }

inline std::uint32_t GetU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
