#pragma once
// The USB adapter library's eight functions as the program binds them by name. Our own libRLUSB.so (sim/) is
// built against these types, so the binding and the library cannot drift apart.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define RLUSB_CALL __stdcall
#else
#define RLUSB_CALL
#endif

// Device type of the BLE adapter.
constexpr std::int32_t BleAdapterDeviceType = 265;
// One entry of the device list: 4 bytes of the library's own, then the serial number as zero-terminated decimal
// text (at most 20 digits).
constexpr std::size_t AdapterEntryBytes = 25;
constexpr std::size_t AdapterEntrySerialOffset = 4;
// Time-outs handed to ZR_SetTimeouts when an adapter is opened, ms.
constexpr std::int32_t AdapterTimeoutMs = 500;

extern "C" {
using TZrGetListDevices = std::int32_t(RLUSB_CALL*)(std::int32_t deviceType, void* buffer, std::int32_t* count);
using TZrOpenDevice = std::int32_t(RLUSB_CALL*)(std::int32_t deviceType, const char* serial, std::int32_t* handle);
using TZrCloseDevice = std::int32_t(RLUSB_CALL*)(std::int32_t* handle);
using TZrRead = std::int32_t(RLUSB_CALL*)(std::int32_t handle, void* buffer, std::int32_t capacity,
                                          std::int32_t* read);
using TZrReadNotTimeOut = std::int32_t(RLUSB_CALL*)(std::int32_t handle, void* buffer, std::int32_t capacity,
                                                    std::int32_t* read);
using TZrWrite = std::int32_t(RLUSB_CALL*)(std::int32_t handle, const void* bytes, std::int32_t count,
                                           std::int32_t* written);
using TZrPurge = std::int32_t(RLUSB_CALL*)(std::int32_t handle);
using TZrSetTimeouts = std::int32_t(RLUSB_CALL*)(std::int32_t* handle, std::int32_t readMs, std::int32_t writeMs);
}
