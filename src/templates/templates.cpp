#include "templates/templates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "basic/angles.h"
#include "basic/format.h"
#include "drawing/layers.h"
#include "host/block.h"
#include "host/entity.h"
#include "model/exact_drive.h"
#include "model/turning_ring.h"

namespace templates {

namespace {

using basic::kPi;
constexpr double kGon = kPi / 200.0;  // radians per gon
// The run-out in drag distances: a unit's angle to its path dies away as exp(-s / L).
constexpr double kRunOutPerDrag = 5.0;

std::string Number(double v, int decimals, char decimal) {
  return basic::Fixed(v, decimals, decimal);
}

// A turn as the labels write it: whole gon without decimals.
std::string Gon(double v, char decimal) {
  return Number(v, v == std::round(v) ? 0 : 1, decimal);
}

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// The maximum steering angle as the steering unit carries it ("45", "37.5" or "37,5").
bool SteeringAngle(const std::string& text, double& degrees) {
  std::string t = Trimmed(text);
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return false;
  char* end = nullptr;
  degrees = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(degrees);
}

bool Positive(double v) {
  return std::isfinite(v) && v > 0.0;
}
bool NotNegative(double v) {
  return std::isfinite(v) && v >= 0.0;
}

void CheckOptions(const Options& o) {
  if (o.turns.empty()) throw TemplateError("Schleppkurven: keine Drehwinkel angegeben");
  for (const double t : o.turns) {
    if (!(Positive(t) && t <= 400.0)) {
      throw TemplateError(
          "Schleppkurven: ein Drehwinkel muss eine Zahl größer 0 und höchstens "
          "400 gon sein");
    }
  }
  if (!(Positive(o.spacing) && NotNegative(o.run_in) && NotNegative(o.run_out) &&
        NotNegative(o.clearance) && NotNegative(o.gap) && Positive(o.text_height) &&
        std::isfinite(o.origin.x) && std::isfinite(o.origin.y))) {
    throw TemplateError(
        "Schleppkurven: Schrittweite und Texthöhe müssen Zahlen größer 0 sein, Einfahrt, "
        "Ausfahrt, Sicherheitsabstand und Abstand der Schablonen Zahlen ab 0");
  }
  if (o.columns < 1) throw TemplateError("Schleppkurven: mindestens eine Schablone je Zeile");
}

// What the templates need of the combination.
struct Vehicle {
  std::int32_t steering = 0;  // the steering unit ("RE")
  std::int32_t body = 0;      // the body it steers
  double angle = 0.0;         // maximum steering angle, degrees
  double outer = 0.0;         // R
  double length = 0.0;        // guided point to the rear end, standing straight
  double drag = 0.0;          // the drag distances of the units that trail
};

Vehicle Read(const model::Model& m) {
  if (!m.FzgEinheiten.IsAllocated() || m.FzgEinheiten.Count() < 2 || !m.FzgPunkte.IsAllocated() ||
      m.FzgPunkte.LBound(1) != m.FzgEinheiten.LBound() ||
      m.FzgPunkte.UBound(1) != m.FzgEinheiten.UBound()) {
    throw TemplateError("Schleppkurven: kein Fahrzeug gewählt");
  }
  Vehicle v;
  v.steering = m.FzgEinheiten.LBound();
  v.body = v.steering + 1;
  const model::FzgEinheit& steering = m.FzgEinheiten(v.steering);
  if (steering.EinheitTyp != "RE") {
    throw TemplateError(
        "Schleppkurven: das Fahrzeug wird nicht an der Spitze gelenkt (kein "
        "Lenkpunkt LP an seiner Vorderachse)");
  }
  if (!SteeringAngle(steering.MaxLenkwinkel, v.angle) || !(v.angle > 0.0 && v.angle < 90.0)) {
    throw TemplateError("Schleppkurven: der maximale Lenkwinkel \"" + steering.MaxLenkwinkel +
                        "\" ist keine Zahl größer 0 und kleiner 90 Grad");
  }
  const double wheelbase = m.FzgEinheiten(v.body).SchleppAbstand;
  if (!Positive(wheelbase)) {
    throw TemplateError("Schleppkurven: das Fahrzeug hat keinen Radstand (Schleppabstand)");
  }
  // The body turns about the point beside its drag axle, on the left of a left turn
  // (local y points to the right).
  const double cy = -wheelbase / std::tan(v.angle * kPi / 180.0);
  std::int32_t corners = 0;
  for (std::int32_t p = m.FzgPunkte.LBound(2); p <= m.FzgPunkte.UBound(2); ++p) {
    const model::FzgPunkt& q = m.FzgPunkte(v.body, p);
    if (q.Kennung != "ECKE") continue;
    ++corners;
    v.outer = std::max(v.outer, std::hypot(q.X - wheelbase, q.Y - cy));
  }
  if (corners < 2) {
    throw TemplateError(
        "Schleppkurven: das Fahrzeug hat keine Eckpunkte (ECKE), die seinen Aufbau beschreiben");
  }

  // Standing straight, each unit's origin sits on the coupling point of the unit in front.
  double origin = 0.0;
  double rear = 0.0;
  double guided = 0.0;
  for (std::int32_t u = m.FzgEinheiten.LBound(); u <= m.FzgEinheiten.UBound(); ++u) {
    const model::FzgEinheit& e = m.FzgEinheiten(u);
    double reach = std::max(e.SchleppAbstand, m.FzgPunkte(u, 1).X);
    for (std::int32_t p = m.FzgPunkte.LBound(2); p <= m.FzgPunkte.UBound(2); ++p) {
      if (m.FzgPunkte(u, p).Kennung == "ECKE") reach = std::max(reach, m.FzgPunkte(u, p).X);
    }
    rear = std::max(rear, origin + reach);
    if (u == m.SpurFzg && m.SpurFzgPkt >= m.FzgPunkte.LBound(2) &&
        m.SpurFzgPkt <= m.FzgPunkte.UBound(2)) {
      guided = origin + m.FzgPunkte(u, m.SpurFzgPkt).X;
    }
    if (u != m.SpurFzg) v.drag += std::fabs(e.SchleppAbstand);
    origin += m.FzgPunkte(u, 1).X;
  }
  v.length = std::max(1.0, rear - guided);
  return v;
}

std::string Designation(const model::Model& m) {
  std::string text;
  std::string last;
  for (std::int32_t u = m.FzgEinheiten.LBound(); u <= m.FzgEinheiten.UBound(); ++u) {
    const std::string name = Trimmed(m.FzgEinheiten(u).FzgBez);
    if (name.empty() || name == last) continue;
    text += (text.empty() ? "" : "-") + name;
    last = name;
  }
  return text.empty() ? "Fahrzeug" : text;
}

// The track of one template: run-in along +x ending at the origin, a left turn by
// angle about (0, r), the run-out along the tangent at its end.
struct Track {
  double run_in = 0.0;
  double r = 0.0;
  double angle = 0.0;

  model::PunktXY At(double s) const {
    if (s <= run_in) return {s - run_in, 0.0};
    const double arc = r * angle;
    if (s <= run_in + arc) {
      const double t = (s - run_in) / r;
      return {r * std::sin(t), r - r * std::cos(t)};
    }
    const double d = s - run_in - arc;
    return {r * std::sin(angle) + d * std::cos(angle),
            r - r * std::cos(angle) + d * std::sin(angle)};
  }
};

struct Box {
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();
  void Add(const envelope::XY& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  void Add(const std::vector<envelope::XY>& points) {
    for (const envelope::XY& p : points) Add(p);
  }
  void Add(const std::vector<envelope::Area>& areas) {
    for (const envelope::Area& a : areas) Add(a.outer);
  }
};

void Move(std::vector<envelope::XY>& points, envelope::XY by) {
  for (envelope::XY& p : points) {
    p.x += by.x;
    p.y += by.y;
  }
}

void Move(std::vector<envelope::Area>& areas, envelope::XY by) {
  for (envelope::Area& a : areas) {
    Move(a.outer, by);
    for (envelope::Ring& h : a.holes) Move(h, by);
  }
}

// Drives one template and takes its envelope; the model keeps the drive.
Template DriveOne(model::Model& m, host::Document& document, const Options& o, const Vehicle& v,
                  double guided_radius, double outer, double run_in, double run_out, double turn) {
  const Track track{run_in, guided_radius, turn * kGon};
  const double total = run_in + guided_radius * track.angle + run_out;
  const auto intervals = static_cast<std::int32_t>(std::ceil(total / o.spacing));
  const double h = total / intervals;
  const std::int32_t per = model::SamplesPerStation(h);
  // One station beyond the end: the drive leaves the row of the last track point unset.
  const std::int32_t last = intervals + 1;
  m.SpurPunkte.ReDim(0, last);
  for (std::int32_t s = 0; s <= last; ++s) m.SpurPunkte(s) = track.At(s * h);
  std::vector<model::PunktXY> samples(static_cast<std::size_t>(last) * per + 1);
  for (std::size_t j = 0; j < samples.size(); ++j) {
    samples[j] = track.At(static_cast<double>(j) * h / per);
  }
  m.Schrittweite = h;
  model::DriveOptions drive;
  drive.method = model::DriveMethod::kExact;
  model::DriveExact(m, samples, per, drive);

  Template t;
  t.turn = turn;
  t.envelope = envelope::Compute(m, document, EnvelopeOptions(o));
  for (std::int32_t s = 0; s <= intervals; ++s) {
    t.track.push_back({m.SpurPunkte(s).X, m.SpurPunkte(s).Y});
  }
  t.centre = {0.0, guided_radius};
  const auto steps = std::max(2, static_cast<int>(std::ceil(turn)));
  for (int k = 0; k <= steps; ++k) {
    const double a = -0.5 * kPi + track.angle * k / steps;
    t.circle.push_back({outer * std::cos(a), guided_radius + outer * std::sin(a)});
  }
  const std::int32_t rear = m.FzgEinheiten.UBound();
  for (std::int32_t s = 0; s < intervals; ++s) {
    t.last_unit_turned += std::remainder(
        m.FzgPositionen(rear, s + 1).Winkel - m.FzgPositionen(rear, s).Winkel, 2.0 * kPi);
  }
  for (std::int32_t s = 0; s <= intervals; ++s) {
    const double a = std::remainder(
        m.FzgPositionen(v.body, s).Winkel - m.FzgPositionen(v.steering, s).Winkel, 2.0 * kPi);
    t.largest_steering_angle = std::max(t.largest_steering_angle, std::fabs(a) * 180.0 / kPi);
  }
  return t;
}

// A sentence of the engines below ("Kreisringtest: ...", "Hüllkurve: ...") as the
// templates say it.
std::string Reworded(std::string why) {
  if (const auto colon = why.find(": "); colon != std::string::npos) why.erase(0, colon + 2);
  return "Schleppkurven: " + why;
}

// The guided point's circle that holds the first body's outermost corner on R, found by
// the turning ring on the steering unit and the body alone: the units behind need not
// settle on so small a circle (a semi-trailer whose king pin runs on a circle smaller than
// its drag distance turns in without end), and they do not move the first body.
double GuidedRadius(const model::Model& m, const Vehicle& v) {
  model::Model ringed;
  if (m.SpurFzg >= v.steering && m.SpurFzg <= v.body) {
    ringed.SpurFzg = m.SpurFzg;
    ringed.SpurFzgPkt = m.SpurFzgPkt;
    ringed.FzgEinheiten.ReDim(v.steering, v.body);
    ringed.FzgPunkte.ReDim(v.steering, v.body, m.FzgPunkte.LBound(2), m.FzgPunkte.UBound(2));
    for (std::int32_t u = v.steering; u <= v.body; ++u) {
      ringed.FzgEinheiten(u) = m.FzgEinheiten(u);
      for (std::int32_t p = m.FzgPunkte.LBound(2); p <= m.FzgPunkte.UBound(2); ++p) {
        ringed.FzgPunkte(u, p) = m.FzgPunkte(u, p);
      }
    }
  } else {
    ringed = m;
  }
  model::RingOptions ring;
  ring.outer = v.outer;
  ring.inner_limit = 0.0;
  return model::TurningRing(ringed, ring).guided_radius;
}

void AddPolyline(host::Block& space, const Line& line) {
  if (line.size() < 2) return;
  std::vector<double> v;
  v.reserve(line.size() * 2);
  for (const envelope::XY& p : line) {
    v.push_back(p.x);
    v.push_back(p.y);
  }
  space.AddLightWeightPolyline(v)->Update();
}

}  // namespace

envelope::Options EnvelopeOptions(const Options& o) {
  envelope::Options e;
  e.body = true;
  e.wheels = true;
  e.clearance = o.clearance;
  e.kerb_layers.clear();  // a template has no kerbs
  e.layer_prefix = o.layer_prefix;
  e.layer_suffix = o.layer_suffix;
  return e;
}

TemplateSet Compute(model::Model& m, host::Document& document, const Options& o) {
  CheckOptions(o);
  const Vehicle v = Read(m);
  const model::Model before = m;
  TemplateSet set;
  set.steering_angle = v.angle;
  set.outer_radius = v.outer;
  set.run_in = o.run_in > 0.0 ? o.run_in : v.length;
  set.run_out = o.run_out > 0.0 ? o.run_out : std::max(set.run_in, kRunOutPerDrag * v.drag);
  const std::string designation = o.designation.empty() ? Designation(m) : o.designation;
  try {
    set.guided_radius = GuidedRadius(m, v);
    for (const double turn : o.turns) {
      set.templates.push_back(
          DriveOne(m, document, o, v, set.guided_radius, v.outer, set.run_in, set.run_out, turn));
      set.templates.back().label = designation + " – " + Gon(turn, o.decimal) +
                                   " gon, R = " + Number(v.outer, 2, o.decimal) + " m";
    }
  } catch (const TemplateError&) {
    m = before;
    throw;
  } catch (const model::RingError& e) {
    m = before;
    throw TemplateError(Reworded(e.what()));
  } catch (const envelope::EnvelopeError& e) {
    m = before;
    throw TemplateError(Reworded(e.what()));
  } catch (const std::exception& e) {
    m = before;
    throw TemplateError(std::string("Schleppkurven: die Fahrt ist nicht gelungen (") + e.what() +
                        ")");
  }

  // The grid: cells as large as the largest template, each label above its template.
  std::vector<Box> boxes;
  double width = 0.0;
  double height = 0.0;
  for (const Template& t : set.templates) {
    Box b;
    b.Add(t.envelope.margin.empty() ? t.envelope.body : t.envelope.margin);
    b.Add(t.envelope.wheels);
    b.Add(t.track);
    b.Add(t.circle);
    width = std::max(width, b.x1 - b.x0);
    height = std::max(height, b.y1 - b.y0);
    boxes.push_back(b);
  }
  const double label_space = 2.0 * o.text_height;
  const double cell_w = width + o.gap;
  const double cell_h = height + label_space + o.gap;
  envelope::XY last_move{};
  for (std::size_t i = 0; i < set.templates.size(); ++i) {
    Template& t = set.templates[i];
    const auto column = static_cast<double>(static_cast<std::int32_t>(i) % o.columns);
    const auto row = static_cast<double>(static_cast<std::int32_t>(i) / o.columns);
    const double left = o.origin.x + column * cell_w;
    const double top = o.origin.y - row * cell_h;
    const envelope::XY by{left - boxes[i].x0, top - label_space - boxes[i].y1};
    Move(t.envelope.body, by);
    Move(t.envelope.wheels, by);
    Move(t.envelope.margin, by);
    Move(t.track, by);
    Move(t.circle, by);
    t.centre = {t.centre.x + by.x, t.centre.y + by.y};
    t.label_at = {left, top - o.text_height};
    last_move = by;
  }
  // The model's drive goes with the last template.
  for (std::int32_t s = m.SpurPunkte.LBound(); s <= m.SpurPunkte.UBound(); ++s) {
    m.SpurPunkte(s).X += last_move.x;
    m.SpurPunkte(s).Y += last_move.y;
  }
  for (std::int32_t u = m.FzgPositionen.LBound(1); u <= m.FzgPositionen.UBound(1); ++u) {
    for (std::int32_t s = m.FzgPositionen.LBound(2); s < m.FzgPositionen.UBound(2); ++s) {
      model::FzgPosition& p = m.FzgPositionen(u, s);
      p.X += last_move.x;
      p.Y += last_move.y;
      p.AhX += last_move.x;
      p.AhY += last_move.y;
    }
  }
  return set;
}

void Draw(host::Document& document, const TemplateSet& set, const Options& o) {
  const std::string layer = drawing::LayerName(kTemplateLayer, o.layer_prefix, o.layer_suffix);
  drawing::DeleteLayerEntities(document, layer);
  envelope::Envelope all;
  for (const Template& t : set.templates) {
    all.body.insert(all.body.end(), t.envelope.body.begin(), t.envelope.body.end());
    all.wheels.insert(all.wheels.end(), t.envelope.wheels.begin(), t.envelope.wheels.end());
    all.margin.insert(all.margin.end(), t.envelope.margin.begin(), t.envelope.margin.end());
  }
  envelope::Draw(document, all, EnvelopeOptions(o));
  drawing::EnsureLayer(document, layer, kTemplateColor);
  const host::BlockPtr space = document.ModelSpace();
  for (const Template& t : set.templates) {
    AddPolyline(*space, t.track);
    AddPolyline(*space, t.circle);
    space->AddText(t.label, {t.label_at.x, t.label_at.y, 0.0}, o.text_height)->Update();
  }
}

}  // namespace templates
