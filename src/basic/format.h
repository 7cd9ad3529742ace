#pragma once

#include <string>
#include <string_view>

#include "basic/locale.h"

namespace basic {

// Formats a number with one of the add-in's patterns, in the user's locale:
// - "0", "0.0", "0.00", "0.000" (any count of zeros after the point): fixed decimals,
//   the number first taken to 15 significant digits, then an exact half rounded away
//   from zero; a result that rounds to zero carries no minus sign;
// - "hh:mm:ss": value is a time in days; the time of day, to the nearest second.
// Any other pattern fails with 5 "Invalid procedure call or argument".
std::string Format(double value, std::string_view pattern, const Locale& locale);

// A number with a fixed count of decimals as printf rounds it, with the decimal separator
// given; a result that rounds to zero carries no minus sign. For the program's own labels
// and log lines.
std::string Fixed(double value, int decimals, char decimal);

}  // namespace basic
