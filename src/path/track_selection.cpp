#include "path/track_selection.h"

#include <cstdint>

#include "host/wait.h"
#include "path/failure.h"
#include "path/track_points.h"
#include "ui/engine_report.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace path {

namespace {

constexpr std::string_view kPrompt = "Polylinie auswählen";

// The track conversion as the dialog runs it: at the model's Schrittweite and the add-in's
// number format, reporting through the message log, the status line and Cb_Sp.
TrackOptions TrackOptionsOf(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  TrackOptions options;
  options.spacing = addin.model().Schrittweite;
  options.locale = addin.locale();
  TrackReport& report = options.report;
  report.trace = [&addin](std::string_view text) {
    addin.messages().MELDUNG_AUSGEBEN(text, ui::kNotice);
  };
  report.notice = [&addin](std::string_view text) {
    addin.messages().MELDUNG_BOX(text, ui::kNotice);
  };
  ui::ReportToDialog(form, report);
  report.stations = [&form](std::int32_t count) {
    form.Cb_Sp.SetItems(StationEntries(count));
    if (form.Cb_Sp.ListCount() > 0) form.Cb_Sp.SetListIndex(0);
  };
  return options;
}

}  // namespace

void PLINE_to_POINTARRAY(ui::F_MAIN& form, host::EntityPtr& entity) {
  if (!entity) return;
  TrackToPoints(form.addin().model(), form.addin().AcadDoc, entity, TrackOptionsOf(form));
}

void CREATEPOINTS(ui::F_MAIN& form, host::EntityPtr& entity) {
  if (!entity) return;
  CreatePoints(form.addin().model(), form.addin().AcadDoc, *entity, TrackOptionsOf(form));
}

void CMD_SELECT_PLINE_Click(ui::F_MAIN& form, TrackState& track) {
  ui::AddIn& addin = form.addin();
  model::Model& m = addin.model();
  m.SpurGewaehlt = ui::kFalse;
  form.CMD_SELECT_PLINE.SetEnabled(false);
  form.Cmd_select_car.SetEnabled(false);
  host::EntityPtr picked;
  try {
    std::int32_t timeout = 5;
    std::int32_t interval = 1;
    // A host that stays busy has shown its notice: nothing to pick, nothing to log.
    if (!host::ACAD_WARTEN(timeout, interval, addin.Waiting())) {
      if (!addin.AcadApp || !addin.AcadDoc) basic::Raise(basic::ErrorNumber::kObjectNotSet);
      addin.windows().ActivateWindow(addin.AcadApp->Caption());
      addin.AcadDoc->Activate();
      picked = addin.AcadDoc->Utility()->GetEntity(kPrompt).object;
      if (picked) {
        PLINE_to_POINTARRAY(form, picked);
        m.SpurGewaehlt = ui::kTrue;
        track.SpurObjekt = picked;
      }
      form.cmds(false, m.SpurGewaehlt != ui::kFalse && m.FzgGewaehlt != ui::kFalse, true);
    }
  } catch (...) {
    const Failure failure = CurrentFailure();
    addin.messages().MELDUNG_AUSGEBEN(
        ui::FuncMessage("CMD_SELECT_PLINE_Click", failure.number, failure.description), ui::kError);
  }
  picked.reset();
  form.CMD_SELECT_PLINE.SetEnabled(true);
  form.Cmd_select_car.SetEnabled(true);
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.CMD_SELECT_PLINE_Click = [track = TrackStateFor(handlers)](ui::F_MAIN& form) {
    CMD_SELECT_PLINE_Click(form, *track);
  };
}

}  // namespace path
