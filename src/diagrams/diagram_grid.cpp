#include <cmath>
#include <optional>
#include <string>

#include "basic/convert.h"
#include "basic/error.h"
#include "diagrams/diagram_checks.h"
#include "diagrams/engines.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "host/block.h"

namespace diagrams {

namespace {

GridItem Line(host::Point a, host::Point b) {
  return GridItem{false, a, b, {}, {}};
}

GridItem Label(double value, host::Point at, host::TextAlignment alignment,
               const basic::Locale& locale) {
  return GridItem{true, at, at, basic::CStr(value, locale), alignment};
}

// Lines of a spacing that counts from step up to end; none for a spacing of 0 or less.
bool Draws(double step) {
  return step > 0.0;
}
void CheckCount(double range, double step) {
  if (Draws(step) && range / step > kMaxGridLines) basic::Raise(basic::ErrorNumber::kOverflow);
}

}  // namespace

GridPlan PlanGrid(host::Point p0, double f, double gv, double gh, std::int32_t lo, std::int32_t hi,
                  double spacing, const basic::Locale& locale) {
  CheckCount(f, gv);
  CheckCount(static_cast<double>(hi) - lo, gh);
  GridPlan plan;
  const double xe = p0.x + (static_cast<double>(hi) - lo) * spacing;
  plan.axes = {Line(p0, {p0.x, p0.y + f, 0.0}), Line(p0, {p0.x, p0.y - f, 0.0}),
               Line(p0, {xe, p0.y, 0.0})};

  if (Draws(gv)) {
    for (double y = gv; y <= f; y += gv) {
      for (const double at : {p0.y + y, p0.y - y}) {
        plan.grid.push_back(Line({p0.x, at, 0.0}, {xe, at, 0.0}));
        plan.grid.push_back(
            Label(y, {p0.x - 1.0, at, 0.0}, host::TextAlignment::kMiddleRight, locale));
        plan.grid.push_back(
            Label(y, {xe + 1.0, at, 0.0}, host::TextAlignment::kMiddleLeft, locale));
      }
    }
  }
  if (Draws(gh)) {
    for (double i = lo + gh; i <= hi; i += gh) {
      const double x = p0.x + spacing * i;
      plan.grid.push_back(Line({x, p0.y + f, 0.0}, {x, p0.y - f, 0.0}));
      plan.grid.push_back(
          Label(i, {x + 1.0, p0.y - 1.0, 0.0}, host::TextAlignment::kTopLeft, locale));
    }
  }
  const double x_end = p0.x + hi * spacing;
  plan.grid.push_back(Line({x_end, p0.y + f, 0.0}, {x_end, p0.y - f, 0.0}));
  return plan;
}

namespace {

void Draw(host::Block& space, const GridItem& item, double text_height) {
  if (!item.label) {
    space.AddLine(item.a, item.b);
    return;
  }
  const std::shared_ptr<host::Text> text = space.AddText(item.text, item.a, text_height);
  text->SetAlignment(item.alignment);
  text->SetTextAlignmentPoint(item.a);
  text->Update();
}

}  // namespace

std::optional<std::string> WhyNoGrid(const model::Model& m, const GridOptions& options) {
  const double th = options.text_height;
  if (!(th > 0.0)) return std::string(kGridTitle) + ": die Texthöhe ist nicht größer als 0";
  // The host measures a label as a multiple of its height; a height near the largest
  // double would make those extents infinite halfway through the grid.
  if (!std::isfinite(th * kLabelExtentFactor)) {
    return std::string(kGridTitle) + ": die Texthöhe ist zu groß";
  }
  try {
    const detail::Stations stations = detail::TrackStations(kGridTitle, m);
    const double length = (static_cast<double>(stations.hi) - stations.lo) * m.Schrittweite;
    if (!std::isfinite(length) || !std::isfinite(stations.hi * m.Schrittweite)) {
      return std::string(kGridTitle) + ": die Spur ist zu lang zum Zeichnen";
    }
    if ((Draws(options.vertical) && options.factor / options.vertical > kMaxGridLines) ||
        (Draws(options.horizontal) &&
         (static_cast<double>(stations.hi) - stations.lo) / options.horizontal > kMaxGridLines)) {
      return std::string(kGridTitle) + ": der Hilfslinienabstand ergäbe mehr als 1000000 Linien";
    }
  } catch (const detail::InputError& refused) {
    return refused.what();
  }
  return std::nullopt;
}

bool DrawGrid(const model::Model& m, host::Document& document, const GridOptions& options) {
  if (const auto why = WhyNoGrid(m, options)) {
    if (options.report) options.report(*why);
    return false;
  }
  const detail::Stations stations = detail::TrackStations(kGridTitle, m);
  const GridPlan plan =
      PlanGrid(options.base_point, options.factor, options.vertical, options.horizontal,
               stations.lo, stations.hi, m.Schrittweite, options.locale);
  drawing::EnsureLayer(document, drawing::LayerName(drawing::kDiagramAxes.base, options.layers),
                       drawing::kDiagramAxes.color);
  const host::BlockPtr space = document.ModelSpace();
  for (const GridItem& item : plan.axes) Draw(*space, item, options.text_height);
  drawing::EnsureLayer(document, drawing::LayerName(drawing::kDiagramGrid.base, options.layers),
                       drawing::kDiagramGrid.color);
  for (const GridItem& item : plan.grid) Draw(*space, item, options.text_height);
  return true;
}

}  // namespace diagrams
