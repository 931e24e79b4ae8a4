#pragma once
// The program file against the SHA-256 digest installed next to it ("PEMURida.sha256", as sha256sum writes it).
// A developer build has no digest file and passes.

#include <QString>

enum class TIntegrity {
  Verified,      // the digest matches
  NoDigestFile,  // passes: nothing to check against
  ProgramUnreadable,
  DigestMalformed,  // unreadable, or not 64 hexadecimal digits first
  Mismatch,
};

constexpr bool IntegrityPasses(TIntegrity result) {
  return result == TIntegrity::Verified || result == TIntegrity::NoDigestFile;
}

TIntegrity CheckProgramIntegrity(const QString& programPath);
