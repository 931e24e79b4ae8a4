#pragma once
// The sensor's encoder of parameter records: id byte, then the value little-endian in the width the decoder
// reads (ParamRecordLength). Texts go out in Windows-1251, cut to their field and zero-padded.

#include "FrameCodec.h"
#include "paramDUT.h"

#include <cstdint>
#include <vector>

// Appends the record of parameter `id` with its value taken from `values`. An id outside the table appends
// nothing and gives false.
bool AppendParamRecord(std::vector<std::uint8_t>& out, std::uint8_t id, const paramDUT& values);

// The 8 password bytes as parameter 18 carries them.
TPassword PasswordField(const paramDUT& values);
