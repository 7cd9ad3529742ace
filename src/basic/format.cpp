#include "basic/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "basic/convert.h"
#include "basic/error.h"

namespace basic {

namespace {

// |value| to 15 significant digits, then to `decimals` places, half away from zero.
std::string FixedDecimals(double value, int decimals, char separator) {
  if (!std::isfinite(value)) return CStr(value, Locale{separator, ' '});
  char buffer[64];
  // d.dddddddddddddde+XX: the 15 significant digits and the decimal exponent.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                               std::chars_format::scientific, 14);
  const std::string_view s(buffer, static_cast<std::size_t>(r.ptr - buffer));
  const std::size_t e = s.find('e');
  std::string digits;
  digits += s[0];
  digits.append(s.substr(2, e - 2));
  int exponent = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);

  // The value is 0.digits * 10^(exponent + 1): put the point after exponent + 1 digits.
  int point = exponent + 1;
  if (point < 0) {
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  if (static_cast<int>(digits.size()) < point + decimals + 1) {
    digits.append(static_cast<std::size_t>(point + decimals + 1) - digits.size(), '0');
  }
  // Keep point + decimals digits, rounding on the next one.
  const std::size_t keep = static_cast<std::size_t>(point + decimals);
  const bool round_up = digits[keep] >= '5';
  digits.resize(keep);
  if (round_up) {
    int i = static_cast<int>(keep) - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
      } else {
        ++digits[static_cast<std::size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    }
  }
  std::string whole = digits.substr(0, static_cast<std::size_t>(point));
  const std::size_t nonzero = whole.find_first_not_of('0');
  whole = nonzero == std::string::npos ? "0" : whole.substr(nonzero);
  std::string text = whole;
  if (decimals > 0) {
    text += separator;
    text += digits.substr(static_cast<std::size_t>(point));
  }
  const bool zero = text.find_first_not_of(std::string("0") + separator) == std::string::npos;
  if (value < 0 && !zero) text.insert(text.begin(), '-');
  return text;
}

std::string TimeOfDay(double days) {
  if (!std::isfinite(days)) Raise(ErrorNumber::kOverflow);
  double fraction = days - std::floor(days);
  int seconds = static_cast<int>(std::lround(fraction * 86400.0));
  if (seconds >= 86400) seconds -= 86400;
  const int parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
  std::string text;
  for (int part : parts) {
    if (!text.empty()) text += ':';
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

}  // namespace

std::string Format(double value, std::string_view pattern, const Locale& locale) {
  if (pattern == "hh:mm:ss") return TimeOfDay(value);
  if (pattern == "0") return FixedDecimals(value, 0, locale.decimal);
  if (pattern.size() > 2 && pattern.substr(0, 2) == "0." &&
      pattern.find_first_not_of('0', 2) == std::string_view::npos && pattern.size() <= 17) {
    return FixedDecimals(value, static_cast<int>(pattern.size() - 2), locale.decimal);
  }
  Raise(ErrorNumber::kInvalidProcedureCall);
}

std::string Fixed(double value, int decimals, char decimal) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', decimal);
  // "-0,00": a value that rounds to zero has no sign.
  if (text.rfind("-0", 0) == 0 && text.find_first_not_of("-0.,") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace basic
