#pragma once
// The serial search: one broadcast request, 4-byte answers from every sensor on the line.
// Qt-free: the simulator links this too.

#include "DevListStruct.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr std::size_t SearchRequestBytes = 11;
constexpr std::size_t SearchReplyBytes = 4;  // 3E, address, FD, Crc8 of the three

// The 11-byte request to address 255 with the given timestamp.
std::array<std::uint8_t, SearchRequestBytes> BuildSearchRequest(std::uint32_t timestamp);

// How long every sensor needs to answer at this speed: 20400000 / speed ms plus 50 when above 950, else 1000 ms.
// 0 for a speed of 0 or less (no speed to wait for).
int SearchWaitMs(int speedBaud);

// Appends one entry per valid answer in `bytes` (bad bytes are skipped one by one); returns how many were added.
std::size_t ParseSearchReplies(std::span<const std::uint8_t> bytes, std::vector<DevListStruct>& list, int speedBaud);
