#pragma once
// The sensor's parameters as one table. A row per parameter id: its record's decoder, encoder and take-back from
// a write frame, the range a decoded value must hold, its echo rule and which sensors have it. A row per named
// value: how pemuctl, its JSON and the settings snapshots read and write it. The decoder, the write list, the
// echo check, the remote take-back, the settings read's list and pemuctl all walk these rows.

#include "ParamDUTWrite.h"
#include "SensorLimits.h"
#include "paramDUT.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A field's value as read: a number (a flag as 0 or 1), a text, or a list of numbers.
using TFieldValue = std::variant<std::int64_t, std::string, std::vector<std::int64_t>>;

enum class TFieldWriteKind { None, Number, Text };

// How a named value goes into a ParamDUTWrite. A raw tool writes any value the record's field holds, so the ranges
// here are the fields' own, except where the sensor could no longer be reached (the address).
struct TFieldWrite {
  TFieldWriteKind Kind = TFieldWriteKind::None;
  TValueRange Range{0, 0};                                                  // Number
  void (*SetNumber)(ParamDUTWrite& record, std::uint64_t value) = nullptr;  // Number
  std::size_t Bytes = 0;                                                  // Text: Windows-1251 bytes the field takes
  bool Exact = false;                                                     // Text: fewer will not do either
  std::span<std::uint8_t> (*TextField)(ParamDUTWrite& record) = nullptr;  // Text
};

// One named value of a parameter record.
struct TNamedField {
  const char* Name;                             // as pemuctl and its JSON name it
  const char* DisplayName;                      // short, for people; marked for translation under "ParamTable"
  std::uint8_t Id;                              // the parameter that carries it
  TFieldValue (*Read)(const paramDUT& params);  // null: never shown (the password)
  TFieldWrite Write;
};

// In parameter id order, a record's values in their order within it.
std::span<const TNamedField> NamedFields();
// Null for a name no row has.
const TNamedField* FindNamedField(std::string_view name);

// What a settings write's echo of a parameter proves.
enum class TEchoRule {
  None,      // a write never echoes it: the records behind it are unknown
  Value,     // the echoed value must equal the written one
  Presence,  // the echo's presence alone confirms it; the sensor may echo a value of its own
};

// One parameter id: its record's codecs, the range a decoded value must hold, how a write's echo confirms it, and
// which sensors have it. The record's width is ParamRecordLength(id) (paramDUT.h), kept there as a constant
// expression for the list bounds.
struct TParamRow {
  std::uint8_t Id;
  // A decoded value outside it is dropped (field and presence bit stay as they were). Only for the values of
  // one, two or four bytes that the codecs read as one unsigned number.
  std::optional<TValueRange> Accepted;
  void (*Decode)(const std::uint8_t* value, paramDUT& params);
  // Null for a parameter a settings write never carries.
  void (*Encode)(const ParamDUTWrite& record, std::uint8_t* value);
  void (*TakeBack)(const std::uint8_t* value, ParamDUTWrite& record);  // from a write frame
  TEchoRule Echo;
  // Whether a sensor of this firmware level and capabilities has it; null: every sensor.
  bool (*Gate)(int firmwareLevel, std::uint32_t capabilities);
};

// Null for an id outside the table (ParamRecordLength(id) is 0 then).
const TParamRow* FindParamRow(std::uint8_t id);
// The decoded value of one, two or four bytes as the range check sees it.
std::uint32_t RawNumber(const std::uint8_t* value, std::size_t bytes);
