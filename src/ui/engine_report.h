#pragma once

// Where the dialog shows what an engine reports: its failures in the message log, as
// "FUNC(routine): number/description" errors, and its progress in the status line.

#include <string_view>

#include "ui/f_main.h"
#include "ui/messages.h"

namespace ui {

// Fills the failure and progress parts of an engine's report (failure, progress_start,
// progress, progress_end) with the dialog's message log and status line.
template <class Report>
void ReportToDialog(F_MAIN& form, Report& report) {
  AddIn& addin = form.addin();
  report.failure = [&addin](std::string_view routine, int number, std::string_view description) {
    addin.messages().MELDUNG_AUSGEBEN(FuncMessage(routine, number, description), kError);
  };
  report.progress_start = [&form](std::string_view title, double start, double end,
                                  std::string_view unit) {
    form.Status_init(title, start, end, unit, 0);
  };
  report.progress = [&form](double position) { form.status_disp(position); };
  report.progress_end = [&form] { form.status_clear(); };
}

}  // namespace ui
