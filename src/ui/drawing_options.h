#pragma once

// The drawing output as the dialog starts it: the options value of the drawing engines
// built from what the dialog shows (the layer prefix and suffix, the add-in's locale, its
// message log and status line), and the dialog-facing forms of the engines under the names
// the handlers call. Each form takes the add-in's model and active document and fails with
// 91 when no document is bound.

#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"

namespace ui {

class F_MAIN;

// The prefix and suffix the dialog shows at this moment (TXT_LayerNamePS(0) and (1)).
drawing::LayerNaming LayerNamingOf(const F_MAIN& form);

// Those names, the add-in's locale, the add-in's message log for the reports (a notice as
// kNotice, an error as kError) and the dialog's status line and the first panel of its
// status bar for the steering text.
drawing::VehicleDrawingOptions VehicleDrawingOptionsOf(F_MAIN& form);

}  // namespace ui

namespace drawing {

// LayerName with the dialog's prefix and suffix.
std::string LayerName(const ui::F_MAIN& form, std::string_view base);

// ClearVehicleLayers on the active document, named as the dialog names them.
void ClearVehicleLayers(ui::F_MAIN& form);

// DrawVehicleAxes for the last drive of the add-in on the active document.
void DrawVehicleAxes(ui::F_MAIN& form, std::int32_t p, std::int32_t s);

// DrawVehicleAt for the last drive of the add-in on the active document, with the options
// VehicleDrawingOptionsOf gives. A model without a drawable result is refused with its
// message before the document is asked for.
StationDrawing DrawVehicleAt(ui::F_MAIN& form, std::int32_t& s, bool draw);

}  // namespace drawing
