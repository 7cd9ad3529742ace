#pragma once

// The add-in's model records: the track, the vehicle combination with a local point
// table per unit, the choice of the guided point, the station spacing, and the result
// table of a drive. Coordinates are drawing units of the host drawing (world system,
// plan view); angles are radians, counter-clockwise from the world X axis.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/array.h"

namespace model {

// A track point (station).
struct PunktXY {
  double X = 0.0;
  double Y = 0.0;

  bool operator==(const PunktXY&) const = default;
};

// One rigid unit of the combination. Local frame of a unit: origin at its front coupling
// point, local x pointing from the front to the rear (rearward positive), local y the x
// axis turned by +90 degrees, the right-hand side when driving forward.
struct FzgEinheit {
  std::int16_t FzgNr = 0;       // position in the combination, 1 = front unit
  std::string EinheitTyp;       // "RE" for a steering unit, else the drag-point marker text
  std::string MaxLenkwinkel;    // maximum steering angle in degrees, as text
  std::string FolgeKennung;     // "FZ<n>" for a steering unit, "RE" for a dragged body
  double LenkzeitMax = 0.0;     // limit line of the steering-time diagram
  double SchleppAbstand = 0.0;  // origin to drag point along local x, drawing units
  std::string BlockName;        // block definition that draws the unit
  std::int16_t EinheitIndex = 0;
  std::string FzgBez;       // vehicle designation
  std::string BlockHandle;  // handle of the vehicle block reference

  bool operator==(const FzgEinheit&) const = default;
};

// A point of a unit's local table. Point 0 of the guided unit is the guided point
// (Leitpunkt), point 1 of every unit its coupling point (Kuppelpunkt).
struct FzgPunkt {
  double X = 0.0;
  double Y = 0.0;
  std::string Kennung;  // point code
  std::string Zusatz;   // second code

  bool operator==(const FzgPunkt&) const = default;
};

// Where a unit stands at a station.
struct FzgPosition {
  double X = 0.0;  // world position of the unit's origin
  double Y = 0.0;
  double Winkel = 0.0;   // direction of local x, in [-pi, pi]: the driving direction + pi
  double Reserve = 0.0;  // always 0.0
  double Weg = 0.0;      // path length of the coupling point since station 0
  double AhX = 0.0;      // world position of the coupling point (point 1)
  double AhY = 0.0;

  bool operator==(const FzgPosition&) const = default;
};

inline constexpr std::int32_t kLastPointNumber = 150;  // points 0..150 per unit

// The model records, one instance for the loaded add-in. Each writer replaces a record
// wholesale; readers use the bounds of FzgPositionen and SpurPunkte of the same drive.
struct Model {
  basic::Array<PunktXY> SpurPunkte;          // stations 0..n-1
  basic::Array<FzgEinheit> FzgEinheiten;     // units 1..m, unit 1 in front
  basic::Array2<FzgPunkt> FzgPunkte;         // (unit, point 0..150)
  basic::Array2<FzgPosition> FzgPositionen;  // (unit, station)
  std::int32_t SpurFzg = 1;                  // guided unit
  std::int32_t SpurFzgPkt = 0;               // guided point of the guided unit
  double Schrittweite = 0.0;                 // station spacing, drawing units
  std::int16_t SpurGewaehlt = 0;             // a track has been picked (true = -1)
  std::int16_t FzgGewaehlt = 0;              // a complete combination has been chosen
  // The conflicts of the last envelope of this drive as a table (a header row, then one
  // row per conflict); empty until conflicts have been checked. A new drive empties it.
  std::vector<std::vector<std::string>> Konflikte;
  // The last envelope of this drive with what it was computed from, in a form of the
  // envelope's own (the model does not look into it), so that the report can show it
  // without computing it again; empty until an envelope has been computed. A new drive
  // empties it.
  std::any Huellkurve;
};

}  // namespace model
