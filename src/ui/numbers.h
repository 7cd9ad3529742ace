#pragma once

// Reading the numbers a person types into the dialog.

#include <optional>
#include <string>
#include <string_view>

#include "basic/convert.h"
#include "basic/locale.h"

namespace ui {

// The dialog reads a typed number by the rule the engines read their number texts by
// (basic/convert.h): "." or "," as the decimal separator.
using basic::TypedNumber;
using basic::WithLocaleDecimal;

// The number a person typed, as TypedNumber reads it, or the fallback for a text that is
// none.
double NumberOr(std::string_view text, double fallback, const basic::Locale& locale);

}  // namespace ui
