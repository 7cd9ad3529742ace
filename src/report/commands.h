#pragma once

// The dialog's "Bericht" on the page "&Analyse": asks where to save the report (a PDF
// beside the drawing is offered), takes the envelope with the fields of the frame
// "Hüllkurve" (the one "Hüllkurve zeichnen" left for this drive and these fields, else
// computed now without drawing it) and writes the report of the last drive. What it wrote,
// or why it wrote nothing, goes to the message log.

#include <optional>
#include <string>

namespace ui {
class F_MAIN;
struct MainHandlers;
}  // namespace ui

namespace report {

inline constexpr const char* kSaveTitle = "Bericht speichern unter";
inline constexpr const char* kSaveFilter = "PDF-Dateien (*.pdf)";

// The path written, or nullopt when nothing was (refused, cancelled, failed; said why).
std::optional<std::string> CMD_Bericht_Click(ui::F_MAIN& form);

void InstallHandlers(ui::MainHandlers& handlers);

}  // namespace report
