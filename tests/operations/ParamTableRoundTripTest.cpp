// Every parameter a settings write carries, through its row: encoded, decoded, echoed and taken back from a
// write frame. A row that encodes one way and decodes another, or confirms an echo it should not, fails here.

#include "ParamTable.h"
#include "SettingsWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// A value of its own for each field, with bytes that differ, that the decoder's range keeps.
std::uint64_t DistinctValue(const TNamedField& field) {
  const std::optional<TValueRange> accepted = FindParamRow(field.Id)->Accepted;
  const TValueRange range = accepted ? *accepted : field.Write.Range;
  const auto index = static_cast<std::int64_t>(&field - NamedFields().data());
  const std::int64_t value = (0x04030201 + index) % (range.Max + 1);
  return static_cast<std::uint64_t>(std::max(value, range.Min));
}

std::string DistinctText(const TNamedField& field) { return std::string("Zq7#Rw2k").substr(0, field.Write.Bytes); }

// Every writable field set to its distinct value, every parameter masked.
ParamDUTWrite FullWrite() {
  ParamDUTWrite record;
  for (const TNamedField& field : NamedFields()) {
    if (field.Write.Kind == TFieldWriteKind::Number) field.Write.SetNumber(record, DistinctValue(field));
    if (field.Write.Kind == TFieldWriteKind::Text) FillTextField(field.Write.TextField(record), DistinctText(field));
    if (field.Write.Kind != TFieldWriteKind::None) record.Mask |= ParamBit(field.Id);
  }
  return record;
}

std::vector<std::uint8_t> Encoded(const TParamRow& row, const ParamDUTWrite& record) {
  std::vector<std::uint8_t> bytes(ParamRecordLength(row.Id));
  bytes[0] = row.Id;
  row.Encode(record, bytes.data() + 1);
  return bytes;
}

TFieldValue Expected(const TNamedField& field) {
  if (field.Write.Kind == TFieldWriteKind::Text) return DistinctText(field);
  return static_cast<std::int64_t>(DistinctValue(field));
}

}  // namespace

TEST(ParamTable, everyWrittenParameter_encodesDecodesEchoesAndIsTakenBack) {
  const ParamDUTWrite written = FullWrite();
  int rowsWalked = 0;
  for (const std::uint8_t id : WriteOrder) {
    SCOPED_TRACE("parameter " + std::to_string(id));
    const TParamRow* row = FindParamRow(id);
    ASSERT_TRUE(row && row->Encode && row->TakeBack);
    const std::vector<std::uint8_t> record = Encoded(*row, written);
    ++rowsWalked;

    paramDUT decoded;
    DecodeParams(record.data(), record.size(), decoded);
    EXPECT_TRUE(decoded.Has(id));
    for (const TNamedField& field : NamedFields()) {
      if (field.Id == id && field.Read) {
        EXPECT_EQ(field.Read(decoded), Expected(field)) << field.Name;
      }
    }

    ParamDUTWrite echoed = written;
    echoed.Mask = ParamBit(id);
    EXPECT_TRUE(CheckWriteEcho(record.data(), record.size(), echoed, nullptr));

    // An echo of another value confirms only a parameter whose echo is its presence.
    std::vector<std::uint8_t> changed = record;
    changed[1] ^= 0x01;
    ParamDUTWrite changedEcho = written;
    changedEcho.Mask = ParamBit(id);
    EXPECT_EQ(CheckWriteEcho(changed.data(), changed.size(), changedEcho, nullptr), row->Echo == TEchoRule::Presence);

    ParamDUTWrite taken{};
    row->TakeBack(record.data() + 1, taken);
    EXPECT_EQ(Encoded(*row, taken), record);
  }
  EXPECT_EQ(rowsWalked, static_cast<int>(WriteOrder.size()));
}

TEST(ParamTable, decodedValuesOutsideTheAcceptedRange_areDropped_atBothEnds) {
  for (std::uint8_t id = 0; id < ParamIdCount; ++id) {
    const TParamRow* row = FindParamRow(id);
    if (!row || !row->Accepted) continue;
    SCOPED_TRACE("parameter " + std::to_string(id));
    const std::size_t bytes = ParamRecordLength(id) - 1;
    for (const std::int64_t value :
         {row->Accepted->Min - 1, row->Accepted->Min, row->Accepted->Max, row->Accepted->Max + 1}) {
      if (value < 0) continue;
      std::vector<std::uint8_t> record = {id};
      for (std::size_t i = 0; i < bytes; ++i) record.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
      paramDUT decoded;
      DecodeParams(record.data(), record.size(), decoded);
      EXPECT_EQ(decoded.Has(id), row->Accepted->Holds(value)) << value;
    }
  }
}
