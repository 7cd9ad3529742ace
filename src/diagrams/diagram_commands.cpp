// The dialog's diagram buttons: each reads and checks its inputs in the dialog, asks for
// the base point and draws with its engine (engines.h), reporting in the dialog's message
// output.

#include <cmath>
#include <optional>
#include <string>

#include "basic/error.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "diagrams/diagram_inputs.h"
#include "diagrams/engines.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/numbers.h"

namespace diagrams {

namespace {

// The smoothing half-width of Cb_Glt_P: 10 for a text that is no number.
std::int32_t HalfWidth(const host::ComboBox& box, const basic::Locale& locale) {
  const std::optional<double> value = ui::TypedNumber(box.Text(), locale);
  if (!value) return kDefaultSmoothing;
  std::int32_t n = -1;
  try {
    n = basic::CLng(*value);
  } catch (const basic::RuntimeError&) {
    n = -1;  // beyond a 32-bit whole number
  }
  if (n < 0) {
    throw detail::InputError(std::string(kRateTitle) + ": die Glättung " +
                             basic::Quoted(box.Text()) +
                             " Schritte ist keine Schrittzahl von 0 an");
  }
  return n;
}

double Speed(const host::ComboBox& box, const basic::Locale& locale) {
  const std::optional<double> value = ui::TypedNumber(box.Text(), locale);
  if (!value || *value <= 0.0) {
    throw detail::InputError(std::string(kRateTitle) + ": die Geschwindigkeit " +
                             basic::Quoted(box.Text()) + " m/s ist keine Zahl größer als 0");
  }
  return *value;
}

// The naming, locale and message output of the dialog; the base point comes later.
void FromDialog(ui::F_MAIN& form, DiagramOptions& options) {
  options.layers = ui::LayerNamingOf(form);
  options.locale = form.addin().locale();
  options.report = [&form](std::string_view text) { detail::Report(form, text); };
}

}  // namespace

void CMD_Diag_LW_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  SteeringAngleOptions options;
  FromDialog(form, options);
  try {
    options.unit_a = detail::UnitNumber(kAngleTitle, form.Txt_Fzg1, options.locale);
    options.unit_b = detail::UnitNumber(kAngleTitle, form.Txt_Tzg2, options.locale);
    options.factor = detail::Factor(kAngleTitle, form.txt_fakt, options.locale);
  } catch (const detail::InputError& refused) {
    detail::Report(form, refused.what());
    return;
  }
  if (const auto why = WhyNoSteeringAngleDiagram(m, options.unit_a, options.unit_b)) {
    detail::Report(form, *why);
    return;
  }

  const std::optional<host::Point> p0 = detail::AskBasePoint(form, kAngleTitle);
  if (!p0) return;
  options.base_point = *p0;
  DrawSteeringAngleDiagram(m, *addin.AcadDoc, options);
}

void CMD_Diag_LZ_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  SteeringTimeOptions options;
  FromDialog(form, options);
  try {
    options.unit_a = detail::UnitNumber(kRateTitle, form.Txt_Fzg1, options.locale);
    options.unit_b = detail::UnitNumber(kRateTitle, form.Txt_Tzg2, options.locale);
    options.factor = detail::Factor(kRateTitle, form.txt_fakt, options.locale);
    options.speed = Speed(form.Cb_ms, options.locale);
    options.half_width = HalfWidth(form.Cb_Glt_P, options.locale);
  } catch (const detail::InputError& refused) {
    detail::Report(form, refused.what());
    return;
  }
  if (const auto why = WhyNoSteeringTimeDiagram(m, options)) {
    detail::Report(form, *why);
    return;
  }

  const std::optional<host::Point> p0 = detail::AskBasePoint(form, kRateTitle);
  if (!p0) return;
  options.base_point = *p0;
  DrawSteeringTimeDiagram(m, *addin.AcadDoc, options);
}

void cmd_diag_raster_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  GridOptions options;
  FromDialog(form, options);
  const basic::Locale& locale = options.locale;
  try {
    options.vertical = ui::NumberOr(form.Cb_Diag_Raster_Ver.Text(), kDefaultGridValue, locale);
    options.horizontal = ui::NumberOr(form.Cb_Diag_Raster_Hor.Text(), kDefaultGridValue, locale);
    options.text_height = ui::NumberOr(form.Cb_Diag_TxtH.Text(), kDefaultGridValue, locale);
    if (options.text_height <= 0.0) {
      throw detail::InputError(std::string(kGridTitle) + ": die Texthöhe " +
                               basic::Quoted(form.Cb_Diag_TxtH.Text()) + " ist nicht größer als 0");
    }
    if (!std::isfinite(options.text_height * kLabelExtentFactor)) {
      throw detail::InputError(std::string(kGridTitle) + ": die Texthöhe " +
                               basic::Quoted(form.Cb_Diag_TxtH.Text()) + " ist zu groß");
    }
    options.factor = detail::Factor(kGridTitle, form.txt_fakt, locale);
  } catch (const detail::InputError& refused) {
    detail::Report(form, refused.what());
    return;
  }
  if (const auto why = WhyNoGrid(m, options)) {
    detail::Report(form, *why);
    return;
  }

  if (!addin.AcadApp || !addin.AcadDoc) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  // The axis layer is current while the base point is asked for.
  drawing::EnsureLayer(*addin.AcadDoc,
                       drawing::LayerName(drawing::kDiagramAxes.base, options.layers),
                       drawing::kDiagramAxes.color);
  const std::optional<host::Point> p0 = detail::AskBasePoint(form, kGridTitle);
  if (!p0) return;
  options.base_point = *p0;
  DrawGrid(m, *addin.AcadDoc, options);
}

}  // namespace diagrams
