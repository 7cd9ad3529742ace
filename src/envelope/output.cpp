// The envelope drawn into the document, and told as message lines and as a table.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "basic/format.h"
#include "drawing/layers.h"
#include "envelope/envelope.h"
#include "envelope/geos.h"
#include "host/block.h"
#include "host/error.h"

namespace envelope {

namespace {

// Linetypes a margin is drawn with, the first one the drawing defines.
constexpr std::string_view kDashedLinetypes[] = {"DASHED", "GESTRICHELT", "ACAD_ISO02W100",
                                                 "STRICHLINIE"};
constexpr double kTextHeight = 0.5;

std::string Number(double v, int decimals, char decimal) {
  return basic::Fixed(v, decimals, decimal);
}

std::string Stations(const Conflict& c) {
  if (c.from_station == c.to_station) return "Station " + std::to_string(c.from_station);
  return "Station " + std::to_string(c.from_station) + "–" + std::to_string(c.to_station);
}

std::string LayersText(const Options& o) {
  std::string text;
  for (const std::string& l : o.kerb_layers) {
    if (l.empty()) continue;
    text += (text.empty() ? "" : ", ") + l;
  }
  return text;
}

std::int32_t DrawRing(host::Block& space, const Ring& ring, bool dashed) {
  if (ring.size() < 2) return 0;
  std::vector<double> v;
  v.reserve(ring.size() * 2);
  for (const XY& p : ring) {
    v.push_back(p.x);
    v.push_back(p.y);
  }
  const auto pl = space.AddLightWeightPolyline(v);
  pl->SetClosed(true);
  if (dashed) {
    for (std::string_view lt : kDashedLinetypes) {
      try {
        pl->SetLinetype(lt);
        break;
      } catch (const host::Error&) {
        // not defined in this drawing: the next name, or the layer's linetype
      }
    }
  }
  pl->Update();
  return 1;
}

std::int32_t DrawAreas(host::Block& space, const std::vector<Area>& areas, bool dashed) {
  std::int32_t n = 0;
  for (const Area& a : areas) {
    n += DrawRing(space, a.outer, dashed);
    for (const Ring& h : a.holes) n += DrawRing(space, h, dashed);
  }
  return n;
}

// Lines at 45 degrees across the area, cut to it.
std::int32_t Hatch(host::Block& space, const Area& area, const geos::Geos& g) {
  if (area.outer.size() < 3) return 0;
  std::vector<geos::XY> outer;
  for (const XY& p : area.outer) outer.push_back({p.x, p.y});
  std::vector<std::vector<geos::XY>> holes;
  for (const Ring& h : area.holes) {
    holes.emplace_back();
    for (const XY& p : h) holes.back().push_back({p.x, p.y});
  }
  const geos::Geom polygon = g.Polygon(outer, holes);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  GEOSGeom_getXMin_r(g.handle(), polygon.get(), &x0);
  GEOSGeom_getYMin_r(g.handle(), polygon.get(), &y0);
  GEOSGeom_getXMax_r(g.handle(), polygon.get(), &x1);
  GEOSGeom_getYMax_r(g.handle(), polygon.get(), &y1);
  double size = 0.0;
  GEOSArea_r(g.handle(), polygon.get(), &size);
  // About ten lines across a small area, never closer than 5 cm nor wider than 1 m.
  const double spacing = std::clamp(std::min(x1 - x0, y1 - y0) / 10.0, 0.05, 1.0);
  const double step = spacing * std::sqrt(2.0);
  std::int32_t n = 0;
  const geos::Prepared prepared = g.Prepare(*polygon);
  // Lines y = x + c for c over the box; at most a few thousand.
  const double c_lo = y0 - x1, c_hi = y1 - x0;
  const int count = std::min(4000, static_cast<int>((c_hi - c_lo) / step) + 1);
  for (int i = 1; i <= count; ++i) {
    const double c = c_lo + (c_hi - c_lo) * i / (count + 1);
    const std::vector<geos::XY> line = {{x0 - 1.0, x0 - 1.0 + c}, {x1 + 1.0, x1 + 1.0 + c}};
    const geos::Geom l = g.LineString(line);
    if (GEOSPreparedIntersects_r(g.handle(), prepared.get(), l.get()) != 1) continue;
    const geos::Geom cut = g.Own(GEOSIntersection_r(g.handle(), polygon.get(), l.get()));
    for (const GEOSGeometry* part : g.Parts(*cut)) {
      if (GEOSGeomTypeId_r(g.handle(), part) != GEOS_LINESTRING) continue;
      const std::vector<geos::XY> p = g.Points(*part, false);
      if (p.size() < 2) continue;
      space.AddLine({p.front().x, p.front().y, 0.0}, {p.back().x, p.back().y, 0.0})->Update();
      ++n;
    }
  }
  return n;
}

}  // namespace

namespace {
void DrawAll(host::Document& document, host::Block& space_block, const Envelope& e,
             bool conflicts_only, const std::string& body, const std::string& wheels,
             const std::string& margin, const std::string& conflicts, DrawnEnvelope& drawn);
}  // namespace

DrawnEnvelope Draw(host::Document& document, const Envelope& e, const Options& o,
                   bool conflicts_only) {
  const std::string body = drawing::LayerName(kBodyLayer, o.layer_prefix, o.layer_suffix);
  const std::string wheels = drawing::LayerName(kWheelLayer, o.layer_prefix, o.layer_suffix);
  const std::string margin = drawing::LayerName(kMarginLayer, o.layer_prefix, o.layer_suffix);
  const std::string conflicts = drawing::LayerName(kConflictLayer, o.layer_prefix, o.layer_suffix);
  drawing::DeleteLayerEntities(document, conflicts);
  if (!conflicts_only) {
    for (const std::string& layer : {body, wheels, margin})
      drawing::DeleteLayerEntities(document, layer);
  }
  DrawnEnvelope drawn;
  const host::BlockPtr space = document.ModelSpace();
  try {
    DrawAll(document, *space, e, conflicts_only, body, wheels, margin, conflicts, drawn);
  } catch (...) {
    // Nothing half-drawn stays behind: what this run drew goes again.
    for (const std::string& layer : {body, wheels, margin, conflicts}) {
      if (conflicts_only && layer != conflicts) continue;
      try {
        drawing::DeleteLayerEntities(document, layer);
      } catch (...) {
        // the failure being reported is the first one
      }
    }
    throw;
  }
  return drawn;
}

namespace {

void DrawAll(host::Document& document, host::Block& space_block, const Envelope& e,
             bool conflicts_only, const std::string& body, const std::string& wheels,
             const std::string& margin, const std::string& conflicts, DrawnEnvelope& drawn) {
  host::Block* const space = &space_block;
  if (!e.wheels.empty() && !conflicts_only) {
    drawing::EnsureLayer(document, wheels, kWheelColor);
    drawn.polylines += DrawAreas(*space, e.wheels, false);
  }
  if (!e.margin.empty() && !conflicts_only) {
    drawing::EnsureLayer(document, margin, kMarginColor);
    drawn.polylines += DrawAreas(*space, e.margin, true);
  }
  if (!e.body.empty() && !conflicts_only) {
    drawing::EnsureLayer(document, body, kBodyColor);
    drawn.polylines += DrawAreas(*space, e.body, false);
  }
  if (!e.conflicts.empty()) {
    drawing::EnsureLayer(document, conflicts, kConflictColor);
    geos::Geos g;
    for (const Conflict& c : e.conflicts) {
      drawn.polylines += DrawRing(*space, c.area.outer, false);
      for (const Ring& h : c.area.holes) drawn.polylines += DrawRing(*space, h, false);
      drawn.hatch_lines += Hatch(*space, c.area, g);
      space->AddText(Stations(c), {c.label.x, c.label.y, 0.0}, kTextHeight)->Update();
      ++drawn.texts;
    }
  }
}

}  // namespace

std::vector<std::string> ConflictLines(const Envelope& e, const Options& o, char decimal) {
  std::vector<std::string> lines;
  for (const Conflict& c : e.conflicts) {
    lines.push_back(std::string(c.margin_only ? "Sicherheitsabstand unterschritten" : "Konflikt") +
                    " mit Bordlayer " + c.layer + ": " + Stations(c) + ", Länge " +
                    Number(c.length, 2, decimal) + " m, " + Number(c.depth, 2, decimal) +
                    " m tief");
  }
  lines.push_back(Summary(e, o, decimal));
  return lines;
}

std::string Summary(const Envelope& e, const Options& o, char decimal) {
  const std::size_t n = e.conflicts.size();
  const std::string layers = LayersText(o);
  if (layers.empty()) return "Konflikte nicht geprüft: kein Bordlayer angegeben";
  if (n == 0) return "Keine Konflikte mit Bordlayer " + layers;
  std::string text =
      std::to_string(n) + (n == 1 ? " Konflikt" : " Konflikte") + " mit Bordlayer " + layers + ": ";
  for (std::size_t i = 0; i < n; ++i) {
    const Conflict& c = e.conflicts[i];
    if (i > 0) text += "; ";
    text += Stations(c) + ", " + Number(c.depth, 2, decimal) + " m tief";
    if (c.margin_only) text += " (Sicherheitsabstand)";
  }
  return text;
}

std::vector<std::vector<std::string>> ConflictTable(const Envelope& e, char decimal) {
  std::vector<std::vector<std::string>> rows;
  rows.push_back(
      {"Nr", "Art", "Bordlayer", "Station von", "Station bis", "Länge [m]", "Tiefe [m]"});
  std::int32_t k = 0;
  for (const Conflict& c : e.conflicts) {
    rows.push_back({std::to_string(++k), c.margin_only ? "Sicherheitsabstand" : "Aufbau", c.layer,
                    std::to_string(c.from_station), std::to_string(c.to_station),
                    Number(c.length, 3, decimal), Number(c.depth, 3, decimal)});
  }
  return rows;
}

}  // namespace envelope
