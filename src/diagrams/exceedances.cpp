#include "diagrams/exceedances.h"

#include <string>

#include "basic/convert.h"
#include "basic/rounding.h"
#include "diagrams/engines.h"
#include "drawing/vehicle_drawing.h"

namespace diagrams {

std::int64_t WalkExceedances(const model::Model& m, host::Document& document,
                             const ExceedanceWalkOptions& options) {
  const auto report = [&options](std::string_view text) {
    if (options.drawing.report) options.drawing.report(text, drawing::MessageKind::kError);
  };
  // Said once here rather than once per station by the check.
  if (const auto why = drawing::WhyNotDrawable(m)) {
    report(*why);
    return 0;
  }
  const basic::Locale& locale = options.drawing.locale;
  if (!drawing::MaxSteeringAngle(m, locale)) {
    report(kNoLimit);
    return 0;
  }

  std::int64_t checked = 0;
  // The list is read entry by entry: the message loop may let the user change it.
  for (std::int32_t k = 0; options.count && k < options.count(); ++k) {
    const std::string entry = options.entry(k);
    if (basic::IsNumeric(entry, locale)) {
      std::int32_t station = basic::CLng(basic::CDbl(entry, locale));
      drawing::DrawVehicleAt(m, document, options.drawing, station, false);
      ++checked;
    }
    if (options.stop && options.stop()) break;
  }
  return checked;
}

}  // namespace diagrams
