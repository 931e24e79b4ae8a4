#pragma once
// Numbers as the window takes them from its fields: plain decimal digits, no sign, blanks, hex or exponent.

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

// Nothing for an empty text or any character but 0-9. A value too large for 64 bits reads as the largest, so it
// fails every range check as the big number it is rather than as "no number".
inline std::optional<std::uint64_t> PlainNumber(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  const std::uint64_t value = text.toULongLong(&ok);
  return ok ? value : std::numeric_limits<std::uint64_t>::max();
}
