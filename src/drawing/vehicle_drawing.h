#pragma once

// The combination at one station of the last drive: every unit's body block at its body
// points, every wheel block at its wheel points turned as its wheel kind says, and a small
// red circle where the steering angle exceeds the vehicle's maximum. The steering angle of
// the station is shown in the dialog's status line. A check-only mode draws nothing but
// the circle; the exceedance walk over all stations uses it.
//
// Points 100..150 of a unit's table are drawn; their code (Kennung) tells the kind:
//   "BP" + anything but "-" as third character: a body point, the unit's block BlockName
//     turned by the unit's own orientation;
//   "BP-...": a wheel point, the block named in Zusatz = marker character + block name,
//     "/", wheel kind, "/", steering factor (for kind "FW"), turned as the kind says:
//     "AW" square to the line towards the momentary centre of rotation of the unit,
//     "FW" the unit's orientation plus factor times the steering difference to the unit in
//     front, any other kind ("LW", "SW", ...) the orientation of the unit in front;
//   anything else is not drawn.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "basic/locale.h"
#include "drawing/layers.h"
#include "host/document.h"
#include "model/records.h"

namespace drawing {

// Radius of the exceedance circle, drawing units.
inline constexpr double kExceedanceRadius = 0.25;
// Below this difference of orientations (radians) an Ackermann wheel follows the unit in
// front: the centre of rotation lies at infinity.
inline constexpr double kAlignedTolerance = 1e-7;
inline constexpr std::string_view kSteeringPrefix = "Lenkwinkel: ";

// Messages (routed, German as the dialog) for the cases the drawing passes over.
inline constexpr std::string_view kNoResult =
    "Fahrzeugposition: es liegt kein Fahrergebnis für Spur und Fahrzeug vor (zuerst "
    "\"Berechnen\")";
inline constexpr std::string_view kSingleUnit =
    "Fahrzeugposition: ein Fahrzeug aus nur einer Einheit hat keinen Lenkwinkel";

// Why the model holds no drawable drive result, or nullopt when it does: a drive has run
// and the track points, the units and the point tables have the bounds it had, and the
// combination has at least two units (the steering angle is that between units 2 and 1).
std::optional<std::string_view> WhyNotDrawable(const model::Model& m);

// The first and the last station that can be drawn: the track's stations without its last
// point, whose row a drive leaves unset (a track of one point: that point).
std::int32_t FirstStation(const model::Model& m);
std::int32_t LastStation(const model::Model& m);

// The steering angle at station s in degrees, in [-180, 180]: Winkel of unit 2 minus Winkel
// of unit 1, taken once round the circle at most.
double SteeringAngle(const model::Model& m, std::int32_t s);

// The maximum steering angle of the first unit in degrees, read with "." or "," as the
// decimal separator; nullopt when its text is no number. 0 or less means no limit.
std::optional<double> MaxSteeringAngle(const model::Model& m, const basic::Locale& locale);

// What DrawVehicleAt did.
struct StationDrawing {
  bool drawn = false;           // false: refused with a message, nothing drawn
  double steering_angle = 0.0;  // degrees
  bool exceeded = false;        // the circle was drawn
  std::int32_t blocks = 0;      // block references inserted
  std::string status_text;      // "Lenkwinkel: " + angle with two decimals
};

// The kind of a message the drawing reports: what stops it is an error, what it passes
// over on the way a notice.
enum class MessageKind { kNotice, kError };

// What DrawVehicleAt needs besides the model and the document.
struct VehicleDrawingOptions {
  LayerNaming layers;
  // Reads the maximum steering angle and writes the steering text.
  basic::Locale locale;
  // Told of every message, in order; none when empty.
  std::function<void(std::string_view text, MessageKind kind)> report;
  // Shown the status text as soon as the station's angle is known, before anything is
  // drawn (it stays shown when the drawing fails afterwards); none when empty.
  std::function<void(std::string_view status_text)> show_status;
};

// Draws the combination at station s of the last drive in m into model space of the
// document on the layer the naming gives for "ZUVA_SP_FZG" (colour 50), which is current
// afterwards; the circle goes to the one it gives for "ZUVA_FZ_MAXW" (colour 1). s is
// taken into the drawable stations and written back. With draw false only the steering
// angle is shown and the circle drawn. A model without a drawable result (an error,
// nothing touched), a maximum that is no number, a wheel point without a block name or on
// the first unit (notices), and a block that cannot be inserted (an error) are reported;
// the rest is drawn. A failure of the host or of the geometry (an Ackermann wheel of a
// unit folded back onto the unit in front) ends the drawing with the exception; what was
// drawn stays.
StationDrawing DrawVehicleAt(const model::Model& m, host::Document& document,
                             const VehicleDrawingOptions& options, std::int32_t& s, bool draw);

}  // namespace drawing
