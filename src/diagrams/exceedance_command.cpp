// The dialog's exceedance button: the walk (engines.h) over the dialog's station list,
// stopped by Escape, reporting in the dialog's message log and status line.

#include <exception>
#include <string>

#include "basic/error.h"
#include "diagrams/engines.h"
#include "diagrams/exceedances.h"
#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace diagrams {

std::int64_t CMD_Diag_LW_UeberschreitungInSpur_Click(ui::F_MAIN& form) {
  drawing::ClearVehicleLayers(form);
  form.CancelFlag = ui::kFalse;
  ui::AddIn& addin = form.addin();
  std::int64_t checked = 0;
  try {
    // Held for the whole walk, as the walk draws into it.
    const host::DocumentPtr document = addin.AcadDoc;
    if (!document) basic::Raise(basic::ErrorNumber::kObjectNotSet);
    ExceedanceWalkOptions options;
    options.drawing = ui::VehicleDrawingOptionsOf(form);
    options.count = [&form] { return form.Cb_Sp.ListCount(); };
    options.entry = [&form](std::int32_t k) { return form.Cb_Sp.List(k); };
    options.stop = [&form, &addin] {
      addin.RunMessageLoopOnce();
      if (form.CancelFlag == ui::kFalse) return false;
      form.CancelFlag = ui::kFalse;
      return true;
    };
    checked = WalkExceedances(addin.model(), *document, options);
  } catch (const std::exception&) {
    addin.messages().LogFailure("DrawVehicleAt");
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
