#pragma once

// The light-weight picture of the combination that a drive can leave at every station:
// the chain line through one chosen point of every unit and a red line along the first
// unit, from its origin to its coupling point. Drawn for all stations, these lines show
// how the axis of the combination sweeps along the track.

#include <cstdint>

#include "drawing/layers.h"
#include "host/document.h"
#include "model/records.h"

namespace drawing {

// Draws the axis lines of station s of the last drive (FzgPositionen of m) into model space
// of the document, on the layer naming gives for "ZUVA_FZ_ACHS" (colour 21), which
// becomes the current layer. The chain runs through point p of every unit in unit order
// (the drive passes 1, the coupling point) with colour, linetype and lineweight by layer;
// a combination of one unit has no chain (a polyline needs two vertices), only the red
// line. Host failures and index faults (no such station or point) go to the caller.
void DrawVehicleAxes(const model::Model& m, host::Document& document, const LayerNaming& naming,
                     std::int32_t p, std::int32_t s);

}  // namespace drawing
