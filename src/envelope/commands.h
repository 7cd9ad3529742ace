#pragma once

// The dialog's envelope commands on the page "&Analyse": "Hüllkurve zeichnen" draws the
// body envelope (check box "Aufbau"), the tyre paths ("Räder"), the safety margin
// ("Sicherheitsabstand", metres) and the conflicts with the kerb layers ("Bordlayer", names
// separated by "," or ";"); "Konflikte prüfen" draws and reports the conflicts only. Each
// conflict is one line in the message log, then the summary; the status line says how
// many there are.

#include <memory>
#include <optional>
#include <string>

#include "envelope/envelope.h"

namespace ui {
class F_MAIN;
struct MainHandlers;
}  // namespace ui

namespace envelope {

// The options as the dialog shows them (prefix and suffix from the layer settings); nullopt
// with the reason when a field holds no usable value.
std::optional<Options> OptionsOf(const ui::F_MAIN& form, std::string* why);

// What "Hüllkurve zeichnen" (conflicts_only false) and "Konflikte prüfen" (true) do: read
// the dialog, compute, keep the envelope in the model (Keep), draw into the active document,
// report. Null when nothing was drawn (a field without a usable value, no drive result);
// the reason is in the log.
std::shared_ptr<const Envelope> RunFromDialog(ui::F_MAIN& form, bool conflicts_only);

void InstallHandlers(ui::MainHandlers& handlers);

}  // namespace envelope
