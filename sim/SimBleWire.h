#pragma once
// The local-socket exchange between our libRLUSB.so and the simulator's BLE adapter. Every message is a 32-bit
// little-endian length and that many bytes; a request's first byte is its operation, the rest its payload. Each
// request gets exactly one reply. Shared by both ends so they cannot disagree. No Qt.

#include <cstdint>
#include <string>

// Environment variable naming the adapters: socket paths separated by ":", one adapter each, listed in that order.
constexpr char RlusbSocketVariable[] = "PEMU_RLUSB_SOCKET";

enum TSimBleOp : char {
  SimBleIdentify = 'I',  // reply: the adapter's serial number in decimal
  SimBleWrite = 'W',     // payload: bytes for the adapter; reply (empty) once it has taken them in
  SimBleRead = 'R',      // payload: 32-bit capacity; reply: at most one answer, at most capacity bytes
  SimBlePurge = 'P',     // drops answers not yet read; reply empty
};

// Largest payload either end accepts; anything longer ends the connection.
constexpr std::uint32_t SimBleMaxPayload = 64 * 1024;

// Whole-message I/O on a connected stream socket; false on error, end of stream or an oversized length.
bool SimBleSendMessage(int fd, const std::string& bytes);
bool SimBleReceiveMessage(int fd, std::string& bytes);
