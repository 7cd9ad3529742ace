#include <algorithm>
#include <cmath>
#include <optional>

#include "basic/error.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "diagrams/diagram_inputs.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "host/wait.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/numbers.h"

namespace diagrams {

namespace {

constexpr std::string_view kTitle = "Diagramm Lenkzeit";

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
    throw detail::InputError(std::string(kTitle) + ": die Glättung " + basic::Quoted(box.Text()) +
                             " Schritte ist keine Schrittzahl von 0 an");
  }
  return n;
}

double Speed(const host::ComboBox& box, const basic::Locale& locale) {
  const std::optional<double> value = ui::TypedNumber(box.Text(), locale);
  if (!value || *value <= 0.0) {
    throw detail::InputError(std::string(kTitle) + ": die Geschwindigkeit " +
                             basic::Quoted(box.Text()) + " m/s ist keine Zahl größer als 0");
  }
  return *value;
}

}  // namespace

RateCurve SteeringRateCurve(const model::Model& m, host::Point p0, std::int32_t a, std::int32_t b,
                            double factor, double speed) {
  const std::int32_t lo = m.SpurPunkte.LBound();
  const std::int32_t hi = m.SpurPunkte.UBound();
  if (hi - lo < 2) basic::Raise(basic::ErrorNumber::kSubscriptOutOfRange);
  RateCurve curve;
  const auto count = static_cast<std::size_t>(hi - lo);  // stations lo .. hi - 1
  curve.vertices.resize(2 * count);
  double a_k = ScaledAngle(m, a, b, lo, factor);
  double before = p0.y;
  for (std::int32_t k = lo; k <= hi - 2; ++k) {
    const double a_next = ScaledAngle(m, a, b, k + 1, factor);
    const model::PunktXY& here = m.SpurPunkte(k);
    const model::PunktXY& next = m.SpurPunkte(k + 1);
    const double dx = next.X - here.X;
    const double dy = next.Y - here.Y;
    const double d = std::sqrt(dx * dx + dy * dy);
    double y = p0.y + std::fabs((a_k - a_next) / (d / speed));
    if (!std::isfinite(y)) {
      y = before;
      if (curve.carried++ == 0) curve.first_carried = k;
    }
    const auto i = 2 * static_cast<std::size_t>(k - lo);
    curve.vertices[i] = p0.x + k * m.Schrittweite;
    curve.vertices[i + 1] = y;
    before = y;
    a_k = a_next;
  }
  // The last plotted station would need the last track point, which the drive leaves
  // uncomputed: it takes the height of the station before it.
  curve.vertices[2 * count - 2] = p0.x + (hi - 1) * m.Schrittweite;
  curve.vertices[2 * count - 1] = curve.vertices[2 * count - 3];
  return curve;
}

void SmoothInPlace(std::span<double> vertices, std::int32_t half_width) {
  if (half_width < 0) basic::Raise(basic::ErrorNumber::kInvalidProcedureCall);
  const auto count = static_cast<std::int64_t>(vertices.size() / 2);
  if (half_width == 0 || count == 0) return;
  const std::int64_t n = half_width;
  auto y = [&](std::int64_t k) -> double& { return vertices[static_cast<std::size_t>(2 * k + 1)]; };

  // A running sum over the window lo .. hi of the current heights (those before k already
  // smoothed), summed anew now and then so that rounding cannot pile up over a long track.
  std::int64_t lo = 0;
  std::int64_t hi = std::min(n, count - 1);
  const std::int64_t resum_every = std::max<std::int64_t>(1024, std::min(2 * n + 1, count));
  double sum = 0.0;
  std::int64_t since_sum = resum_every;
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t lo_k = std::max<std::int64_t>(k - n, 0);
    const std::int64_t hi_k = std::min(k + n, count - 1);
    if (since_sum >= resum_every) {
      lo = lo_k;
      hi = hi_k;
      sum = 0.0;
      for (std::int64_t j = lo; j <= hi; ++j) sum += y(j);
      since_sum = 0;
    } else {
      while (lo < lo_k) sum -= y(lo++);
      while (hi < hi_k) sum += y(++hi);
    }
    ++since_sum;
    const double smoothed = sum / static_cast<double>(hi - lo + 1);
    sum += smoothed - y(k);
    y(k) = smoothed;
  }
}

void CMD_Diag_LZ_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  const basic::Locale& locale = addin.locale();
  std::int32_t a = 0;
  std::int32_t b = 0;
  double factor = 0.0;
  double speed = 0.0;
  std::int32_t n = 0;
  try {
    a = detail::UnitNumber(kTitle, form.Txt_Fzg1, locale);
    b = detail::UnitNumber(kTitle, form.Txt_Tzg2, locale);
    factor = detail::Factor(kTitle, form.txt_fakt, locale);
    speed = Speed(form.Cb_ms, locale);
    n = HalfWidth(form.Cb_Glt_P, locale);
    const detail::Stations stations = detail::DriveResult(kTitle, m, a, b);
    if (stations.hi - stations.lo < 2) {
      throw detail::InputError(std::string(kTitle) +
                               ": die Spur hat weniger als drei Punkte, es gibt keine "
                               "Änderung des Winkels zu zeichnen");
    }
  } catch (const detail::InputError& refused) {
    detail::Report(form, refused.what());
    return;
  }

  const std::optional<host::Point> p0 = detail::AskBasePoint(form, kTitle);
  if (!p0) return;

  RateCurve curve = SteeringRateCurve(m, *p0, a, b, factor, speed);
  SmoothInPlace(curve.vertices, n);
  const double limit = p0->y + m.FzgEinheiten(m.FzgEinheiten.LBound()).LenkzeitMax;
  const std::vector<double> line{curve.vertices.front(), limit,
                                 curve.vertices[curve.vertices.size() - 2], limit};
  if (!detail::AllFinite(curve.vertices) || !detail::AllFinite(line)) {
    detail::Report(form, std::string(kTitle) + ": die Werte sind zu groß zum Zeichnen");
    return;
  }

  host::Document& document = *addin.AcadDoc;
  drawing::EnsureLayer(document, drawing::LayerName(form, drawing::kDiagramRate.base),
                       drawing::kDiagramRate.color);
  host::ACAD_LWPOLY(addin.AcadApp.get(), curve.vertices);
  drawing::EnsureLayer(document, drawing::LayerName(form, drawing::kDiagramRateLimit.base),
                       drawing::kDiagramRateLimit.color);
  host::ACAD_LWPOLY(addin.AcadApp.get(), line);
  if (curve.carried > 0) {
    detail::Report(form, std::string(kTitle) + ": an " + std::to_string(curve.carried) +
                             " Station(en), zuerst Station " + std::to_string(curve.first_carried) +
                             ", liegen zwei Spurpunkte aufeinander; dort gilt die Höhe der "
                             "Station davor");
  }
}

}  // namespace diagrams
