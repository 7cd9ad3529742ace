#include "ui/numbers.h"

namespace ui {

double NumberOr(std::string_view text, double fallback, const basic::Locale& locale) {
  return TypedNumber(text, locale).value_or(fallback);
}

}  // namespace ui
