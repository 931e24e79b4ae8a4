#pragma once
// A program file against its digest file, the same "PEMURida.sha256" the configurator checks itself against at
// start: 64 hexadecimal digits first, optionally followed by blanks and a file name, as sha256sum writes it.

#include <filesystem>

inline constexpr char DigestFileName[] = "PEMURida.sha256";

enum class TDigestCheck {
  Verified,
  DigestMalformed,  // unreadable, or not 64 hexadecimal digits first
  ProgramUnreadable,
  Mismatch,
};

TDigestCheck CheckAgainstDigestFile(const std::filesystem::path& program, const std::filesystem::path& digestFile);
