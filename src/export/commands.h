#pragma once

// The dialog's export and transfer commands: "&Excel" and "QuickDraw" (and the transfer the
// drawing of all positions starts with), over the engines of export/export.h.

#include "export/export.h"

namespace ui {
class F_MAIN;
struct MainHandlers;
}  // namespace ui

namespace exporting {

// "&Excel": ExportResultTable on the add-in's model and drawing host, its notices in a
// message box.
void Cmd_excel_Click(ui::F_MAIN& form);

// Transfer with the prefix and suffix the dialog shows, under the busy pointer; with
// show_slider the dialog is hidden while the companion's slider window is open. No
// companion, no drive result, or a failing call: a notice or a logged failure, the normal
// pointer, and false.
bool TransferDataToDraw(ui::F_MAIN& form, bool show_slider);

// "QuickDraw": TransferDataToDraw(form, true).
void CMD_TransferDataToDraw_Click(ui::F_MAIN& form);

// Sets Cmd_excel_Click and CMD_TransferDataToDraw_Click.
void InstallHandlers(ui::MainHandlers& handlers);

}  // namespace exporting
