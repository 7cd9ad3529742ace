#include "diagrams/diagram_inputs.h"

#include "diagrams/steering_diagrams.h"

#include <cmath>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "host/controls.h"
#include "host/wait.h"
#include "ui/f_main.h"
#include "ui/messages.h"
#include "ui/numbers.h"

namespace diagrams::detail {

std::int32_t UnitNumber(std::string_view title, const host::TextBox& box,
                        const basic::Locale& locale) {
  const std::optional<double> value = ui::TypedNumber(box.Text(), locale);
  if (value) {
    try {
      return basic::CInt(*value);
    } catch (const basic::RuntimeError&) {
      // beyond a 16-bit whole number: reported below
    }
  }
  throw InputError(std::string(title) + ": die Fahrzeugeinheit " + basic::Quoted(box.Text()) +
                   " ist keine ganze Zahl");
}

double Factor(std::string_view title, const host::TextBox& box, const basic::Locale& locale) {
  const std::optional<double> value = ui::TypedNumber(box.Text(), locale);
  if (!value) {
    throw InputError(std::string(title) + ": die Winkeleinheit " + basic::Quoted(box.Text()) +
                     " ist keine Zahl");
  }
  return *value;
}

std::optional<host::Point> AskBasePoint(ui::F_MAIN& form, std::string_view title) {
  ui::AddIn& addin = form.addin();
  if (!addin.AcadApp || !addin.AcadDoc) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  addin.windows().ActivateWindow(addin.AcadApp->Caption());
  addin.AcadDoc->Activate();
  std::optional<host::Point> point =
      host::ACAD_GETPOINT(addin.AcadDoc.get(), std::nullopt, kBasePointPrompt, addin.windows());
  if (!point) Report(form, std::string(title) + ": kein Basispunkt gewählt, nichts gezeichnet");
  return point;
}

void Report(ui::F_MAIN& form, std::string_view text) {
  form.addin().messages().MELDUNG_AUSGEBEN(text, ui::kNotice);
}

}  // namespace diagrams::detail
