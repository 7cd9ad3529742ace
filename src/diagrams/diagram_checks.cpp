#include "diagrams/diagram_checks.h"

#include <cmath>
#include <exception>
#include <string>

#include "basic/error.h"
#include "host/block.h"

namespace diagrams::detail {

Stations TrackStations(std::string_view title, const model::Model& m) {
  if (!m.SpurPunkte.IsAllocated()) {
    throw InputError(std::string(title) + ": es ist keine Spur gewählt");
  }
  return {m.SpurPunkte.LBound(), m.SpurPunkte.UBound()};
}

Stations DriveResult(std::string_view title, const model::Model& m, std::int32_t a,
                     std::int32_t b) {
  const std::string no_result = std::string(title) +
                                ": es liegt kein Fahrergebnis für diese Spur und dieses "
                                "Fahrzeug vor (zuerst \"Berechnen\")";
  if (!m.SpurPunkte.IsAllocated() || !m.FzgPositionen.IsAllocated() ||
      !m.FzgEinheiten.IsAllocated()) {
    throw InputError(no_result);
  }
  const Stations stations{m.SpurPunkte.LBound(), m.SpurPunkte.UBound()};
  // A track picked or a vehicle chosen after the drive leaves a table of other bounds.
  if (m.FzgPositionen.LBound(2) != stations.lo || m.FzgPositionen.UBound(2) != stations.hi ||
      m.FzgPositionen.LBound(1) != m.FzgEinheiten.LBound() ||
      m.FzgPositionen.UBound(1) != m.FzgEinheiten.UBound()) {
    throw InputError(no_result);
  }
  const std::int32_t first = m.FzgPositionen.LBound(1);
  const std::int32_t last = m.FzgPositionen.UBound(1);
  for (const std::int32_t unit : {a, b}) {
    if (unit < first || unit > last) {
      throw InputError(std::string(title) + ": die Fahrzeugeinheit " + std::to_string(unit) +
                       " gibt es nicht (Einheiten " + std::to_string(first) + " bis " +
                       std::to_string(last) + ")");
    }
  }
  return stations;
}

bool AllFinite(std::span<const double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void AddPolyline(host::Document& document, std::span<const double> vertices) {
  try {
    document.ModelSpace()->AddLightWeightPolyline(vertices)->Update();
  } catch (const std::exception&) {
    // A helper line the host refuses changes nothing else.
  }
}

}  // namespace diagrams::detail
