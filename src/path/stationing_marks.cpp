#include "path/stationing_marks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/format.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "drawing/block_insert.h"
#include "host/block.h"
#include "model/geometry.h"
#include "path/failure.h"
#include "path/track_points.h"

namespace path::stationing {

namespace {

// The report's progress, each part only where it is given.
class Progress {
 public:
  explicit Progress(const StationingReport& report) : report_(report) {}
  void Start(std::string_view title, double start, double end, std::string_view unit) const {
    if (report_.progress_start) report_.progress_start(title, start, end, unit);
  }
  void At(double position) const {
    if (report_.progress) report_.progress(position);
  }
  void End() const {
    if (report_.progress_end) report_.progress_end();
  }

 private:
  const StationingReport& report_;
};

// What a run draws, decided before anything is drawn.
enum class Marks { kNone, kStations, kAlongPath };

struct Plan {
  Marks marks = Marks::kNone;
  std::int32_t n = kDefaultSpacing;  // stations between marks, or drawing units along the path
  double label_step = 0.0;           // what the label grows by from one mark to the next
  std::string suffix;                // the first character of the unit text
};

std::int16_t SpacingOf(double value) {
  try {
    return basic::CInt(value);
  } catch (const basic::RuntimeError&) {
    Refuse(basic::ErrorNumber::kOverflow,
           "die Einteilung ist größer als " + std::to_string(INT16_MAX));
  }
}

// The speed as typed, with "." or "," as the decimal separator.
std::string WithOwnDecimal(std::string_view text, const basic::Locale& locale) {
  const std::string own(1, locale.decimal);
  return basic::Replace(basic::Replace(std::string(text), ".", own), ",", own);
}

Plan MakePlan(const StationingOptions& options) {
  const basic::Locale& locale = options.locale;
  const std::string_view spacing_text = options.spacing_text;
  const std::string_view unit_text = options.unit_text;
  Plan plan;
  if (unit_text.empty()) return plan;
  plan.suffix = std::string(unit_text.substr(0, 1));
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(unit_text[0])));
  if (plan.suffix == "P") {
    plan.marks = Marks::kStations;
  } else if (first == 'm' || first == 's') {
    plan.marks = Marks::kAlongPath;
  } else {
    return plan;  // the path alone: the spacing is not used
  }

  const bool numeric = basic::IsNumeric(spacing_text, locale);
  const double spacing = numeric ? basic::CDbl(spacing_text, locale) : 0.0;
  plan.n = numeric ? SpacingOf(spacing) : kDefaultSpacing;
  const bool fallback = plan.n == 0 || !numeric;
  if (plan.n == 0) plan.n = kDefaultSpacing;
  // Marks placed n apart carry labels n apart when the text gave no usable number.
  plan.label_step = fallback ? static_cast<double>(plan.n) : spacing;
  if (plan.marks == Marks::kStations) return plan;

  if (first == 's') {
    if (!numeric) {
      Refuse(basic::ErrorNumber::kTypeMismatch,
             "Einteilung \"" + std::string(spacing_text) + "\" ist keine Zahl");
    }
    const std::string speed_text = WithOwnDecimal(options.speed_text, locale);
    if (!basic::IsNumeric(speed_text, locale)) {
      Refuse(basic::ErrorNumber::kTypeMismatch,
             "Geschwindigkeit \"" + options.speed_text + "\" ist keine Zahl");
    }
    const double metres = spacing * basic::CDbl(speed_text, locale);
    if (!std::isfinite(metres)) Refuse(basic::ErrorNumber::kOverflow, "Einteilung zu groß");
    plan.n = SpacingOf(metres);
    plan.label_step = spacing;
  }
  // A walk that does not advance would never end.
  if (plan.n <= 0) {
    Refuse(basic::ErrorNumber::kInvalidProcedureCall,
           "Einteilung " + std::to_string(plan.n) + " (sie muss größer als 0 sein)");
  }
  return plan;
}

// The stations the path is drawn over, checked against the drive result and the unit and
// point tables.
struct Stations {
  std::int32_t first = 0;
  std::int32_t last = 0;
};

Stations CheckModel(const model::Model& m, std::int32_t u, std::int32_t k) {
  if (!m.FzgPositionen.IsAllocated() || m.FzgPositionen.Count() == 0) {
    Refuse(basic::ErrorNumber::kSubscriptOutOfRange, "keine Fahrt berechnet");
  }
  if (!m.FzgPunkte.IsAllocated() || u < m.FzgPositionen.LBound(1) ||
      u > m.FzgPositionen.UBound(1) || u < m.FzgPunkte.LBound(1) || u > m.FzgPunkte.UBound(1)) {
    Refuse(basic::ErrorNumber::kSubscriptOutOfRange, "keine Fahrzeugeinheit " + std::to_string(u));
  }
  if (k < m.FzgPunkte.LBound(2) || k > m.FzgPunkte.UBound(2)) {
    Refuse(basic::ErrorNumber::kSubscriptOutOfRange, "kein Fahrzeugpunkt " + std::to_string(k));
  }
  if (!m.SpurPunkte.IsAllocated() || m.SpurPunkte.LBound() != m.FzgPositionen.LBound(2) ||
      m.SpurPunkte.UBound() != m.FzgPositionen.UBound(2)) {
    Refuse(basic::ErrorNumber::kSubscriptOutOfRange,
           "die Spurpunkte gehören nicht zur letzten Fahrt");
  }
  const Stations stations{m.SpurPunkte.LBound(), m.SpurPunkte.UBound() - 1};
  if (stations.last - stations.first < 1) {
    Refuse(basic::ErrorNumber::kSubscriptOutOfRange, "weniger als zwei Stationen");
  }
  return stations;
}

// Inserts the marks of one run; after the first mark that cannot be made (no such block)
// none is tried again.
class MarkSetter {
 public:
  explicit MarkSetter(host::Document& document) : document_(document) {}
  void Set(host::Point at, const std::string& label) {
    if (unavailable_) return;
    if (!drawing::BLOCK_EINFUEGEN(document_, at, kMarkBlock, 0.0, label, "", ""))
      unavailable_ = true;
  }

 private:
  host::Document& document_;
  bool unavailable_ = false;
};

// The host's Visual LISP walk over the new polyline in steps of n, as the track is sampled.
std::vector<model::PunktXY> SamplePath(host::Document& document, const StationingOptions& options,
                                       const Progress& progress, std::int32_t n,
                                       const std::string& handle) {
  const std::string program = TrackSamplingProgram(static_cast<double>(n), handle, options.locale);
  progress.Start("Punkte generieren ", 1.0, 3.0, "");
  const std::string text = EvaluateTrackProgram(document, program, [&] { progress.At(2.0); });
  progress.At(3.0);
  return ReadExchangeText(text);
}

void Draw(const model::Model& m, host::Document& document, const StationingOptions& options,
          std::int32_t u, std::int32_t k, const Plan& plan, const Stations& stations,
          std::string_view code) {
  const basic::Locale& locale = options.locale;
  const Progress progress(options.report);
  SetStationingLayer(document, options.layers, code);
  MarkSetter marks(document);

  progress.Start("Punkte in die Polylinie", static_cast<double>(m.SpurPunkte.LBound()),
                 static_cast<double>(m.SpurPunkte.UBound()), "Punkte");
  std::vector<double> vertices;
  vertices.reserve(2 * static_cast<std::size_t>(stations.last - stations.first + 1));
  for (std::int32_t s = stations.first; s <= stations.last; ++s) {
    const model::Point3 p = model::LocalToWorld(m, u, k, s);
    vertices.push_back(p.X);
    vertices.push_back(p.Y);
    if (plan.marks == Marks::kStations &&
        (s == stations.first || s == stations.last || s % plan.n == 0)) {
      marks.Set({p.X, p.Y, 0.0}, basic::Format(static_cast<double>(s), "0", locale));
    }
    progress.At(static_cast<double>(s));
  }
  progress.End();

  const auto line = Required(document.ModelSpace())->AddLightWeightPolyline(vertices);
  line->SetColor(256);
  line->SetLinetype("BYLAYER");
  line->SetLineweight(-1);
  line->Update();
  if (plan.marks != Marks::kAlongPath) return;

  const std::vector<model::PunktXY> points =
      SamplePath(document, options, progress, plan.n, line->Handle());
  const auto count = static_cast<std::int64_t>(points.size());
  progress.Start("Setzen der Marken", 1.0, static_cast<double>(count), "Marken");
  const std::int64_t every = std::max<std::int64_t>(1, count / 50);
  for (std::int64_t i = 0; i < count; ++i) {
    const model::PunktXY& p = points[static_cast<std::size_t>(i)];
    // i times the step rather than a running sum, so that long paths keep exact labels.
    const double t = static_cast<double>(i) * plan.label_step;
    marks.Set({p.X, p.Y, 0.0}, basic::CStr(t, locale) + plan.suffix);
    if (i % every == 0 || i + 1 == count) progress.At(static_cast<double>(i + 1));
  }
  progress.End();
}

// What a run that failed on the way (a host or Visual LISP failure) had drawn is taken
// out again, so that no half-marked path stays behind.
void EraseFrom(host::Block& space, std::int32_t first_new) noexcept {
  try {
    for (std::int32_t i = space.Count() - 1; i >= first_new; --i) space.Item(i)->Delete();
  } catch (...) {
    // Whatever cannot be erased stays; the failure that led here is reported.
  }
}

}  // namespace

void SetStationingLayer(host::Document& document, const drawing::LayerNaming& naming,
                        std::string_view code) {
  const drawing::StationingOutput layer = drawing::StationingLayer(code);
  drawing::EnsureLayer(document, drawing::LayerName(layer.base, naming), layer.color);
}

bool DrawStationing(const model::Model& m, const host::DocumentPtr& document, std::int32_t unit,
                    std::int32_t point, const StationingOptions& options) {
  try {
    const Plan plan = MakePlan(options);
    const Stations stations = CheckModel(m, unit, point);
    Required(document);
    // A copy: the model is not changed by drawing, but the code must outlive any handler
    // that runs while the progress display lets the message loop turn.
    const std::string code = m.FzgPunkte(unit, point).Kennung;
    const host::BlockPtr space = Required(document->ModelSpace());
    const std::int32_t first_new = space->Count();
    try {
      Draw(m, *document, options, unit, point, plan, stations, code);
    } catch (...) {
      EraseFrom(*space, first_new);
      throw;
    }
    return true;
  } catch (...) {
    const Failure failure = CurrentFailure();
    if (options.report.failure)
      options.report.failure(kRoutine, failure.number, failure.description);
    return false;
  }
}

}  // namespace path::stationing
