#include "path/stationing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/format.h"
#include "basic/rounding.h"
#include "drawing/block_insert.h"
#include "drawing/layers.h"
#include "host/block.h"
#include "model/geometry.h"
#include "path/failure.h"
#include "path/track_points.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"
#include "ui/numbers.h"

namespace path::stationing {

namespace {

// The highest point number the point combos offer (points 100..150 never are).
constexpr std::int32_t kLastOfferedPoint = 99;

template <class T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& object) {
  if (!object) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  return object;
}

[[noreturn]] void Refuse(basic::ErrorNumber number, const std::string& why) {
  basic::Raise(static_cast<int>(number),
               std::string(basic::DescriptionOf(static_cast<int>(number))) + ": " + why);
}

// Gives the partner combo the clicked combo's index, keeping the partner's own handler
// from answering back. A partner without that entry shows no selection.
void Follow(ui::F_MAIN& form, const host::ComboBox& clicked, host::ComboBox& partner) {
  if (form.ComboSync != ui::kFalse) return;
  form.ComboSync = ui::kTrue;
  try {
    const std::int32_t index = clicked.ListIndex();
    partner.SetListIndex(index < partner.ListCount() ? index : -1);
  } catch (...) {
    form.ComboSync = ui::kFalse;
    throw;
  }
  form.ComboSync = ui::kFalse;
}

void RefillPoints(ui::F_MAIN& form) {
  form.Cb_Pl_Pkt.Clear();
  form.Cb_Pl_Pkt_Bez.Clear();
  if (form.Cb_Pl_Fzg.ListIndex() < 0) return;  // no vehicle number chosen: no points
  const model::Model& m = form.addin().model();
  const basic::Locale& locale = form.addin().locale();
  const std::string& text = form.Cb_Pl_Fzg.Text();
  if (!basic::IsNumeric(text, locale)) {
    Refuse(basic::ErrorNumber::kTypeMismatch, "Fahrzeugnummer \"" + text + "\" ist keine Zahl");
  }
  const std::int32_t u = basic::CLng(basic::CDbl(text, locale));
  if (!m.FzgPunkte.IsAllocated() || u < m.FzgPunkte.LBound(1) || u > m.FzgPunkte.UBound(1)) {
    Refuse(basic::ErrorNumber::kSubscriptOutOfRange, "keine Fahrzeugeinheit " + std::to_string(u));
  }
  std::vector<std::string> numbers;
  std::vector<std::string> names;
  const std::int32_t last = std::min(kLastOfferedPoint, m.FzgPunkte.UBound(2));
  for (std::int32_t k = std::max(1, m.FzgPunkte.LBound(2)); k <= last; ++k) {
    const model::FzgPunkt& p = m.FzgPunkte(u, k);
    if (p.Zusatz.empty()) continue;
    numbers.push_back(std::to_string(k - 1));
    names.push_back(p.Zusatz);
  }
  if (numbers.empty()) return;
  form.Cb_Pl_Pkt.SetItems(std::move(numbers));
  form.Cb_Pl_Pkt_Bez.SetItems(std::move(names));
  form.Cb_Pl_Pkt.SetListIndex(0);
  form.Cb_Pl_Pkt_Bez.SetListIndex(0);
}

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

Plan MakePlan(ui::F_MAIN& form, std::string_view spacing_text, std::string_view unit_text) {
  const basic::Locale& locale = form.addin().locale();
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
    const std::string speed_text = ui::WithLocaleDecimal(form.Cb_ms.Text(), locale);
    if (!basic::IsNumeric(speed_text, locale)) {
      Refuse(basic::ErrorNumber::kTypeMismatch,
             "Geschwindigkeit \"" + form.Cb_ms.Text() + "\" ist keine Zahl");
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
std::vector<model::PunktXY> SamplePath(ui::F_MAIN& form, host::Document& document, std::int32_t n,
                                       const std::string& handle) {
  ui::AddIn& addin = form.addin();
  const std::string program = TrackSamplingProgram(static_cast<double>(n), handle, addin.locale());
  form.Status_init("Punkte generieren ", 1.0, 3.0, "", 0);
  const std::string text = EvaluateTrackProgram(document, program, [&] { form.status_disp(2.0); });
  form.status_disp(3.0);
  return ReadExchangeText(text);
}

void Draw(ui::F_MAIN& form, host::Document& document, std::int32_t u, std::int32_t k,
          const Plan& plan, const Stations& stations, std::string_view code) {
  const model::Model& m = form.addin().model();
  const basic::Locale& locale = form.addin().locale();
  PL_LAYER_SETZEN(form, code);
  MarkSetter marks(document);

  form.Status_init("Punkte in die Polylinie", static_cast<double>(m.SpurPunkte.LBound()),
                   static_cast<double>(m.SpurPunkte.UBound()), "Punkte", 0);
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
    form.status_disp(static_cast<double>(s));
  }
  form.status_clear();

  const auto line = Required(document.ModelSpace())->AddLightWeightPolyline(vertices);
  line->SetColor(256);
  line->SetLinetype("BYLAYER");
  line->SetLineweight(-1);
  line->Update();
  if (plan.marks != Marks::kAlongPath) return;

  const std::vector<model::PunktXY> points = SamplePath(form, document, plan.n, line->Handle());
  const auto count = static_cast<std::int64_t>(points.size());
  form.Status_init("Setzen der Marken", 1.0, static_cast<double>(count), "Marken", 0);
  const std::int64_t every = std::max<std::int64_t>(1, count / 50);
  for (std::int64_t i = 0; i < count; ++i) {
    const model::PunktXY& p = points[static_cast<std::size_t>(i)];
    // i times the step rather than a running sum, so that long paths keep exact labels.
    const double t = static_cast<double>(i) * plan.label_step;
    marks.Set({p.X, p.Y, 0.0}, basic::CStr(t, locale) + plan.suffix);
    if (i % every == 0 || i + 1 == count) form.status_disp(static_cast<double>(i + 1));
  }
  form.status_clear();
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

void Cb_Pl_Fzg_Click(ui::F_MAIN& form) {
  Follow(form, form.Cb_Pl_Fzg, form.Cb_Pl_Fzg_Bez);
  RefillPoints(form);
}

void Cb_Pl_Fzg_Bez_Click(ui::F_MAIN& form) {
  Follow(form, form.Cb_Pl_Fzg_Bez, form.Cb_Pl_Fzg);
}

void Cb_Pl_Pkt_Click(ui::F_MAIN& form) {
  Follow(form, form.Cb_Pl_Pkt, form.Cb_Pl_Pkt_Bez);
}

void Cb_Pl_Pkt_Bez_Click(ui::F_MAIN& form) {
  Follow(form, form.Cb_Pl_Pkt_Bez, form.Cb_Pl_Pkt);
}

void Cmd_pl_Click(ui::F_MAIN& form) {
  if (form.Cb_Pl_Fzg.ListIndex() < 0 || form.Cb_Pl_Pkt.ListIndex() < 0) return;
  std::int32_t u = 0;
  std::int32_t k = 0;
  try {
    const basic::Locale& locale = form.addin().locale();
    u = basic::CLng(basic::CDbl(form.Cb_Pl_Fzg.Text(), locale));
    k = basic::CLng(basic::CDbl(form.Cb_Pl_Pkt.Text(), locale) + 1.0);
  } catch (...) {
    const Failure failure = CurrentFailure();
    form.addin().messages().MELDUNG_AUSGEBEN(
        ui::FuncMessage("Cmd_pl_Click", failure.number, failure.description), ui::kError);
    return;
  }
  PLINE_EINTEILUNG(form, u, k, form.Cb_Dist.Text(), form.Cb_Dist_Eh.Text());
}

void PLINE_EINTEILUNG(ui::F_MAIN& form, std::int32_t unit, std::int32_t point,
                      std::string_view spacing_text, std::string_view unit_text) {
  ui::AddIn& addin = form.addin();
  try {
    const Plan plan = MakePlan(form, spacing_text, unit_text);
    const model::Model& m = addin.model();
    const Stations stations = CheckModel(m, unit, point);
    const host::DocumentPtr document = Required(addin.AcadDoc);
    // A copy: the model is not changed by drawing, but the code must outlive any handler
    // that runs while the progress display lets the message loop turn.
    const std::string code = m.FzgPunkte(unit, point).Kennung;
    const host::BlockPtr space = Required(document->ModelSpace());
    const std::int32_t first_new = space->Count();
    try {
      Draw(form, *document, unit, point, plan, stations, code);
    } catch (...) {
      EraseFrom(*space, first_new);
      throw;
    }
  } catch (...) {
    const Failure failure = CurrentFailure();
    addin.messages().MELDUNG_AUSGEBEN(
        ui::FuncMessage("PLINE_EINTEILUNG", failure.number, failure.description), ui::kError);
  }
}

void PL_LAYER_SETZEN(ui::F_MAIN& form, std::string_view code) {
  const drawing::StationingOutput layer = drawing::StationingLayer(code);
  drawing::EnsureLayer(*Required(form.addin().AcadDoc), drawing::LayerName(form, layer.base),
                       layer.color);
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.Cb_Pl_Fzg_Click = Cb_Pl_Fzg_Click;
  handlers.Cb_Pl_Fzg_Bez_Click = Cb_Pl_Fzg_Bez_Click;
  handlers.Cb_Pl_Pkt_Click = Cb_Pl_Pkt_Click;
  handlers.Cb_Pl_Pkt_Bez_Click = Cb_Pl_Pkt_Bez_Click;
  handlers.Cmd_pl_Click = Cmd_pl_Click;
}

}  // namespace path::stationing
