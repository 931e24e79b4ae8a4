#pragma once
// What a user may type or paste into a settings box. Unlike QLineEdit::setMaxLength it leaves texts the program
// sets alone: a too-long value from the sensor or a profile shows whole and is refused by the write's checks,
// instead of being cut into a valid-looking one.

#include <QValidator>

class TInputFilter : public QValidator {
  Q_OBJECT

 public:
  enum TKind {
    Digits,      // 0-9 only
    DigitsKept,  // 0-9 only; a pasted text keeps its digits and loses the rest
    Decimal,     // 0-9 with at most one decimal separator, "," or "."
    SensorText,  // characters Windows-1251 can encode: the sensor stores the text in that code page
  };

  // maxLength 0: no limit.
  TInputFilter(TKind kind, int maxLength, QObject* parent);

  State validate(QString& input, int& pos) const override;

  // True when every character of the text has a Windows-1251 byte.
  static bool IsSensorText(const QString& text);

 private:
  const TKind kind_;
  const int maxLength_;
};
