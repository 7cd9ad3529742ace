#include <cmath>
#include <optional>

#include "basic/text.h"
#include "diagrams/diagram_inputs.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "host/wait.h"
#include "model/geometry.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/numbers.h"

namespace diagrams {

namespace {
constexpr std::string_view kTitle = "Diagramm Lenkwinkel";
}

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

void CMD_Diag_LW_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  const basic::Locale& locale = addin.locale();
  std::int32_t a = 0;
  std::int32_t b = 0;
  double factor = 0.0;
  detail::Stations stations;
  std::optional<double> limit;
  try {
    a = detail::UnitNumber(kTitle, form.Txt_Fzg1, locale);
    b = detail::UnitNumber(kTitle, form.Txt_Tzg2, locale);
    factor = detail::Factor(kTitle, form.txt_fakt, locale);
    stations = detail::DriveResult(kTitle, m, a, b);
    if (stations.hi - stations.lo < 1) {
      throw detail::InputError(std::string(kTitle) +
                               ": die Spur hat nur einen Punkt, es gibt keine Station zu zeichnen");
    }
    // The maximum of the first unit, written in the vehicle block: no text is no limit (0).
    const std::string max_text = basic::Trim(m.FzgEinheiten(m.FzgEinheiten.LBound()).MaxLenkwinkel);
    limit = max_text.empty() ? std::optional<double>(0.0) : ui::TypedNumber(max_text, locale);
  } catch (const detail::InputError& refused) {
    detail::Report(form, refused.what());
    return;
  }

  const std::optional<host::Point> p0 = detail::AskBasePoint(form, kTitle);
  if (!p0) return;

  const std::vector<double> curve = SteeringAngleCurve(m, *p0, a, b, factor);
  const double start_x = curve.front();
  const double end_x = curve[curve.size() - 2];
  const std::vector<double> lower =
      limit ? std::vector<double>{start_x, p0->y - *limit, end_x, p0->y - *limit}
            : std::vector<double>{};
  const std::vector<double> upper =
      limit ? std::vector<double>{start_x, p0->y + *limit, end_x, p0->y + *limit}
            : std::vector<double>{};
  if (!detail::AllFinite(curve) || !detail::AllFinite(lower) || !detail::AllFinite(upper)) {
    detail::Report(form, std::string(kTitle) + ": die Werte sind zu groß zum Zeichnen");
    return;
  }

  host::Document& document = *addin.AcadDoc;
  drawing::EnsureLayer(document, drawing::LayerName(form, drawing::kDiagramAngle.base),
                       drawing::kDiagramAngle.color);
  host::ACAD_LWPOLY(addin.AcadApp.get(), curve);
  drawing::EnsureLayer(document, drawing::LayerName(form, drawing::kDiagramAngleLimit.base),
                       drawing::kDiagramAngleLimit.color);
  if (!limit) {
    detail::Report(form, std::string(kTitle) + ": der maximale Lenkwinkel " +
                             basic::Quoted(m.FzgEinheiten(m.FzgEinheiten.LBound()).MaxLenkwinkel) +
                             " der ersten Einheit ist keine Zahl; die Grenzlinien fehlen");
    return;
  }
  host::ACAD_LWPOLY(addin.AcadApp.get(), lower);
  host::ACAD_LWPOLY(addin.AcadApp.get(), upper);
}

}  // namespace diagrams
