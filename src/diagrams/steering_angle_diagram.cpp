#include <cmath>
#include <optional>
#include <string>

#include "basic/convert.h"
#include "basic/text.h"
#include "diagrams/diagram_checks.h"
#include "diagrams/engines.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "model/geometry.h"

namespace diagrams {

double ScaledAngle(const model::Model& m, std::int32_t a, std::int32_t b, std::int32_t s,
                   double factor) {
  double angle = m.FzgPositionen(a, s).Winkel - m.FzgPositionen(b, s).Winkel;
  return model::NormAngle(angle) * factor / model::kPi;
}

std::vector<double> SteeringAngleCurve(const model::Model& m, host::Point p0, std::int32_t a,
                                       std::int32_t b, double factor) {
  const std::int32_t lo = m.SpurPunkte.LBound();
  const std::int32_t hi = m.SpurPunkte.UBound();
  std::vector<double> vertices;
  if (hi <= lo) return vertices;
  vertices.reserve(2 * static_cast<std::size_t>(hi - lo));
  for (std::int32_t k = lo; k <= hi - 1; ++k) {
    vertices.push_back(p0.x + k * m.Schrittweite);
    vertices.push_back(p0.y + ScaledAngle(m, a, b, k, factor));
  }
  return vertices;
}

namespace {

void Report(const DiagramOptions& options, const std::string& text) {
  if (options.report) options.report(text);
}

}  // namespace

std::optional<std::string> WhyNoSteeringAngleDiagram(const model::Model& m, std::int32_t a,
                                                     std::int32_t b) {
  try {
    const detail::Stations stations = detail::DriveResult(kAngleTitle, m, a, b);
    if (stations.hi - stations.lo < 1) {
      return std::string(kAngleTitle) +
             ": die Spur hat nur einen Punkt, es gibt keine Station zu zeichnen";
    }
  } catch (const detail::InputError& refused) {
    return refused.what();
  }
  return std::nullopt;
}

bool DrawSteeringAngleDiagram(const model::Model& m, host::Document& document,
                              const SteeringAngleOptions& options) {
  if (const auto why = WhyNoSteeringAngleDiagram(m, options.unit_a, options.unit_b)) {
    Report(options, *why);
    return false;
  }
  // The maximum of the first unit, written in the vehicle block: no text is no limit (0).
  const std::string& written = m.FzgEinheiten(m.FzgEinheiten.LBound()).MaxLenkwinkel;
  const std::string max_text = basic::Trim(written);
  const std::optional<double> limit =
      max_text.empty() ? std::optional<double>(0.0) : basic::TypedNumber(max_text, options.locale);

  const host::Point p0 = options.base_point;
  const std::vector<double> curve =
      SteeringAngleCurve(m, p0, options.unit_a, options.unit_b, options.factor);
  const double start_x = curve.front();
  const double end_x = curve[curve.size() - 2];
  const std::vector<double> lower =
      limit ? std::vector<double>{start_x, p0.y - *limit, end_x, p0.y - *limit}
            : std::vector<double>{};
  const std::vector<double> upper =
      limit ? std::vector<double>{start_x, p0.y + *limit, end_x, p0.y + *limit}
            : std::vector<double>{};
  if (!detail::AllFinite(curve) || !detail::AllFinite(lower) || !detail::AllFinite(upper)) {
    Report(options, std::string(kAngleTitle) + ": die Werte sind zu groß zum Zeichnen");
    return false;
  }

  drawing::EnsureLayer(document, drawing::LayerName(drawing::kDiagramAngle.base, options.layers),
                       drawing::kDiagramAngle.color);
  detail::AddPolyline(document, curve);
  drawing::EnsureLayer(document,
                       drawing::LayerName(drawing::kDiagramAngleLimit.base, options.layers),
                       drawing::kDiagramAngleLimit.color);
  if (!limit) {
    Report(options, std::string(kAngleTitle) + ": der maximale Lenkwinkel " +
                        basic::Quoted(written) +
                        " der ersten Einheit ist keine Zahl; die Grenzlinien fehlen");
    return true;
  }
  detail::AddPolyline(document, lower);
  detail::AddPolyline(document, upper);
  return true;
}

}  // namespace diagrams
