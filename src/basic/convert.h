#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "basic/locale.h"

namespace basic {

// True when text is a number written in the user's locale: optional blanks, an optional
// sign, digits with at most one decimal separator of the locale (at least one digit),
// an optional exponent ("E" or "e", optional sign, digits), optional blanks. Grouping
// separators are not accepted, so "8.0" is not numeric where the decimal separator is
// the comma.
bool IsNumeric(std::string_view text, const Locale& locale);

// The number that text writes in the user's locale. Text that is not numeric fails with
// 13 "Type mismatch"; a number beyond the range of a Double fails with 6 "Overflow".
double CDbl(std::string_view text, const Locale& locale);

// The text with every "." and "," replaced by the locale's decimal separator, so that a
// number can be typed with either separator. In a decimal-comma locale this is the same
// as replacing "." by ",".
std::string WithLocaleDecimal(std::string_view text, const Locale& locale);

// The number a person typed, with "." or "," as the decimal separator (CDbl of
// WithLocaleDecimal); empty for a text that is no number or beyond the range of a Double.
std::optional<double> TypedNumber(std::string_view text, const Locale& locale);

// The leading number of text, read with "." as the decimal point whatever the locale:
// blanks, tabs and line feeds are skipped anywhere, reading stops at the first character
// that cannot continue a number, and no number at all gives 0. "&H" and "&O" introduce
// hexadecimal and octal whole numbers. A number beyond a Double's range fails with 6.
double Val(std::string_view text);

// The shortest general text of a number in the user's locale: up to 15 significant
// digits, no trailing zeros, and exponent form ("1E+15", "1E-05") where fixed form
// would need more than 15 digits before the point or more than four zeros after it.
std::string CStr(double value, const Locale& locale);

}  // namespace basic
