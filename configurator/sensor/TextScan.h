#pragma once
// Characters as the codecs scan texts: the C locale's blanks and decimal digits, whatever the user's locale.

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
