/*
 * Parses the BLE adapter's text answers into device entries and port-list names. ParseScanList
 * walks the scan answer from a fixed offset and matches each name by its ProductWord form or a
 * leading 't'; ScanInt reads the number and Padded rebuilds the name with eight-digit padding.
 * AdapterEntryName turns a version answer into a "BLE-major.minor" name, and IsBleEntryName
 * accepts a name only when rebuilding it through AdapterEntryName gives the same text.
 */
#include "BleCodec.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view ProductWord = "PEMU";

// Decimal digits at the start of `text` (an optional sign as sscanf's %d takes it); their count, 0 when none.
std::size_t ScanInt(std::string_view text, long long& value) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::size_t position = start;
  // from_chars takes neither blanks nor a '+', so both are stepped over here, and a '-' is applied
  // after the parse.
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
  const char* first = text.data() + position;
  const auto [stop, error] = std::from_chars(first, text.data() + text.size(), value);
  // No digits, or a number too large for long long, counts as none.
  if (error != std::errc{} || stop == first) return 0;
  if (start < text.size() && text[start] == '-') value = -value;
  // The count runs from the start of `text`, blanks and sign included: "  -42x" gives -42 and 5,
  // so callers can index just past the number.
  return static_cast<std::size_t>(stop - text.data());
}

std::string Padded(std::string_view prefix, long long number) {
  char digits[32];
  // %08lld pads to at least eight digits, so 42 becomes "00000042"; longer numbers keep all their
  // digits.
  std::snprintf(digits, sizeof digits, "%08lld", number);
  return std::string(prefix) + digits;
}

}  // namespace

std::size_t ParseScanList(std::string_view answer, std::vector<DevListStruct>& list) {
  const std::size_t before = list.size();
  // The adapter's answer may carry its zero terminator; the names end before it.
  if (const std::size_t zero = answer.find('\0'); zero != std::string_view::npos) answer = answer.substr(0, zero);
  // Scanning starts past the adapter's fixed lead-in; an answer no longer than it adds nothing.
  std::size_t position = ScanListPrefixChars;
  while (position < answer.size()) {
    const std::string_view rest = answer.substr(position);
    long long number = 0;
    // The dashed form is tried first, because "PEMU-7" would also pass the undashed test, where
    // ScanInt would read "-7" as a negative number.
    if (rest.starts_with(ProductWord) && rest.size() > ProductWord.size() + 1 && rest[ProductWord.size()] == '-' &&
        ScanInt(rest.substr(ProductWord.size() + 1), number) > 0) {
      // DevNumber keeps the number as parsed, with leading zeros dropped, and DevName the padded
      // form: "PEMU-12" gives "12" and "PEMU-00000012".
      list.push_back({0, 0, std::to_string(number), Padded("PEMU-", number)});
      position += 14;
    } else if (rest.starts_with(ProductWord) && ScanInt(rest.substr(ProductWord.size()), number) > 0) {
      list.push_back({0, 0, std::to_string(number), Padded("PEMU", number)});
      position += 13;
    } else if (rest.front() == 't') {
      std::string characters;
      for (const char c : rest.substr(1)) {
        if (c != ',' && c != ';') characters += c;
      }
      list.push_back({0, 0, characters, "t" + characters});
      break;
    } else {
      ++position;
    }
  }
  // Counted against the size on entry, so entries already in `list` are not included.
  return list.size() - before;
}

std::optional<std::string> AdapterEntryName(std::string_view versionAnswer) {
  constexpr std::string_view Prefix = "BLE_DN-";
  if (!versionAnswer.starts_with(Prefix)) return std::nullopt;
  std::string_view rest = versionAnswer.substr(Prefix.size());
  long long major = 0;
  long long minor = 0;
  const std::size_t majorChars = ScanInt(rest, major);
  // The major number must be followed directly by a dot: "BLE_DN-2.1" gives "BLE-2.1", while
  // "BLE_DN-2" gives nothing.
  if (majorChars == 0 || majorChars >= rest.size() || rest[majorChars] != '.') return std::nullopt;
  if (ScanInt(rest.substr(majorChars + 1), minor) == 0) return std::nullopt;
  return "BLE-" + std::to_string(static_cast<int>(major)) + "." + std::to_string(static_cast<int>(minor));
}

bool IsBleEntryName(std::string_view name) {
  if (!name.starts_with("BLE-")) return false;
  const std::optional<std::string> canonical = AdapterEntryName("BLE_DN-" + std::string(name.substr(4)));
  return canonical && *canonical == name;
}
