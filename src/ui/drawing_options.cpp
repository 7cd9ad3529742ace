#include "ui/drawing_options.h"

#include <string>

#include "basic/error.h"
#include "drawing/axis_lines.h"
#include "ui/f_main.h"
#include "ui/messages.h"

namespace ui {

drawing::LayerNaming LayerNamingOf(const F_MAIN& form) {
  return {form.TXT_LayerNamePS[0].Text(), form.TXT_LayerNamePS[1].Text()};
}

drawing::VehicleDrawingOptions VehicleDrawingOptionsOf(F_MAIN& form) {
  drawing::VehicleDrawingOptions options;
  options.layers = LayerNamingOf(form);
  options.locale = form.addin().locale();
  options.report = [&form](std::string_view text, drawing::MessageKind kind) {
    form.addin().messages().MELDUNG_AUSGEBEN(
        text, kind == drawing::MessageKind::kNotice ? kNotice : kError);
  };
  options.show_status = [&form](std::string_view status_text) {
    form.Lb_Status.SetCaption(std::string(status_text));
    form.StatusBar.SetPanelText(1, std::string(status_text));
  };
  return options;
}

}  // namespace ui

namespace drawing {

namespace {

host::Document& ActiveDocument(ui::F_MAIN& form) {
  const host::DocumentPtr& document = form.addin().AcadDoc;
  if (!document) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  return *document;
}

}  // namespace

std::string LayerName(const ui::F_MAIN& form, std::string_view base) {
  return LayerName(base, ui::LayerNamingOf(form));
}

void ClearVehicleLayers(ui::F_MAIN& form) {
  ClearVehicleLayers(ActiveDocument(form), ui::LayerNamingOf(form));
}

void DrawVehicleAxes(ui::F_MAIN& form, std::int32_t p, std::int32_t s) {
  DrawVehicleAxes(form.addin().model(), ActiveDocument(form), ui::LayerNamingOf(form), p, s);
}

StationDrawing DrawVehicleAt(ui::F_MAIN& form, std::int32_t& s, bool draw) {
  const VehicleDrawingOptions options = ui::VehicleDrawingOptionsOf(form);
  const model::Model& m = form.addin().model();
  // Held for the whole drawing, as the engine draws into it.
  const host::DocumentPtr document = form.addin().AcadDoc;
  if (!document) {
    if (const auto why = WhyNotDrawable(m)) {
      options.report(*why, MessageKind::kError);
      return {};
    }
    basic::Raise(basic::ErrorNumber::kObjectNotSet);
  }
  return DrawVehicleAt(m, *document, options, s, draw);
}

}  // namespace drawing
