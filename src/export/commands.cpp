/*
 * Turns the dialog's buttons into calls of the export engines: what an engine needs is read from
 * the form and its add-in at the moment of the click, and its messages come back through a Report,
 * so the engines never touch the dialog.
 */
#include "export/commands.h"

#include <string_view>

#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace exporting {

namespace {

// The dialog's way of reporting: notices in a message box, failures in the message log.
Report ReportTo(ui::AddIn& addin) {
  Report report;
  // Both callbacks hold the add-in by reference, so a Report must not outlive it.
  report.notice = [&addin](std::string_view text) {
    addin.messages().MELDUNG_BOX(text, ui::kNotice);
  };
  report.failure = [&addin](std::string_view routine, int number, std::string_view description) {
    addin.messages().MELDUNG_AUSGEBEN(ui::FuncMessage(routine, number, description), ui::kError);
  };
  return report;
}

}  // namespace

void Cmd_excel_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  // A null host pointer ends in the kNoSpreadsheet notice; the false result can be dropped here.
  ExportResultTable(addin.model(), addin.AcadApp.get(), ReportTo(addin));
}

bool TransferDataToDraw(ui::F_MAIN& form, bool show_slider) {
  ui::AddIn& addin = form.addin();
  TransferOptions options;
  options.layer_prefix = form.TXT_LayerNamePS[0].Text();
  options.layer_suffix = form.TXT_LayerNamePS[1].Text();
  options.show_slider = show_slider;
  // Holds the form by reference, which suffices because options lives only until Transfer returns.
  options.show_dialog = [&form](bool visible) { form.FormVisible(visible); };
  options.report = ReportTo(addin);
  return Transfer(addin.model(), addin.DrawServer.get(), addin.windows(), options);
}

void CMD_TransferDataToDraw_Click(ui::F_MAIN& form) {
  TransferDataToDraw(form, true);
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.Cmd_excel_Click = Cmd_excel_Click;
  handlers.CMD_TransferDataToDraw_Click = CMD_TransferDataToDraw_Click;
}

}  // namespace exporting
