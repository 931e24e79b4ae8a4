#pragma once
// The sensor's parameters as one table: every named value a record carries, how it is read from a decoded
// paramDUT and how a named value is written into a ParamDUTWrite. pemuctl's fields, its JSON and the settings
// snapshots all walk these rows.

#include "ParamDUTWrite.h"
#include "SensorLimits.h"
#include "paramDUT.h"

#include <cstddef>
#include <cstdint>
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
