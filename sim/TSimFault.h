#pragma once
// A fault a simulated sensor (or the whole bus) puts into its next replies, on request of a test or an option.

#include <cstddef>
#include <cstdint>
#include <vector>

enum TSimFaultKind : int {
  SimFaultSilence,       // no reply at all
  SimFaultBadCrc,        // the checksum byte is wrong
  SimFaultWrongCommand,  // a valid frame answering another command code (a search answer without its FD)
  SimFaultTruncate,      // the frame stops short
  SimFaultNoise,         // stray bytes on the line just ahead of the reply
  SimFaultOtherAddress,  // a valid frame from another address
  SimFaultLate,          // the right reply, after the client has given up
};

struct TSimFault {
  TSimFaultKind Kind = SimFaultSilence;
  int Replies = 1;                    // spoils this many of the next replies
  int Address = -1;                   // OtherAddress: the address to answer from; -1: the next one up
  std::size_t KeepBytes = 0;          // Truncate: bytes that still leave; 0: about half, the 5-byte header kept
  std::vector<std::uint8_t> Noise{};  // Noise: the stray bytes; empty: a short burst without a start byte
  int DelayMs = 1500;                 // Late: past the 1000 ms that ordinary commands wait
  // Only replies to this command code count (the sensor still carries out the command); replies to others pass
  // untouched while the fault waits. -1: every reply.
  int Command = -1;
};
