#include <cmath>
#include <optional>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/text.h"
#include "diagrams/diagram_inputs.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "host/block.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/numbers.h"

namespace diagrams {

namespace {

constexpr std::string_view kTitle = "Diagramm Raster";
// More than any label's width and offsets in text heights.
constexpr double kLabelExtentFactor = 1024.0;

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

void cmd_diag_raster_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  const basic::Locale& locale = addin.locale();
  double gv = 0.0;
  double gh = 0.0;
  double th = 0.0;
  double f = 0.0;
  detail::Stations stations;
  try {
    gv = ui::NumberOr(form.Cb_Diag_Raster_Ver.Text(), kDefaultGridValue, locale);
    gh = ui::NumberOr(form.Cb_Diag_Raster_Hor.Text(), kDefaultGridValue, locale);
    th = ui::NumberOr(form.Cb_Diag_TxtH.Text(), kDefaultGridValue, locale);
    if (th <= 0.0) {
      throw detail::InputError(std::string(kTitle) + ": die Texthöhe " +
                               basic::Quoted(form.Cb_Diag_TxtH.Text()) + " ist nicht größer als 0");
    }
    // The host measures a label as a multiple of its height; a height near the largest
    // double would make those extents infinite halfway through the grid.
    if (!std::isfinite(th * kLabelExtentFactor)) {
      throw detail::InputError(std::string(kTitle) + ": die Texthöhe " +
                               basic::Quoted(form.Cb_Diag_TxtH.Text()) + " ist zu groß");
    }
    f = detail::Factor(kTitle, form.txt_fakt, locale);
    stations = detail::TrackStations(kTitle, m);
    const double length = (static_cast<double>(stations.hi) - stations.lo) * m.Schrittweite;
    if (!std::isfinite(length) || !std::isfinite(stations.hi * m.Schrittweite)) {
      throw detail::InputError(std::string(kTitle) + ": die Spur ist zu lang zum Zeichnen");
    }
    if ((Draws(gv) && f / gv > kMaxGridLines) ||
        (Draws(gh) && (static_cast<double>(stations.hi) - stations.lo) / gh > kMaxGridLines)) {
      throw detail::InputError(std::string(kTitle) +
                               ": der Hilfslinienabstand ergäbe mehr als 1000000 Linien");
    }
  } catch (const detail::InputError& refused) {
    detail::Report(form, refused.what());
    return;
  }

  if (!addin.AcadApp || !addin.AcadDoc) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  host::Document& document = *addin.AcadDoc;
  drawing::EnsureLayer(document, drawing::LayerName(form, drawing::kDiagramAxes.base),
                       drawing::kDiagramAxes.color);
  const std::optional<host::Point> p0 = detail::AskBasePoint(form, kTitle);
  if (!p0) return;

  const GridPlan plan = PlanGrid(*p0, f, gv, gh, stations.lo, stations.hi, m.Schrittweite, locale);
  const host::BlockPtr space = document.ModelSpace();
  for (const GridItem& item : plan.axes) Draw(*space, item, th);
  drawing::EnsureLayer(document, drawing::LayerName(form, drawing::kDiagramGrid.base),
                       drawing::kDiagramGrid.color);
  for (const GridItem& item : plan.grid) Draw(*space, item, th);
}

}  // namespace diagrams
