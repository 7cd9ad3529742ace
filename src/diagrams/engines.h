#pragma once

// The diagrams and the exceedance walk as engines: each draws from the model's records
// into a host document with a small options value (the base point already asked, the
// numbers already read, the naming of the output layers and where its messages go) and
// reads no dialog. The dialog's buttons (steering_diagrams.h, exceedances.h) read and check
// their inputs, ask for the base point, and call these.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "basic/locale.h"
#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"
#include "host/document.h"
#include "host/point.h"
#include "model/records.h"

namespace diagrams {

// The titles that begin every message of a diagram.
inline constexpr std::string_view kAngleTitle = "Diagramm Lenkwinkel";
inline constexpr std::string_view kRateTitle = "Diagramm Lenkzeit";
inline constexpr std::string_view kGridTitle = "Diagramm Raster";

// The host measures a label as at most this many text heights wide or away from its point.
inline constexpr double kLabelExtentFactor = 1024.0;

// What every diagram needs besides the model and the document.
struct DiagramOptions {
  // Where the diagram starts: station 0 on the base line.
  host::Point base_point;
  // The value of pi radians in the unit of the vertical axis (180: degrees).
  double factor = 180.0;
  drawing::LayerNaming layers;
  // Reads the numbers written in the records (the maximum steering angle) and writes the
  // grid's labels.
  basic::Locale locale;
  // Told of every message (all are notices), in order; none when empty.
  std::function<void(std::string_view text)> report;
};

// The steering-angle diagram: the angle between units a and b.
struct SteeringAngleOptions : DiagramOptions {
  std::int32_t unit_a = 1;
  std::int32_t unit_b = 2;
};

// The steering-time diagram: besides the units, the speed (m/s, greater than 0) and the
// smoothing half-width (stations, from 0 on).
struct SteeringTimeOptions : SteeringAngleOptions {
  double speed = 1.0;
  std::int32_t half_width = kDefaultSmoothing;
};

// The grid: the spacing of the horizontal lines (drawing units) and of the vertical ones
// (stations), and the height of its labels.
struct GridOptions : DiagramOptions {
  double vertical = kDefaultGridValue;
  double horizontal = kDefaultGridValue;
  double text_height = kDefaultGridValue;
};

// Why the model holds nothing the diagram can be drawn from (the whole message for the
// user), or nullopt: no drive result for the track and the combination or no units a and b
// in it, a track of one point (the angle diagram) or of fewer than three (the time
// diagram), no track or one too long or too finely gridded to draw (the grid). The
// buttons say this before they ask for the base point; the engines say it again when
// called on such a model and draw nothing.
std::optional<std::string> WhyNoSteeringAngleDiagram(const model::Model& m, std::int32_t a,
                                                     std::int32_t b);
std::optional<std::string> WhyNoSteeringTimeDiagram(const model::Model& m,
                                                    const SteeringTimeOptions& options);
std::optional<std::string> WhyNoGrid(const model::Model& m, const GridOptions& options);

// The steering-angle diagram at the base point: the curve on the layer the naming gives
// for "ZUVA_DG_LENW", then on "ZUVA_DG_MAXW" the lower and the upper line at base -/+ the
// first unit's MaxLenkwinkel (0 for an empty text; left out, with a notice, for a text
// that is no number). Values too large to draw draw nothing, with a notice. True when the
// curve was drawn.
bool DrawSteeringAngleDiagram(const model::Model& m, host::Document& document,
                              const SteeringAngleOptions& options);

// The steering-time diagram at the base point: the smoothed rate curve on "ZUVA_DG_LENZ",
// then the line at base + LenkzeitMax of the first unit on "ZUVA_DG_MAXZ"; stations where
// two track points coincide take the height before them and are noted once. True when
// drawn.
bool DrawSteeringTimeDiagram(const model::Model& m, host::Document& document,
                             const SteeringTimeOptions& options);

// The grid at the base point (PlanGrid over the track's stations): the axes on
// "ZUVA_DG_ACHS", the grid lines and labels on "ZUVA_DG_RAST", which is current afterwards.
// True when drawn.
bool DrawGrid(const model::Model& m, host::Document& document, const GridOptions& options);

// What the exceedance walk needs besides the model and the document.
struct ExceedanceWalkOptions {
  // The naming, locale, reports and status text of the check at each station.
  drawing::VehicleDrawingOptions drawing;
  // The station list, read entry by entry as the walk goes (it may change meanwhile): the
  // number of entries and entry k; no entries when empty.
  std::function<std::int32_t()> count;
  std::function<std::string(std::int32_t k)> entry;
  // Called after every entry (the host's message loop); true stops the walk there. None
  // when empty.
  std::function<bool()> stop;
};

// Checks every numeric entry of the list in order (each rounded half to even to a station;
// other entries are passed over) as DrawVehicleAt's check-only mode does, drawing the
// circle of each exceedance. Without a drawable drive result or with a maximum that is no
// number it checks nothing and reports why as an error (kNoLimit for the latter). A failure
// while checking ends the walk with the exception; the circles drawn stay. Returns the
// number of stations checked.
std::int64_t WalkExceedances(const model::Model& m, host::Document& document,
                             const ExceedanceWalkOptions& options);

}  // namespace diagrams
