#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "basic/error.h"
#include "basic/rounding.h"
#include "diagrams/diagram_checks.h"
#include "diagrams/engines.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"

namespace diagrams {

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

std::optional<std::string> WhyNoSteeringTimeDiagram(const model::Model& m,
                                                    const SteeringTimeOptions& options) {
  if (!(options.speed > 0.0)) {
    return std::string(kRateTitle) + ": die Geschwindigkeit ist nicht größer als 0";
  }
  if (options.half_width < 0) {
    return std::string(kRateTitle) + ": die Glättung ist keine Schrittzahl von 0 an";
  }
  try {
    const detail::Stations stations =
        detail::DriveResult(kRateTitle, m, options.unit_a, options.unit_b);
    if (stations.hi - stations.lo < 2) {
      return std::string(kRateTitle) +
             ": die Spur hat weniger als drei Punkte, es gibt keine Änderung des Winkels zu "
             "zeichnen";
    }
  } catch (const detail::InputError& refused) {
    return refused.what();
  }
  return std::nullopt;
}

bool DrawSteeringTimeDiagram(const model::Model& m, host::Document& document,
                             const SteeringTimeOptions& options) {
  const auto report = [&options](const std::string& text) {
    if (options.report) options.report(text);
  };
  if (const auto why = WhyNoSteeringTimeDiagram(m, options)) {
    report(*why);
    return false;
  }
  const host::Point p0 = options.base_point;
  RateCurve curve =
      SteeringRateCurve(m, p0, options.unit_a, options.unit_b, options.factor, options.speed);
  SmoothInPlace(curve.vertices, options.half_width);
  const double limit = p0.y + m.FzgEinheiten(m.FzgEinheiten.LBound()).LenkzeitMax;
  const std::vector<double> line{curve.vertices.front(), limit,
                                 curve.vertices[curve.vertices.size() - 2], limit};
  if (!detail::AllFinite(curve.vertices) || !detail::AllFinite(line)) {
    report(std::string(kRateTitle) + ": die Werte sind zu groß zum Zeichnen");
    return false;
  }

  drawing::EnsureLayer(document, drawing::LayerName(drawing::kDiagramRate.base, options.layers),
                       drawing::kDiagramRate.color);
  detail::AddPolyline(document, curve.vertices);
  drawing::EnsureLayer(document,
                       drawing::LayerName(drawing::kDiagramRateLimit.base, options.layers),
                       drawing::kDiagramRateLimit.color);
  detail::AddPolyline(document, line);
  if (curve.carried > 0) {
    report(std::string(kRateTitle) + ": an " + std::to_string(curve.carried) +
           " Station(en), zuerst Station " + std::to_string(curve.first_carried) +
           ", liegen zwei Spurpunkte aufeinander; dort gilt die Höhe der Station davor");
  }
  return true;
}

}  // namespace diagrams
