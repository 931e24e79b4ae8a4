#pragma once
// Just enough JSON for the stand-in server and its tests: a value tree, a strict parser and a compact writer.
// Object members keep their order, as the server writes its keys in the order clients are documented to see.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TSimJson {
  enum TKind { Null, Bool, Number, String, Array, Object };

  TKind Kind = Null;
  bool BoolValue = false;
  std::string Text;               // a string's value, or a number exactly as written
  std::vector<TSimJson> Items;    // an array's elements, or an object's values
  std::vector<std::string> Keys;  // an object's keys, one per element of Items

  // An object's member; nullptr when this is no object or has no such key.
  const TSimJson* Find(std::string_view key) const;
  TSimJson* Find(std::string_view key);
  // A number that is an integer within ±2^53 (what a double carries exactly), written plainly or not
  // ("5000000001", "5000000001.0", "5e9").
  std::optional<std::int64_t> AsInt64() const;
  // Appends a member to an object.
  TSimJson& Add(std::string key, TSimJson value);
};

TSimJson JsonString(std::string text);
TSimJson JsonNumber(std::int64_t value);
TSimJson JsonArray(std::vector<TSimJson> items = {});
TSimJson JsonObject();

// The whole text as one JSON value (surrounding white space allowed); nothing on any syntax error.
std::optional<TSimJson> ParseJson(std::string_view text);
std::string WriteJson(const TSimJson& value);
