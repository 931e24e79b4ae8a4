/*
 * Reads the expected SHA-256 digest from the first line of a digest file and compares it with the
 * hash of the program file. ReadDigest turns the hexadecimal text into bytes, and Sha256OfFile
 * hashes the program. The digest file is read first, so a malformed one is reported without
 * hashing the program.
 */
#include "ProgramDigest.h"

#include <fstream>
#include <optional>
#include <string>

#include "Sha256.h"

namespace {

constexpr std::size_t DigestHexDigits = 64;
// A digest line is 64 digits, blanks and a file name; anything far longer is not a digest file.
constexpr std::size_t DigestFileMaxBytes = 4096;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<TSha256Digest> ReadDigest(const std::filesystem::path& digestFile) {
  std::ifstream in(digestFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line(DigestFileMaxBytes, '\0');
  in.read(line.data(), static_cast<std::streamsize>(line.size()));
  line.resize(static_cast<std::size_t>(in.gcount()));
  // Only the first line counts, with a Windows line end stripped. Text after the 64 digits must
  // begin with a space or tab.
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.pop_back();
  if (line.size() < DigestHexDigits) return std::nullopt;
  if (line.size() > DigestHexDigits && line[DigestHexDigits] != ' ' && line[DigestHexDigits] != '\t')
    return std::nullopt;

  TSha256Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexValue(line[2 * i]);
    const int low = HexValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Each pair of digits makes one byte, high digit first: "3f" gives 3 * 16 + 15 = 63.
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return digest;
}

}  // namespace

TDigestCheck CheckAgainstDigestFile(const std::filesystem::path& program, const std::filesystem::path& digestFile) {
  const auto expected = ReadDigest(digestFile);
  if (!expected) return TDigestCheck::DigestMalformed;
  const auto actual = Sha256OfFile(program);
  if (!actual) return TDigestCheck::ProgramUnreadable;
  return *actual == *expected ? TDigestCheck::Verified : TDigestCheck::Mismatch;
}
