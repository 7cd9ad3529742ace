#pragma once

// What the diagram engines share: the checks of the model before anything is drawn and the
// polyline they draw (a number written in the model's records they read with
// basic::TypedNumber). Not part of the module's interface.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "host/document.h"
#include "model/records.h"

namespace diagrams::detail {

// An input the command cannot use; what() is the whole message for the user.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stations lo .. hi of the track (the bounds of SpurPunkte); fails without a track.
struct Stations {
  std::int32_t lo = 0;
  std::int32_t hi = -1;
};
Stations TrackStations(std::string_view title, const model::Model& m);

// Checks that the result table belongs to the current track and combination and holds
// units a and b; gives the track's stations.
Stations DriveResult(std::string_view title, const model::Model& m, std::int32_t a, std::int32_t b);

bool AllFinite(std::span<const double> values);

// An open polyline with the vertices (x0, y0, x1, y1, ...) in model space of the document;
// a host that refuses it changes nothing else.
void AddPolyline(host::Document& document, std::span<const double> vertices);

}  // namespace diagrams::detail
