#include "path/stationing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/rounding.h"
#include "path/failure.h"
#include "ui/drawing_options.h"
#include "ui/engine_report.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace path::stationing {

namespace {

// The highest point number the point combos offer (points 100..150 never are).
constexpr std::int32_t kLastOfferedPoint = 99;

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

StationingOptions StationingOptionsOf(ui::F_MAIN& form, std::string_view spacing_text,
                                      std::string_view unit_text) {
  ui::AddIn& addin = form.addin();
  StationingOptions options;
  options.layers = ui::LayerNamingOf(form);
  options.spacing_text = std::string(spacing_text);
  options.unit_text = std::string(unit_text);
  options.speed_text = form.Cb_ms.Text();
  options.locale = addin.locale();
  ui::ReportToDialog(form, options.report);
  return options;
}

void PLINE_EINTEILUNG(ui::F_MAIN& form, std::int32_t unit, std::int32_t point,
                      std::string_view spacing_text, std::string_view unit_text) {
  DrawStationing(form.addin().model(), form.addin().AcadDoc, unit, point,
                 StationingOptionsOf(form, spacing_text, unit_text));
}

void PL_LAYER_SETZEN(ui::F_MAIN& form, std::string_view code) {
  SetStationingLayer(*Required(form.addin().AcadDoc), ui::LayerNamingOf(form), code);
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.Cb_Pl_Fzg_Click = Cb_Pl_Fzg_Click;
  handlers.Cb_Pl_Fzg_Bez_Click = Cb_Pl_Fzg_Bez_Click;
  handlers.Cb_Pl_Pkt_Click = Cb_Pl_Pkt_Click;
  handlers.Cb_Pl_Pkt_Bez_Click = Cb_Pl_Pkt_Bez_Click;
  handlers.Cmd_pl_Click = Cmd_pl_Click;
}

}  // namespace path::stationing
