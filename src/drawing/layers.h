#pragma once

// The add-in's output layers. Everything the add-in draws goes onto layers of its own, so
// that the user can switch its output on and off, recolour it, or wipe it before a new
// run. Each kind of output has a fixed base name beginning with "ZUVA_"; the user's prefix
// and suffix (a LayerNaming; the dialog's TXT_LayerNamePS(0) and (1)) replace that
// beginning. Every drawing command names its layer with LayerName, makes it current with
// EnsureLayer, and then adds entities to model space; the last output layer stays current.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/document.h"

namespace drawing {

// A kind of output: its base name and the colour index (1..255) a new layer gets.
struct OutputLayer {
  std::string_view base;
  std::int16_t color;
};

inline constexpr OutputLayer kVehiclePositions{"ZUVA_SP_FZG", 50};    // unit and wheel blocks
inline constexpr OutputLayer kSteeringExceeded{"ZUVA_FZ_MAXW", 1};    // circles at exceedances
inline constexpr OutputLayer kVehicleAxes{"ZUVA_FZ_ACHS", 21};        // axis lines of a drive
inline constexpr OutputLayer kDiagramAngle{"ZUVA_DG_LENW", 71};       // steering-angle curve
inline constexpr OutputLayer kDiagramAngleLimit{"ZUVA_DG_MAXW", 71};  // its maximum lines
inline constexpr OutputLayer kDiagramRate{"ZUVA_DG_LENZ", 211};       // steering-time curve
inline constexpr OutputLayer kDiagramRateLimit{"ZUVA_DG_MAXZ", 211};  // its maximum line
inline constexpr OutputLayer kDiagramAxes{"ZUVA_DG_ACHS", 50};        // the three diagram axes
inline constexpr OutputLayer kDiagramGrid{"ZUVA_DG_RAST", 252};       // grid lines and labels

// The layer of the stationing marks of one point code: "KP" marks go to "ZUVA_PL_XXXX"
// (colour 3), "RP" marks to "ZUVA_PL_RP" (1), every other code to "ZUVA_PL__" + code (5).
struct StationingOutput {
  std::string base;
  std::int16_t color;
};
StationingOutput StationingLayer(std::string_view point_code);

// The selection set that DeleteLayerEntities re-creates at every use and leaves behind.
inline constexpr std::string_view kLayerDeleteSelectionSet = "ZUVA_SSET_LAYER_DEL_TEMP";

// The effective name of an output layer: a base name whose first five characters are
// "ZUVA_" (in any case) loses them, the rest keeps its case; the result is
// trim(trim(prefix) + rest + trim(suffix)), trimming blanks.
std::string LayerName(std::string_view base, std::string_view prefix, std::string_view suffix);

// The user's prefix and suffix for the output layers, as the dialog shows them (the
// dialog's own form: ui::LayerNamingOf). The defaults leave every base name as it is.
struct LayerNaming {
  std::string prefix = "ZUVA_";
  std::string suffix;
};
// The same with a LayerNaming.
std::string LayerName(std::string_view base, const LayerNaming& naming);

// Makes the layer exist, thawed and on, and current. A new layer gets the colour (0: the
// host's default); an existing one keeps its colour, linetype and lock state and is only
// thawed and switched on. Never fails: when the layer can be neither found nor added (a
// name the host refuses), the current layer stays as it was.
void EnsureLayer(host::Document& document, std::string_view name, std::int16_t color);

// Erases every entity of the drawing on that layer (the name compared as the host's
// selection filter compares it, without regard to case). The layer itself stays, frozen or
// off as it was. Nothing on the layer, or no such layer, is no failure. Fails only when the
// selection set cannot be made, which the calling command reports.
void DeleteLayerEntities(host::Document& document, std::string_view name);

// Erases the vehicle positions and the exceedance circles of the document, on the layers
// as naming names them (what was drawn under another prefix stays).
void ClearVehicleLayers(host::Document& document, const LayerNaming& naming);

}  // namespace drawing
