// Random write records and echoes into the echo check, and the record's own write list back through it.
#include "FuzzRequire.h"
#include "SettingsWrite.h"
#include "paramDUT.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Hands out the input's bytes in order, zeros once they run out.
class TByteSource {
 public:
  TByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  std::uint32_t U32() { return U16() | (static_cast<std::uint32_t>(U16()) << 16); }
  std::uint64_t U64() { return U32() | (static_cast<std::uint64_t>(U32()) << 32); }
  template <std::size_t N>
  void Fill(std::array<std::uint8_t, N>& field) {
    for (auto& b : field) b = Byte();
  }
  std::size_t Used() const { return pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class TCountingThread : public TWriteEchoThread {
 public:
  int calls = 0;
  void SetFullPoint(double) override { ++calls; }
  void SetEmptyPoint(double) override { ++calls; }
  void AcceptNewPassword(const TPassword&) override { ++calls; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A short head fills the record (a few bytes of mask and values); the rest is the echo.
  TByteSource source(data, size < 24 ? size : 24);
  ParamDUTWrite record;
  record.Mask = source.U64();
  record.Address = source.Byte();
  record.Protocol = source.Byte();
  record.AverageTime = source.U16();
  record.BaudRate = source.U32();
  record.FullTank = source.U32();
  source.Fill(record.NewPassword);
  const std::size_t head = source.Used();
  std::vector<std::uint8_t> echo(data + head, data + size);

  ParamDUTWrite withThread = record;
  TCountingThread thread;
  const bool confirmed = CheckWriteEcho(echo.data(), echo.size(), withThread, &thread);
  Require(confirmed == (withThread.Mask == 0));
  Require((withThread.Mask & ~record.Mask) == 0);

  ParamDUTWrite remote = record;
  Require(CheckWriteEcho(echo.data(), echo.size(), remote, nullptr) == confirmed);
  Require(remote.Mask == withThread.Mask);

  // The record's own list: fits the longest list, decodes, and confirms every bit it wrote.
  std::vector<std::uint8_t> list(MaxWriteListBytes);
  const std::size_t length = BuildWriteList(record, list);
  Require(length <= MaxWriteListBytes);
  list.resize(length);
  paramDUT decoded;
  DecodeParams(list.data(), list.size(), decoded);
  ParamDUTWrite written = record;
  CheckWriteEcho(list.data(), list.size(), written, nullptr);
  std::uint64_t writable = 0;
  for (std::uint8_t id : WriteOrder) writable |= ParamBit(id);
  Require((written.Mask & writable) == 0);
  return 0;
}
