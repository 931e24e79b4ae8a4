/*
 * Validates line-edit input by kind (digits, digits with other characters stripped, one-separator
 * decimals, or Windows-1251 text) and applies an optional length limit after any stripping.
 */
#include "TInputFilter.h"

#include "Cp1251.h"

namespace {
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsDecimalText(const QString& text) {
  int separators = 0;
  for (const QChar c : text) {
    if (c == u',' || c == u'.')
      ++separators;
    else if (!IsDigit(c))
      return false;
  }
  // One separator at most, so "3,5", "," and "" are accepted and "1.2.3" is refused.
  return separators <= 1;
}
}  // namespace

bool TInputFilter::IsSensorText(const QString& text) {
  const std::string utf8 = text.toStdString();
  // The text passes only when converting it to Windows-1251 and back gives exactly the same UTF-8.
  return FromCp1251(ToCp1251(utf8)) == utf8;
}

TInputFilter::TInputFilter(TKind kind, int maxLength, QObject* parent)
    : QValidator(parent), kind_(kind), maxLength_(maxLength) {}

QValidator::State TInputFilter::validate(QString& input, int& pos) const {
  if (kind_ == DigitsKept) {
    // The line edit takes the text as changed here; the cursor stays after the same digits.
    QString digits;
    // Each removed character before the cursor moves the cursor back by one: "1a2|3" with pos 3
    // becomes "12|3" with pos 2.
    for (qsizetype i = 0; i < input.size(); ++i) {
      if (IsDigit(input[i]))
        digits += input[i];
      else if (i < pos)
        --pos;
    }
    input = digits;
  }
  // For DigitsKept the limit is checked after the stripping, so a paste with extra non-digits can
  // still fit.
  if (maxLength_ > 0 && input.size() > maxLength_) return Invalid;
  switch (kind_) {
    case DigitsKept:
    case Digits:
      for (const QChar c : input)
        if (!IsDigit(c)) return Invalid;
      return Acceptable;
    case Decimal: return IsDecimalText(input) ? Acceptable : Invalid;
    case SensorText: return IsSensorText(input) ? Acceptable : Invalid;
  }
  // Reached only for a kind value outside the enumerators.
  return Invalid;
}
