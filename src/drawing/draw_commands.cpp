#include "drawing/draw_commands.h"

#include <exception>
#include <string>
#include <utility>

#include "basic/continue_on_failure.h"
#include "basic/convert.h"
#include "basic/error.h"
#include "basic/rounding.h"
#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"
#include "export/commands.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace drawing {

namespace {

// Runs one step of a command whose failures do not stop it, logging a failure under the
// routine's name; false when it failed.
template <class F>
bool Step(ui::F_MAIN& form, std::string_view routine, F&& step) {
  return basic::ContinueOnFailure(std::forward<F>(step), [&](const std::exception&) {
    form.addin().messages().LogFailure(routine);
  });
}

// The value of "0" + text in the user's locale, as the stepping clamps compare entries:
// an empty text is 0; a text that is no number counts as 0 as well.
double ZeroLed(std::string_view text, const basic::Locale& locale) {
  const std::string led = "0" + std::string(text);
  return basic::IsNumeric(led, locale) ? basic::CDbl(led, locale) : 0.0;
}

}  // namespace

void cmd_Sp_fzg_zeichnen_Click(ui::F_MAIN& form) {
  const basic::Locale& locale = form.addin().locale();
  const std::string text = form.Cb_Sp.Text();
  std::string steering_text;
  if (basic::IsNumeric(text, locale)) {
    Step(form, "DrawVehicleAt", [&] {
      std::int32_t station = basic::CLng(basic::CDbl(text, locale));
      if (form.Cx_loeschen.Checked()) ClearVehicleLayers(form);
      steering_text = DrawVehicleAt(form, station, true).status_text;
    });
  }
  form.status_clear();
  // The steering angle stays in view until another command writes the status line.
  if (!steering_text.empty()) {
    form.Lb_Status.SetCaption(steering_text);
    form.StatusBar.SetPanelText(1, steering_text);
  }
}

void Cmd_Sp_Fzg_Alle_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  Step(form, "ClearVehicleLayers", [&] { ClearVehicleLayers(form); });
  form.CancelFlag = ui::kFalse;

  std::int32_t n = 1;
  Step(form, "Cmd_Sp_Fzg_Alle_Click", [&] {
    const std::string text = form.Cb_Div.Text();
    if (basic::IsNumeric(text, addin.locale())) n = basic::CLng(basic::CDbl(text, addin.locale()));
  });
  if (n < 1) n = 1;

  const host::CompanionPtr companion = addin.DrawServer;
  if (!companion) {
    addin.messages().MELDUNG_AUSGEBEN(kAllNoCompanion, ui::kNotice);
  } else if (!exporting::TransferDataToDraw(form, false)) {
    addin.messages().MELDUNG_AUSGEBEN(kAllTransferFailed, ui::kNotice);
  } else {
    Step(form, "CREATE_LAYER", [&] {
      host::DocumentPtr document = addin.AcadDoc;
      companion->CREATE_LAYER(document, LayerName(form, kVehiclePositions.base),
                              kVehiclePositions.color);
      if (document) addin.AcadDoc = document;
    });
    Step(form, "DrawSPFzgAll", [&] {
      std::int32_t step = n;
      companion->DrawSPFzgAll(step, !form.CHK_Sp_Fzg_Alle_DrawType.Checked());
    });
  }
  form.status_clear();
}

void SP_SCHRITT(ui::F_MAIN& form, std::int32_t amount) {
  const basic::Locale& locale = form.addin().locale();
  host::ComboBox& combo = form.Cb_Sp;
  std::string text = combo.Text();
  if (basic::IsNumeric(text, locale)) {
    text = basic::CStr(basic::CDbl(text, locale) + static_cast<double>(amount), locale);
  } else {
    text = "1";
  }
  if (text.starts_with("-")) text = "1";
  if (combo.ListCount() > 0) {
    const std::string& first = combo.List(0);
    const std::string& last = combo.List(combo.ListCount() - 1);
    if (ZeroLed(first, locale) > ZeroLed(text, locale)) text = first;
    if (ZeroLed(last, locale) < ZeroLed(text, locale)) text = last;
  }
  combo.SetText(text);
  if (form.cmd_Sp_fzg_zeichnen.Click) form.cmd_Sp_fzg_zeichnen.Click();
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.cmd_Sp_fzg_zeichnen_Click = cmd_Sp_fzg_zeichnen_Click;
  handlers.Cmd_Sp_Fzg_Alle_Click = Cmd_Sp_Fzg_Alle_Click;
  handlers.SP_SCHRITT = SP_SCHRITT;
}

}  // namespace drawing
