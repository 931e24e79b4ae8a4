/*
 * Computes SHA-256 step by step. Add buffers bytes and compresses each full 64-byte block into
 * state. Finish pads the last block with the bit length and writes state out as the 32-byte
 * digest. Sha256OfFile feeds a file through Add in 64 KiB chunks. Finish does not reset state.
 */
#include "Sha256.h"

#include <fstream>

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t BlockSize = 64;
constexpr std::size_t FileChunkSize = 64 * 1024;

// Valid only for shifts of 1 to 31, since a shift by 32 is undefined; every call here uses 2 to
// 25.
constexpr std::uint32_t RotateRight(std::uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

}  // namespace

TSha256::TSha256() : state(InitialState) {}

void TSha256::Add(std::string_view bytes) {
  // totalBytes counts all bytes added, for the length field Finish writes. pending holds an
  // unfinished block between calls.
  totalBytes += bytes.size();
  for (const char byte : bytes) {
    pending[pendingSize++] = static_cast<std::uint8_t>(byte);
    if (pendingSize == BlockSize) {
      Compress(pending.data());
      pendingSize = 0;
    }
  }
}

TSha256Digest TSha256::Finish() {
  const std::uint64_t bitLength = totalBytes * 8;
  pending[pendingSize++] = 0x80;
  // The 0x80 marker and the 8-byte length must fit in one block. With 55 bytes pending, the marker
  // makes 56 and one block suffices. With 56, it makes 57, so this block is zero-filled and
  // compressed, and the length goes into a fresh block.
  if (pendingSize > BlockSize - 8) {
    while (pendingSize < BlockSize) pending[pendingSize++] = 0;
    Compress(pending.data());
    pendingSize = 0;
  }
  while (pendingSize < BlockSize - 8) pending[pendingSize++] = 0;
  // The bit length goes out most significant byte first, filling bytes 56 to 63.
  for (int shift = 56; shift >= 0; shift -= 8) pending[pendingSize++] = static_cast<std::uint8_t>(bitLength >> shift);
  Compress(pending.data());
  pendingSize = 0;

  TSha256Digest digest{};
  for (std::size_t i = 0; i < state.size(); ++i)
    for (std::size_t b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * b));
  return digest;
}

void TSha256::Compress(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w{};
  // The first 16 words are read big-endian from the block; the other 48 are expanded from them.
  for (std::size_t i = 0; i < 16; ++i)
    w[i] = (std::uint32_t(block[i * 4]) << 24) | (std::uint32_t(block[i * 4 + 1]) << 16) |
           (std::uint32_t(block[i * 4 + 2]) << 8) | std::uint32_t(block[i * 4 + 3]);
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  auto [a, b, c, d, e, f, g, h] = state;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choice + RoundConstants[i] + w[i];
    const std::uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::array<std::uint32_t, 8> added = {a, b, c, d, e, f, g, h};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] += added[i];
}

std::optional<TSha256Digest> Sha256OfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  TSha256 hash;
  std::string chunk(FileChunkSize, '\0');
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    hash.Add(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
  }
  // The last read stops short and sets eof, and gcount still reports the bytes it got. Leaving the
  // loop without eof means a read error.
  if (!in.eof()) return std::nullopt;
  return hash.Finish();
}
