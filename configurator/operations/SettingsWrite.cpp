/*
 * Encodes a ParamDUTWrite into the id-prefixed record list that a write sends, and walks the
 * sensor's echo of that list to clear the Mask bits it confirms. Both directions rely on the
 * parameter table: ParamRecordLength gives each record's length including its id byte, and each
 * row's Encode fills the value bytes.
 */
#include "SettingsWrite.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "ParamTable.h"
#include "SensorParamIds.h"

#include <algorithm>
#include <array>
#include <string>

void FillTextField(std::span<std::uint8_t> field, std::string_view utf8) {
  const std::string bytes = ToCp1251(utf8);
  // Zeroing comes first so that a shorter text leaves zero padding. A longer text is cut at the
  // field's size.
  std::fill(field.begin(), field.end(), std::uint8_t{0});
  std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
}

std::size_t BuildWriteList(const ParamDUTWrite& record, std::span<std::uint8_t> out) {
  std::size_t needed = 0;
  // A first pass sizes the whole list so it can be refused before any byte is written.
  for (std::uint8_t id : WriteOrder)
    if (record.Mask & ParamBit(id)) needed += ParamRecordLength(id);
  // A partial list would silently write a subset; all or nothing.
  if (needed > out.size()) return 0;

  std::size_t pos = 0;
  for (std::uint8_t id : WriteOrder) {
    if (!(record.Mask & ParamBit(id))) continue;
    out[pos] = id;
    // The id byte sits at pos with the value right behind it. The record length counts the id, so
    // a length of 5 means the id plus 4 value bytes.
    FindParamRow(id)->Encode(record, out.data() + pos + 1);
    pos += ParamRecordLength(id);
  }
  return pos;
}

bool CheckWriteEcho(const std::uint8_t* reply, std::size_t length, ParamDUTWrite& record, TWriteEchoThread* thread) {
  // The password file must only ever receive a password this write asked for.
  const bool passwordRequested = (record.Mask & ParamBit(ParamId::Password)) != 0;
  std::size_t pos = 0;
  while (reply && pos < length) {
    const std::uint8_t id = reply[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    // A length of 0 marks an id the table does not know. Either that or a truncated record ends
    // the walk.
    if (recordLength == 0 || recordLength > length - pos) break;
    const std::uint8_t* value = reply + pos + 1;
    const TParamRow& row = *FindParamRow(id);
    // A write never echoes this id: the records behind it are unknown.
    if (row.Echo == TEchoRule::None) return record.Mask == 0;
    bool confirmed = true;
    if (row.Echo == TEchoRule::Value) {
      std::array<std::uint8_t, MaxRecordValueBytes> written{};
      row.Encode(record, written.data());
      // The echoed value bytes, recordLength - 1 of them, are compared with what Encode produces
      // from this record.
      confirmed = std::equal(value, value + recordLength - 1, written.begin());
    }
    if (id == ParamId::FullTank && thread) thread->SetFullPoint(GetU32(value));
    if (id == ParamId::EmptyTank && thread) thread->SetEmptyPoint(GetU32(value));
    if (id == ParamId::Password && confirmed && passwordRequested && thread)
      thread->AcceptNewPassword(record.NewPassword);
    // A mismatch leaves the bit set, and CheckWriteEcho then returns false.
    if (confirmed) record.Mask &= ~ParamBit(id);
    pos += recordLength;
  }
  return record.Mask == 0;
}
