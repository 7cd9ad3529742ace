#include "diagrams/exceedances.h"

#include <exception>
#include <string>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/rounding.h"
#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace diagrams {

namespace {

void LogFailure(ui::F_MAIN& form, std::string_view routine, const std::exception&) {
  form.addin().messages().LogFailure(routine);
}

// The walk proper; returns the stations checked.
std::int64_t Walk(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  // Said once here rather than once per station by the check.
  if (const auto why = drawing::WhyNotDrawable(m)) {
    addin.messages().MELDUNG_AUSGEBEN(*why, ui::kError);
    return 0;
  }
  if (!drawing::MaxSteeringAngle(m, addin.locale())) {
    addin.messages().MELDUNG_AUSGEBEN(kNoLimit, ui::kError);
    return 0;
  }

  std::int64_t checked = 0;
  const basic::Locale& locale = addin.locale();
  // The list is read entry by entry: the message loop may let the user change it.
  for (std::int32_t k = 0; k < form.Cb_Sp.ListCount(); ++k) {
    const std::string entry = form.Cb_Sp.List(k);
    if (basic::IsNumeric(entry, locale)) {
      std::int32_t station = basic::CLng(basic::CDbl(entry, locale));
      drawing::DrawVehicleAt(form, station, false);
      ++checked;
    }
    addin.RunMessageLoopOnce();
    if (form.CancelFlag != ui::kFalse) {
      form.CancelFlag = ui::kFalse;
      break;
    }
  }
  return checked;
}

}  // namespace

std::int64_t CMD_Diag_LW_UeberschreitungInSpur_Click(ui::F_MAIN& form) {
  drawing::ClearVehicleLayers(form);
  form.CancelFlag = ui::kFalse;
  std::int64_t checked = 0;
  try {
    checked = Walk(form);
  } catch (const std::exception& e) {
    LogFailure(form, "DrawVehicleAt", e);
  }
  // status_clear writes the idle text; the last station's steering angle stays in view.
  const std::string steering = form.Lb_Status.Caption();
  form.status_clear();
  if (checked > 0 && steering.starts_with(drawing::kSteeringPrefix)) {
    form.Lb_Status.SetCaption(steering);
    form.StatusBar.SetPanelText(1, steering);
  }
  return checked;
}

void InstallExceedanceHandler(ui::MainHandlers& handlers) {
  handlers.CMD_Diag_LW_UeberschreitungInSpur_Click = [](ui::F_MAIN& form) {
    CMD_Diag_LW_UeberschreitungInSpur_Click(form);
  };
}

}  // namespace diagrams
