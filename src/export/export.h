#pragma once

// Export and transfer of the model, apart from the dialog: the result table of the last
// drive into a new workbook of the spreadsheet application, and the whole model to the
// companion drawing server. The dialog's "&Excel" and "QuickDraw" (export/commands.h) run
// these with its layer names and message log.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/application.h"
#include "host/companion.h"
#include "host/form.h"
#include "model/records.h"

namespace exporting {

// Where export and transfer report; each part may be empty.
struct Report {
  // A notice the user must see (the dialog shows a message box).
  std::function<void(std::string_view text)> notice;
  // A failure caught: the routine that caught it, number and description (the dialog logs
  // "FUNC(routine): number/description").
  std::function<void(std::string_view routine, int number, std::string_view description)>
      failure;
};

// The positions of every unit at every station into the active sheet of a new workbook of
// the spreadsheet application that `application` (the drawing host) makes by its ProgID,
// the application made visible: station s in row s + 1, unit u in the six columns from
// 6 * (u - first unit) + 1: X, Y, Winkel, Weg, AhX, AhY (Reserve is left out), no header;
// the conflicts of the last envelope, when there are any, on a sheet "Konflikte" of their
// own. A write that fails is skipped. Stations and units beyond the sheet's last row or
// column are left out with the LeftOutNotice. No application, or a spreadsheet that cannot
// be had, is the notice kNoSpreadsheet and false.
bool ExportResultTable(const model::Model& m, host::Application* application,
                       const Report& report);

// What a transfer to the companion needs besides the model.
struct TransferOptions {
  // The user's layer prefix and suffix, for the two output layers the companion makes.
  std::string layer_prefix;
  std::string layer_suffix;
  // Open the companion's slider window after the transfer, with the dialog hidden meanwhile.
  bool show_slider = false;
  // Hides (false) and shows (true) the dialog around the slider window; may be empty.
  std::function<void(bool visible)> show_dialog;
  Report report;
};

// Sends the track, the positions, the units and the point tables to the companion, element
// by element, then the two output layers ("ZUVA_SP_FZG", "ZUVA_FZ_MAXW" under the options'
// prefix and suffix), under the busy pointer of `windows`; then the slider window when
// asked for. No companion, no drive result, or a failing call: a notice or a failure
// reported for "TransferDataToDraw", the normal pointer, and false.
bool Transfer(model::Model& m, host::Companion* companion, host::WindowSystem& windows,
              const TransferOptions& options);

// Texts of the notices (German, as the dialog).
inline constexpr const char* kNoSpreadsheet =
    "Excel-Export: die Tabellenkalkulation ist nicht verfügbar";
inline constexpr const char* kNoCompanion = "Übertragung: der Zeichenserver ist nicht verfügbar";
inline constexpr const char* kNoDriveResult =
    "Übertragung: es liegt noch kein Fahrergebnis vor (zuerst \"Berechnen\")";

// The notice of a table that does not fit the sheet; empty when nothing was left out.
std::string LeftOutNotice(std::int64_t stations_left_out, std::int64_t first_left_out_station,
                          std::int64_t units_left_out, std::int32_t rows, std::int32_t columns);

}  // namespace exporting
