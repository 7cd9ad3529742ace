#include "basic/convert.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "basic/error.h"

namespace basic {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Scans a number in the locale's notation; on success stores the same number in C
// notation (sign, digits, ".", exponent) into plain.
bool ScanLocaleNumber(std::string_view text, char decimal, std::string* plain) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  std::string out;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out += '-';
    ++i;
  }
  std::size_t digits = 0;
  bool seen_decimal = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      out += c;
      ++digits;
    } else if (c == decimal && !seen_decimal) {
      out += '.';
      seen_decimal = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    out += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
    std::size_t exponent_digits = 0;
    while (i < n && IsDigit(text[i])) {
      out += text[i++];
      ++exponent_digits;
    }
    if (exponent_digits == 0) return false;
  }
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return false;
  if (plain != nullptr) *plain = std::move(out);
  return true;
}

double ParsePlain(const std::string& plain) {
  double value = 0.0;
  const char* first = plain.data();
  const char* last = first + plain.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow to zero is harmless; only overflow is an error.
    const std::size_t e = plain.find('e');
    if (e != std::string::npos && plain[e + 1] == '-') return 0.0;
    Raise(ErrorNumber::kOverflow);
  }
  if (ec != std::errc() || ptr != last) Raise(ErrorNumber::kTypeMismatch);
  return value;
}

// A hexadecimal or octal whole number after "&H"/"&O": up to four hex digits (six octal)
// make a 16-bit value, more make a 32-bit value; both wrap into the signed range.
double ReadRadix(std::string_view digits, int radix) {
  std::uint64_t value = 0;
  std::size_t count = 0;
  for (char c : digits) {
    int d = -1;
    if (IsDigit(c))
      d = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (radix == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0 || d >= radix) break;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFull) Raise(ErrorNumber::kOverflow);
    ++count;
  }
  const bool small = radix == 16 ? count <= 4 : value <= 0xFFFF;
  if (small)
    return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
  return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

bool IsNumeric(std::string_view text, const Locale& locale) {
  return ScanLocaleNumber(text, locale.decimal, nullptr);
}

double CDbl(std::string_view text, const Locale& locale) {
  std::string plain;
  if (!ScanLocaleNumber(text, locale.decimal, &plain)) Raise(ErrorNumber::kTypeMismatch);
  return ParsePlain(plain);
}

std::string WithLocaleDecimal(std::string_view text, const Locale& locale) {
  std::string result(text);
  for (char& c : result) {
    if (c == '.' || c == ',') c = locale.decimal;
  }
  return result;
}

std::optional<double> TypedNumber(std::string_view text, const Locale& locale) {
  const std::string typed = WithLocaleDecimal(text, locale);
  if (!IsNumeric(typed, locale)) return std::nullopt;
  try {
    const double value = CDbl(typed, locale);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const RuntimeError&) {
    return std::nullopt;  // beyond a Double's range
  }
}

double Val(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') s += c;
  }
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'H' || s[1] == 'h') return ReadRadix(std::string_view(s).substr(2), 16);
    if (s[1] == 'O' || s[1] == 'o') return ReadRadix(std::string_view(s).substr(2), 8);
  }
  std::string plain;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') plain += '-';
    ++i;
  }
  std::size_t digits = 0;
  bool seen_point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      plain += s[i];
      ++digits;
    } else if (s[i] == '.' && !seen_point) {
      plain += '.';
      seen_point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    std::size_t exponent_digits = 0;
    while (j < s.size() && IsDigit(s[j])) {
      exponent += s[j++];
      ++exponent_digits;
    }
    if (exponent_digits > 0) plain += exponent;
  }
  const double value = ParsePlain(plain);
  return value == 0.0 ? 0.0 : value;
}

std::string CStr(double value, const Locale& locale) {
  if (value == 0.0) return "0";
  if (std::isnan(value)) return std::string("-1") + locale.decimal + "#IND";
  if (std::isinf(value)) return std::string(value < 0 ? "-1" : "1") + locale.decimal + "#INF";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == '.')
      c = locale.decimal;
    else if (c == 'e')
      c = 'E';
  }
  return text;
}

}  // namespace basic
