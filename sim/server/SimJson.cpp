/*
 * Implements the TSimJson value tree with a recursive-descent parser and a compact writer.
 * TJsonParser keeps one cursor into the text, and ParseValue dispatches on the next character to
 * the object, array, string, literal or number routine. The object and array routines call back
 * into ParseValue one level deeper, and ParseDocument demands that only white space follows the
 * top value. Numbers keep their source text, which AsInt64 converts on demand and WriteValue
 * copies back unchanged. Output has no white space, and members come out in insertion order.
 */
#include "SimJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Deeper nesting than any request of the four exchanges is refused instead of exhausting the stack.
constexpr int MaxDepth = 64;
// Past this magnitude a double no longer holds every integer, so AsInt64 refuses larger results of
// a floating-point parse.
constexpr double ExactIntegerLimit = 9007199254740992.0;  // 2^53

class TJsonParser {
 public:
  explicit TJsonParser(std::string_view text) : Text(text) {}

  // Text after the value fails the whole document, so "1 2" or "{} x" give nothing.
  std::optional<TSimJson> ParseDocument() {
    TSimJson value;
    if (!ParseValue(value, 0)) return std::nullopt;
    SkipSpace();
    if (Pos != Text.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t' || Text[Pos] == '\n' || Text[Pos] == '\r'))
      ++Pos;
  }

  // Skips white space before testing, so separators and closers may have spaces around them.
  bool Take(char c) {
    SkipSpace();
    if (Pos < Text.size() && Text[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }

  // Compares at the cursor without skipping white space, since ParseValue has already skipped it.
  // Text after the word is not checked here: "truex" matches "true" and then fails on the leftover
  // 'x'.
  bool TakeWord(std::string_view word) {
    if (Text.substr(Pos, word.size()) != word) return false;
    Pos += word.size();
    return true;
  }

  // Expects a freshly constructed value: the null and false branches leave Kind as Null and
  // BoolValue as false.
  bool ParseValue(TSimJson& value, int depth) {
    // The document is at depth 0 and each container's members are one level deeper, so any value
    // at depth 65 is refused, scalars included.
    if (depth > MaxDepth) return false;
    SkipSpace();
    if (Pos >= Text.size()) return false;
    const char c = Text[Pos];
    if (c == '{') return ParseObject(value, depth);
    if (c == '[') return ParseArray(value, depth);
    if (c == '"') {
      value.Kind = TSimJson::String;
      return ParseString(value.Text);
    }
    if (TakeWord("true")) {
      value.Kind = TSimJson::Bool;
      value.BoolValue = true;
      return true;
    }
    if (TakeWord("false")) {
      value.Kind = TSimJson::Bool;
      return true;
    }
    if (TakeWord("null")) return true;
    return ParseNumber(value);
  }

  bool ParseObject(TSimJson& value, int depth) {
    value.Kind = TSimJson::Object;
    // Steps over the '{' that ParseValue has already seen.
    ++Pos;
    if (Take('}')) return true;
    do {
      SkipSpace();
      std::string key;
      // Keys must be strings. A trailing comma fails here because '}' appears where a quote is
      // required.
      if (Pos >= Text.size() || Text[Pos] != '"' || !ParseString(key) || !Take(':')) return false;
      TSimJson member;
      if (!ParseValue(member, depth + 1)) return false;
      // Duplicate keys are all kept in order, and Find returns the first.
      value.Add(std::move(key), std::move(member));
    } while (Take(','));
    return Take('}');
  }

  bool ParseArray(TSimJson& value, int depth) {
    value.Kind = TSimJson::Array;
    ++Pos;
    if (Take(']')) return true;
    do {
      TSimJson item;
      if (!ParseValue(item, depth + 1)) return false;
      value.Items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  bool ParseHex4(unsigned& code) {
    // Requires exactly four hex digits of either case. from_chars stops early on a non-digit, and
    // the end check turns that into failure.
    if (Pos + 4 > Text.size()) return false;
    const auto [end, error] = std::from_chars(Text.data() + Pos, Text.data() + Pos + 4, code, 16);
    if (error != std::errc{} || end != Text.data() + Pos + 4) return false;
    Pos += 4;
    return true;
  }

  // Encodes one code point as one to four UTF-8 bytes; for example, 0xE9 gives 0xC3 0xA9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool ParseString(std::string& out) {
    // Called only with Pos on the opening quote, which is skipped without a check.
    ++Pos;  // the opening quote
    while (Pos < Text.size()) {
      const char c = Text[Pos++];
      if (c == '"') return true;
      // Raw control characters fail the string. Every other byte, non-ASCII included, is copied as
      // it is.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (Pos >= Text.size()) return false;
      const char escape = Text[Pos++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!ParseHex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (!TakeWord("\\u") || !ParseHex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
          }
          AppendUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
    // Reaching the end without a closing quote fails.
    return false;
  }

  // Checks the shape -? digits (. digits)? ([eE] [+-]? digits)? and keeps the matched text without
  // converting it. "1." and "-" fail because a digit run is required after each marker.
  bool ParseNumber(TSimJson& value) {
    const std::size_t start = Pos;
    auto digits = [this] {
      const std::size_t from = Pos;
      while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') ++Pos;
      return Pos > from;
    };
    if (Pos < Text.size() && Text[Pos] == '-') ++Pos;
    if (!digits()) return false;
    if (Pos < Text.size() && Text[Pos] == '.') {
      ++Pos;
      if (!digits()) return false;
    }
    if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
      ++Pos;
      if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-')) ++Pos;
      if (!digits()) return false;
    }
    value.Kind = TSimJson::Number;
    value.Text = std::string(Text.substr(start, Pos - start));
    return true;
  }

  std::string_view Text;
  std::size_t Pos = 0;
};

void WriteString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void WriteValue(std::string& out, const TSimJson& value) {
  switch (value.Kind) {
    case TSimJson::Null: out += "null"; break;
    case TSimJson::Bool: out += value.BoolValue ? "true" : "false"; break;
    // Number text is written exactly as it was parsed or built, so "5e9" stays "5e9".
    case TSimJson::Number: out += value.Text; break;
    case TSimJson::String: WriteString(out, value.Text); break;
    case TSimJson::Array:
      out += '[';
      for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) out += ',';
        WriteValue(out, value.Items[i]);
      }
      out += ']';
      break;
    case TSimJson::Object:
      out += '{';
      // Precondition: an object has one key per item, because Keys[i] is read for every index of
      // Items.
      for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) out += ',';
        WriteString(out, value.Keys[i]);
        out += ':';
        WriteValue(out, value.Items[i]);
      }
      out += '}';
      break;
  }
}

}  // namespace

// Linear search; a value that is not an object gives nullptr.
const TSimJson* TSimJson::Find(std::string_view key) const {
  if (Kind != Object) return nullptr;
  for (std::size_t i = 0; i < Keys.size(); ++i)
    if (Keys[i] == key) return &Items[i];
  return nullptr;
}

TSimJson* TSimJson::Find(std::string_view key) {
  // Reuses the const search and casts away the const it added.
  return const_cast<TSimJson*>(static_cast<const TSimJson*>(this)->Find(key));
}

std::optional<std::int64_t> TSimJson::AsInt64() const {
  if (Kind != Number) return std::nullopt;
  std::int64_t whole = 0;
  // Tries a plain integer parse first, which reads "5000000001" exactly.
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), whole);
  if (error == std::errc{} && end == Text.data() + Text.size()) return whole;
  // from_chars, not strtod: the process's locale may use a decimal comma.
  double number = 0;
  const auto [doubleEnd, doubleError] = std::from_chars(Text.data(), Text.data() + Text.size(), number);
  if (doubleError != std::errc{} || doubleEnd != Text.data() + Text.size()) return std::nullopt;
  // Only integral doubles within ±2^53 pass: "5e9" gives 5000000000, while "1.5" and "1e20" give
  // nothing. An out-of-range double such as "1e400" has already failed the parse above.
  if (std::trunc(number) != number || std::fabs(number) > ExactIntegerLimit) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

// Appends to both vectors whatever Kind is, but Find sees the member only when Kind is Object.
// Returns *this so calls can be chained.
TSimJson& TSimJson::Add(std::string key, TSimJson value) {
  Keys.push_back(std::move(key));
  Items.push_back(std::move(value));
  return *this;
}

TSimJson JsonString(std::string text) {
  TSimJson value;
  value.Kind = TSimJson::String;
  value.Text = std::move(text);
  return value;
}

TSimJson JsonNumber(std::int64_t number) {
  TSimJson value;
  value.Kind = TSimJson::Number;
  // to_string gives plain decimal digits, which AsInt64 reads back exactly.
  value.Text = std::to_string(number);
  return value;
}

TSimJson JsonArray(std::vector<TSimJson> items) {
  TSimJson value;
  value.Kind = TSimJson::Array;
  value.Items = std::move(items);
  return value;
}

TSimJson JsonObject() {
  TSimJson value;
  value.Kind = TSimJson::Object;
  return value;
}

std::optional<TSimJson> ParseJson(std::string_view text) { return TJsonParser(text).ParseDocument(); }

std::string WriteJson(const TSimJson& value) {
  std::string out;
  WriteValue(out, value);
  return out;
}
