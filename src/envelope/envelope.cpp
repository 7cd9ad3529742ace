#include "envelope/envelope.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "basic/angles.h"
#include "basic/convert.h"
#include "basic/text.h"
#include "envelope/geos.h"
#include "envelope/shapes.h"

namespace envelope {

namespace {

using detail::Pose;
using geos::Geom;
using geos::Geos;

using basic::kPi;
constexpr std::int32_t kFirstDrawnPoint = 100;
constexpr std::int32_t kLastDrawnPoint = 150;
// Below this difference of orientations an Ackermann wheel follows the unit in front, as
// the vehicle drawing turns it.
constexpr double kAligned = 1e-7;
// Sub-steps of one station interval at most, and poses one thinned piece may span.
constexpr int kMaxSubsteps = 256;
constexpr std::size_t kMaxRun = 256;

constexpr const char* kNoResult =
    "Hüllkurve: es liegt kein Fahrergebnis für Spur und Fahrzeug vor (zuerst \"Berechnen\")";
constexpr const char* kNoOutline =
    "Hüllkurve: die Blöcke der Fahrzeugeinheiten enthalten keine Umrisse";

double Turn(double a) {
  return std::remainder(a, 2.0 * kPi);
}

struct UnitPose {
  double x = 0.0, y = 0.0, w = 0.0;
};

// The pose of unit u a fraction f of the way from station s to the next one: turned about
// the centre of the motion between the two stations at an even rate (moved straight where
// they have the same orientation). A unit driven on a circle stays on it between stations;
// moving its origin along the chord would pull the whole unit inwards.
UnitPose At(const model::Model& m, std::int32_t u, std::int32_t s, double f) {
  const model::FzgPosition& a = m.FzgPositionen(u, s);
  if (f <= 0.0) return {a.X, a.Y, a.Winkel};
  const model::FzgPosition& b = m.FzgPositionen(u, s + 1);
  const double dw = Turn(b.Winkel - a.Winkel);
  if (std::fabs(dw) < 1e-7)
    return {a.X + f * (b.X - a.X), a.Y + f * (b.Y - a.Y), a.Winkel + f * dw};
  // The centre C with b = C + R(dw) (a - C): (I - R) C = b - R a.
  const double c = std::cos(dw), sn = std::sin(dw);
  const double rx = b.X - (c * a.X - sn * a.Y), ry = b.Y - (sn * a.X + c * a.Y);
  const double det = (1 - c) * (1 - c) + sn * sn;
  const double cx = ((1 - c) * rx - sn * ry) / det, cy = (sn * rx + (1 - c) * ry) / det;
  const double cf = std::cos(f * dw), sf = std::sin(f * dw);
  const double dx = a.X - cx, dy = a.Y - cy;
  return {cx + cf * dx - sf * dy, cy + sf * dx + cf * dy, a.Winkel + f * dw};
}

enum class WheelKind { kTrailing, kAckermann, kFactor };

// One outline that moves with a unit: its body outline at a body point, or a wheel's
// outline at a wheel point.
struct Shape {
  std::int32_t unit = 0;
  XY q;  // the point in the unit's frame
  bool wheel = false;
  WheelKind kind = WheelKind::kTrailing;
  double factor = 1.0;
  double drag = 0.0;     // SchleppAbstand of the unit
  Ring hull;             // convex, in the block's frame
  double reach_v = 0.0;  // farthest corner from the block's base point
};

// The placement of a shape's block at a station (f: the fraction towards the next one), as
// the vehicle drawing inserts it.
Pose Place(const model::Model& m, const Shape& sh, std::int32_t s, double f) {
  const UnitPose own = At(m, sh.unit, s, f);
  const double c = std::cos(own.w), sn = std::sin(own.w);
  const XY q{own.x + c * sh.q.x - sn * sh.q.y, own.y + sn * sh.q.x + c * sh.q.y};
  if (!sh.wheel) return {q.x, q.y, own.w};
  const double front = At(m, sh.unit - 1, s, f).w;
  double r = front;
  if (sh.kind == WheelKind::kAckermann) {
    // Square to the line towards the crossing of the line through the origin square to the
    // unit in front and the line through the drag point square to the unit itself.
    if (std::fabs(front - own.w) >= kAligned) {
      const double ax = -std::sin(front), ay = std::cos(front);  // direction of the first line
      const XY b{own.x + std::cos(own.w) * sh.drag, own.y + std::sin(own.w) * sh.drag};
      const double bx = -std::sin(own.w), by = std::cos(own.w);
      const double den = ax * by - ay * bx;
      if (std::fabs(den) > 1e-12) {
        const double t = ((b.x - own.x) * by - (b.y - own.y) * bx) / den;
        const XY centre{own.x + t * ax, own.y + t * ay};
        r = std::atan2(centre.y - q.y, centre.x - q.x) + kPi / 2.0;
      }
    }
  } else if (sh.kind == WheelKind::kFactor) {
    if (sh.factor != 1.0) r = sh.factor * Turn(front - own.w) + own.w;
  }
  return {q.x, q.y, r};
}

// The shapes of the combination: body and wheel points 100..150 of every unit.
std::vector<Shape> Shapes(const model::Model& m, host::Document& document, const Options& o,
                          const Geos& g, bool wheels) {
  std::map<std::string, std::vector<Ring>> outlines;
  auto outlines_of = [&](const std::string& name) -> const std::vector<Ring>& {
    auto it = outlines.find(basic::UCase(name));
    if (it == outlines.end()) {
      it = outlines
               .emplace(basic::UCase(name),
                        detail::BlockOutlines(document, name, g, o.tolerance / 4.0))
               .first;
    }
    return it->second;
  };
  std::vector<Shape> shapes;
  const std::int32_t first = m.FzgEinheiten.LBound();
  for (std::int32_t u = first; u <= m.FzgEinheiten.UBound(); ++u) {
    for (std::int32_t p = kFirstDrawnPoint; p <= kLastDrawnPoint; ++p) {
      const model::FzgPunkt& point = m.FzgPunkte(u, p);
      if (!point.Kennung.starts_with("BP")) continue;
      const bool wheel = point.Kennung.size() >= 3 && point.Kennung[2] == '-';
      if (wheel != wheels) continue;
      Shape sh;
      sh.unit = u;
      sh.q = {point.X, point.Y};
      sh.wheel = wheel;
      sh.drag = m.FzgEinheiten(u).SchleppAbstand;
      std::string block = m.FzgEinheiten(u).BlockName;
      if (wheel) {
        const std::size_t slash = point.Zusatz.find('/');
        if (slash == std::string::npos || slash < 2 || u == first) continue;
        block = point.Zusatz.substr(1, slash - 1);
        const std::string kind = basic::UCase(basic::Trim(basic::GetToken(point.Zusatz, 1, "/")));
        if (kind == "AW") sh.kind = WheelKind::kAckermann;
        if (kind == "FW") {
          sh.kind = WheelKind::kFactor;
          sh.factor = basic::Val(
              basic::Replace(basic::Trim(basic::GetToken(point.Zusatz, 2, "/")), ",", "."));
        }
      }
      for (const Ring& r : outlines_of(block)) {
        Shape each = sh;
        each.hull = r;
        for (const XY& v : r) {
          each.reach_v = std::max(each.reach_v, std::hypot(v.x, v.y));
        }
        shapes.push_back(std::move(each));
      }
    }
  }
  return shapes;
}

// A piece of the sweep of one shape: the area covered between two poses, and the stations
// (as station index plus fraction) it spans.
struct Piece {
  Ring ring;
  double from = 0.0, to = 0.0;
  std::size_t shape = 0;
};

double SegmentDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// The pieces of a shape over the stations [s0, s1]: poses at every station and between
// them as densely as the turn asks, then thinned where the motion is straight enough that
// a piece over several poses stays within the tolerance of every pose it skips.
std::vector<Piece> SweepPieces(const model::Model& m, const Shape& sh, std::int32_t s0,
                               std::int32_t s1, double tolerance) {
  struct Sample {
    Pose pose;
    double t;
  };
  std::vector<Sample> poses;
  const double budget = tolerance / 2.0;
  Pose prev = Place(m, sh, s0, 0.0);
  poses.push_back({prev, static_cast<double>(s0)});
  for (std::int32_t s = s0; s < s1; ++s) {
    const Pose next = Place(m, sh, s + 1, 0.0);
    // Each corner runs about the centre of the motion; the chord between two placements
    // lies inside its arc by at most (length of the chord) x (turn) / 8.
    const double dw =
        Turn(m.FzgPositionen(sh.unit, s + 1).Winkel - m.FzgPositionen(sh.unit, s).Winkel);
    const double turn = std::max(std::fabs(Turn(next.r - prev.r)), std::fabs(dw));
    double chord = 0.0;
    for (const XY& v : sh.hull) {
      const XY p = prev(v), q = next(v);
      chord = std::max(chord, std::hypot(q.x - p.x, q.y - p.y));
    }
    const double err = chord * turn / 8.0;
    const int k = std::clamp(static_cast<int>(std::ceil(std::sqrt(err / budget))), 1, kMaxSubsteps);
    for (int i = 1; i < k; ++i) {
      const double f = static_cast<double>(i) / k;
      poses.push_back({Place(m, sh, s, f), s + f});
    }
    poses.push_back({next, static_cast<double>(s + 1)});
    prev = next;
  }
  std::vector<Piece> pieces;
  const std::vector<XY>& corners = sh.hull;
  // Every corner at every pose, placed once.
  const std::size_t nc = corners.size();
  std::vector<XY> at(poses.size() * nc);
  for (std::size_t j = 0; j < poses.size(); ++j) {
    const double cj = std::cos(poses[j].pose.r), sj = std::sin(poses[j].pose.r);
    for (std::size_t i = 0; i < nc; ++i) {
      const XY c = corners[i];
      at[j * nc + i] = {poses[j].pose.x + cj * c.x - sj * c.y,
                        poses[j].pose.y + sj * c.x + cj * c.y};
    }
  }
  auto within = [&](std::size_t a, std::size_t b) {
    for (std::size_t i = 0; i < nc; ++i) {
      const XY pa = at[a * nc + i], pb = at[b * nc + i];
      for (std::size_t j = a + 1; j < b; ++j) {
        if (SegmentDistance(at[j * nc + i], pa, pb) > budget) return false;
      }
    }
    // A turn of more than a quarter between the ends is never taken in one piece.
    return std::fabs(Turn(poses[b].pose.r - poses[a].pose.r)) < kPi / 2.0;
  };
  // A turn one way about centres outside the outline with the same nearest point to all
  // of them is swept in one piece over many poses.
  auto step = [&](std::size_t j, detail::Feature* f, double* sign) {
    XY centre;
    if (!detail::MotionCentre(poses[j].pose, poses[j + 1].pose, &centre)) return false;
    const Ring placed(at.begin() + static_cast<std::ptrdiff_t>(j * nc),
                      at.begin() + static_cast<std::ptrdiff_t>((j + 1) * nc));
    *f = detail::Nearest(placed, centre);
    *sign = Turn(poses[j + 1].pose.r - poses[j].pose.r) > 0 ? 1.0 : -1.0;
    return !f->inside;
  };
  std::size_t a = 0;
  if (poses.size() == 1) {
    pieces.push_back(
        {detail::Sweep(sh.hull, poses[0].pose, poses[0].pose), poses[0].t, poses[0].t});
  }
  std::vector<Pose> run;
  while (a + 1 < poses.size()) {
    std::size_t b = a + 1;
    while (b + 1 < poses.size() && b + 1 - a <= kMaxRun && within(a, b + 1)) ++b;
    std::size_t c = a + 1;
    detail::Feature first;
    double sign = 0.0;
    if (step(a, &first, &sign)) {
      detail::Feature f;
      double s = 0.0;
      double total = std::fabs(Turn(poses[a + 1].pose.r - poses[a].pose.r));
      while (c + 1 < poses.size() && c + 1 - a <= kMaxRun && step(c, &f, &s) && s == sign &&
             f.edge == first.edge && (f.t == 0.0) == (first.t == 0.0) &&
             total + std::fabs(Turn(poses[c + 1].pose.r - poses[c].pose.r)) < kPi / 4.0) {
        total += std::fabs(Turn(poses[c + 1].pose.r - poses[c].pose.r));
        ++c;
      }
    }
    Ring turned;
    if (c > b && c - a >= 2) {
      run.clear();
      for (std::size_t j = a; j <= c; ++j) run.push_back(poses[j].pose);
      // The hull may lie up to the tolerance beyond what the steps cover (which lies
      // inside the true sweep).
      turned = detail::Sweep(sh.hull, run, tolerance);
    }
    if (!turned.empty()) {
      pieces.push_back({std::move(turned), poses[a].t, poses[c].t});
      a = c;
    } else {
      pieces.push_back(
          {detail::Sweep(sh.hull, poses[a].pose, poses[b].pose), poses[a].t, poses[b].t});
      a = b;
    }
  }
  return pieces;
}

std::vector<geos::XY> ToGeos(const Ring& r) {
  std::vector<geos::XY> out;
  out.reserve(r.size());
  for (const XY& p : r) out.push_back({p.x, p.y});
  return out;
}

Ring FromGeos(const std::vector<geos::XY>& r) {
  Ring out;
  out.reserve(r.size());
  for (const geos::XY& p : r) out.push_back({p.x, p.y});
  return out;
}

// The union of two areas. The pieces are simple polygons by construction and are not
// checked one by one (the check costs as much as the union); should the library refuse a
// pair, both are mended and the union tried again.
Geom Union(const Geos& g, const GEOSGeometry& a, const GEOSGeometry& b) {
  if (GEOSGeometry* u = GEOSUnion_r(g.handle(), &a, &b)) return g.Own(u);
  const Geom va = g.Own(GEOSMakeValid_r(g.handle(), &a));
  const Geom vb = g.Own(GEOSMakeValid_r(g.handle(), &b));
  return g.Own(GEOSUnion_r(g.handle(), va.get(), vb.get()));
}

Geom UnionAll(const Geos& g, std::vector<Geom> parts) {
  if (parts.empty()) return g.Own(GEOSGeom_createEmptyPolygon_r(g.handle()));
  // Balanced: neighbours first, so that every level of the tree halves the count and
  // merges areas of about the same size.
  while (parts.size() > 1) {
    std::vector<Geom> next;
    next.reserve(parts.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      next.push_back(Union(g, *parts[i], *parts[i + 1]));
    }
    if (parts.size() % 2 == 1) next.push_back(std::move(parts.back()));
    parts = std::move(next);
  }
  return std::move(parts.front());
}

// The union of consecutive pieces in a balanced tree.
Geom UnionPieces(const Geos& g, const std::vector<Piece>& pieces) {
  std::vector<Geom> leaves;
  leaves.reserve(pieces.size());
  for (const Piece& p : pieces) leaves.push_back(g.Polygon(ToGeos(p.ring)));
  return UnionAll(g, std::move(leaves));
}

struct SweepResult {
  Geom area;
  std::vector<Piece> pieces;  // kept for the station look-up of conflicts
};

// The union of the sweeps of all shapes over all stations, the work spread over threads:
// every shape's stations in chunks, each chunk swept and united by one thread with its own
// context, the chunks then united here.
SweepResult SweepAll(const model::Model& m, const std::vector<Shape>& shapes, std::int32_t s0,
                     std::int32_t s1, const Options& o, const Geos& g, bool keep_pieces,
                     std::int64_t& piece_count) {
  unsigned threads = o.threads > 0
                         ? static_cast<unsigned>(o.threads)
                         : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  const std::int32_t stations = s1 - s0;
  const std::int32_t chunk = std::max<std::int32_t>(
      256, stations / static_cast<std::int32_t>(std::max<unsigned>(1, threads)) + 1);
  struct Item {
    std::size_t shape;
    std::int32_t from, to;
    Geom area;
    std::vector<Piece> pieces;
  };
  std::vector<Item> items;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    for (std::int32_t s = s0; s < s1 || (s == s0 && s0 == s1); s += chunk) {
      items.push_back({i, s, std::min(s1, s + chunk), nullptr, {}});
      if (s0 == s1) break;
    }
  }
  threads =
      std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, items.size())));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    try {
      Geos local;
      for (std::size_t k; (k = next.fetch_add(1)) < items.size();) {
        Item& it = items[k];
        it.pieces = SweepPieces(m, shapes[it.shape], it.from, it.to, o.tolerance);
        for (Piece& p : it.pieces) p.shape = it.shape;
        it.area = UnionPieces(local, it.pieces);
        // The geometry outlives this thread's context; the deleter must use one that lives.
        it.area = Geom(it.area.release(), geos::GeomDeleter{g.handle()});
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_lock);
      if (!failure) failure = std::current_exception();
      next = items.size();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  SweepResult result;
  std::vector<Geom> areas;
  for (Item& it : items) {
    piece_count += static_cast<std::int64_t>(it.pieces.size());
    areas.push_back(std::move(it.area));
    if (keep_pieces) {
      for (Piece& p : it.pieces) result.pieces.push_back(std::move(p));
    }
  }
  result.area = UnionAll(g, std::move(areas));
  return result;
}

std::vector<Area> Areas(const Geos& g, const GEOSGeometry& geometry, double min_area) {
  std::vector<Area> out;
  for (const GEOSGeometry* part : g.Parts(geometry)) {
    if (GEOSGeomTypeId_r(g.handle(), part) != GEOS_POLYGON) continue;
    double area = 0.0;
    GEOSArea_r(g.handle(), part, &area);
    if (area < min_area) continue;
    Area a;
    a.outer = FromGeos(g.Points(*GEOSGetExteriorRing_r(g.handle(), part), true));
    const int holes = GEOSGetNumInteriorRings_r(g.handle(), part);
    for (int i = 0; i < holes; ++i) {
      const GEOSGeometry* ring = GEOSGetInteriorRingN_r(g.handle(), part, i);
      Geom hole = g.Polygon(g.Points(*ring, true));
      double hole_area = 0.0;
      GEOSArea_r(g.handle(), hole.get(), &hole_area);
      if (hole_area >= min_area) a.holes.push_back(FromGeos(g.Points(*ring, true)));
    }
    out.push_back(std::move(a));
  }
  return out;
}

// Drops slivers and pinholes that the unions leave where pieces meet at rounding distance.
Geom Clean(const Geos& g, Geom area, double min_area) {
  std::vector<Geom> polys;
  for (const Area& a : Areas(g, *area, min_area)) {
    std::vector<std::vector<geos::XY>> holes;
    for (const Ring& h : a.holes) holes.push_back(ToGeos(h));
    polys.push_back(g.Polygon(ToGeos(a.outer), holes));
  }
  return g.Collection(GEOS_MULTIPOLYGON, std::move(polys));
}

struct Box {
  double x0, y0, x1, y1;
};

Box BoxOf(const Ring& r) {
  Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const XY& p : r) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

Geom BoxGeom(const Geos& g, const Box& b) {
  const std::vector<geos::XY> r = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
  return g.Polygon(r);
}

// The stations whose outlines touch an area: the pieces found through a spatial index,
// then the stations each of them spans placed one by one.
class StationIndex {
 public:
  StationIndex(const Geos& g, const model::Model& m, const std::vector<Shape>& shapes,
               const std::vector<Piece>& pieces)
      : g_(g),
        m_(m),
        shapes_(shapes),
        pieces_(pieces),
        tree_(GEOSSTRtree_create_r(g.handle(), 10)) {
    if (!tree_) g.Fail("index");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      boxes_.push_back(BoxGeom(g, BoxOf(pieces[i].ring)));
      GEOSSTRtree_insert_r(g.handle(), tree_, boxes_.back().get(),
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    }
  }
  ~StationIndex() { GEOSSTRtree_destroy_r(g_.handle(), tree_); }
  StationIndex(const StationIndex&) = delete;
  StationIndex& operator=(const StationIndex&) = delete;

  // The first and the last station at which an outline touches the area; where the area
  // lies between stations only, the stations on either side.
  bool Range(const GEOSGeometry& area, std::int32_t* from, std::int32_t* to) const {
    std::vector<std::size_t> hits;
    GEOSSTRtree_query_r(
        g_.handle(), tree_, &area,
        [](void* item, void* user) {
          static_cast<std::vector<std::size_t>*>(user)->push_back(
              static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(item)));
        },
        &hits);
    const geos::Prepared prepared = g_.Prepare(area);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    std::int32_t first = std::numeric_limits<std::int32_t>::max();
    std::int32_t last = std::numeric_limits<std::int32_t>::min();
    for (std::size_t i : hits) {
      const Piece& piece = pieces_[i];
      const Geom p = g_.Polygon(ToGeos(piece.ring));
      if (GEOSPreparedIntersects_r(g_.handle(), prepared.get(), p.get()) != 1) continue;
      lo = std::min(lo, piece.from);
      hi = std::max(hi, piece.to);
      const Shape& sh = shapes_[piece.shape];
      const auto s_lo = static_cast<std::int32_t>(std::floor(piece.from + 1e-9));
      const auto s_hi = static_cast<std::int32_t>(std::ceil(piece.to - 1e-9));
      for (std::int32_t s = s_lo; s <= s_hi; ++s) {
        if (s >= first && s <= last) continue;
        const Pose pose = Place(m_, sh, s, 0.0);
        Ring placed;
        for (const XY& v : sh.hull) placed.push_back(pose(v));
        const Geom outline = g_.Polygon(ToGeos(placed));
        if (GEOSPreparedIntersects_r(g_.handle(), prepared.get(), outline.get()) != 1) continue;
        first = std::min(first, s);
        last = std::max(last, s);
      }
    }
    if (!(lo <= hi)) return false;
    if (first <= last) {
      *from = first;
      *to = last;
    } else {
      *from = static_cast<std::int32_t>(std::floor(lo + 1e-9));
      *to = static_cast<std::int32_t>(std::ceil(hi - 1e-9));
    }
    return true;
  }

 private:
  const Geos& g_;
  const model::Model& m_;
  const std::vector<Shape>& shapes_;
  const std::vector<Piece>& pieces_;
  GEOSSTRtree* tree_;
  std::vector<Geom> boxes_;
};

double Length(const Geos& g, const GEOSGeometry& geometry) {
  double l = 0.0;
  GEOSLength_r(g.handle(), &geometry, &l);
  return l;
}

// The parts of an area beyond the kerbs: the faces into which the kerbs cut the area that
// the track does not run through, each with the kerb layer it lies against.
struct Overlap {
  Geom face;
  std::string layer;
  double depth = 0.0;
  double length = 0.0;
};

// How far an area reaches beyond the kerbs: the farthest point of its edge from them (the
// edge walked at steps of the tolerance).
double Depth(const Geos& g, const GEOSGeometry& face, const geos::Prepared& kerbs, double step) {
  double depth = 0.0;
  const Geom edge = g.Own(GEOSBoundary_r(g.handle(), &face));
  const Geom ring = g.Own(GEOSDensify_r(g.handle(), edge.get(), step));
  for (const GEOSGeometry* line : g.Parts(*ring)) {
    for (const geos::XY& p : g.Points(*line, false)) {
      const Geom pt = g.Point(p);
      double d = 0.0;
      GEOSPreparedDistance_r(g.handle(), kerbs.get(), pt.get(), &d);
      depth = std::max(depth, d);
    }
  }
  return depth;
}

// A point of a line half way along it, and the direction of the line there.
void Middle(const std::vector<geos::XY>& p, geos::XY* at, geos::XY* dir) {
  double total = 0.0;
  for (std::size_t i = 1; i < p.size(); ++i)
    total += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  double walked = 0.0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const double l = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    if (walked + l >= total / 2.0 && l > 0.0) {
      const double f = (total / 2.0 - walked) / l;
      *at = {p[i - 1].x + f * (p[i].x - p[i - 1].x), p[i - 1].y + f * (p[i].y - p[i - 1].y)};
      *dir = {(p[i].x - p[i - 1].x) / l, (p[i].y - p[i - 1].y) / l};
      return;
    }
    walked += l;
  }
  *at = p.front();
  *dir = {1.0, 0.0};
}

// The parts of an area beyond the kerbs. Where kerbs cut the area through, the faces they
// cut off that the track does not run through; where a kerb ends inside the area, the part
// of the area on the far side of it from the track, as far as reach.
std::vector<Overlap> Overlaps(const Geos& g, const GEOSGeometry& area,
                              const std::vector<detail::Kerb>& kerbs,
                              const std::vector<Geom>& kerb_lines, const GEOSGeometry& track,
                              double reach, double tolerance) {
  std::vector<Overlap> out;
  const geos::Prepared inside = g.Prepare(area);
  std::vector<std::size_t> hit;
  for (std::size_t i = 0; i < kerb_lines.size(); ++i) {
    if (GEOSPreparedIntersects_r(g.handle(), inside.get(), kerb_lines[i].get()) == 1)
      hit.push_back(i);
  }
  if (hit.empty()) return out;
  std::vector<Geom> near;
  for (std::size_t i : hit) near.push_back(g.Clone(*kerb_lines[i]));
  const Geom kerb_set = g.Collection(GEOS_GEOMETRYCOLLECTION, std::move(near));
  const geos::Prepared kerb_prepared = g.Prepare(*kerb_set);
  // The layer of the kerb that runs longest along an area.
  auto layer_along = [&](const GEOSGeometry& a, double* length) {
    const Geom grown = g.Own(GEOSBuffer_r(g.handle(), &a, tolerance / 10.0, 2));
    double best = 0.0;
    std::string layer;
    *length = 0.0;
    for (std::size_t i : hit) {
      const Geom along = g.Own(GEOSIntersection_r(g.handle(), kerb_lines[i].get(), grown.get()));
      const double l = Length(g, *along);
      if (l <= tolerance / 2.0) continue;
      *length += l;
      if (l > best) {
        best = l;
        layer = kerbs[i].layer;
      }
    }
    return layer;
  };

  std::vector<Geom> lines;
  lines.push_back(g.Own(GEOSBoundary_r(g.handle(), &area)));
  for (std::size_t i : hit) lines.push_back(g.Clone(*kerb_lines[i]));
  const Geom all = g.Collection(GEOS_GEOMETRYCOLLECTION, std::move(lines));
  const Geom noded = g.Own(GEOSUnaryUnion_r(g.handle(), all.get()));
  const GEOSGeometry* input[] = {noded.get()};
  const Geom faces = g.Own(GEOSPolygonize_r(g.handle(), input, 1));
  const geos::Prepared on_track = g.Prepare(track);
  std::vector<Geom> taken;  // the faces found, to tell which kerb pieces they account for
  for (const GEOSGeometry* face : g.Parts(*faces)) {
    double face_area = 0.0;
    GEOSArea_r(g.handle(), face, &face_area);
    if (face_area < tolerance * tolerance) continue;
    const Geom probe = g.Own(GEOSPointOnSurface_r(g.handle(), face));
    if (GEOSPreparedContains_r(g.handle(), inside.get(), probe.get()) != 1) continue;
    if (GEOSPreparedIntersects_r(g.handle(), on_track.get(), face) == 1) continue;
    Overlap o;
    o.layer = layer_along(*face, &o.length);
    if (o.layer.empty()) continue;
    o.face = g.Clone(*face);
    o.depth = Depth(g, *face, kerb_prepared, tolerance);
    taken.push_back(g.Own(GEOSBuffer_r(g.handle(), face, tolerance / 10.0, 2)));
    out.push_back(std::move(o));
  }

  // Kerb pieces inside the area that no face accounts for: ends inside the area, or a kerb
  // the track itself runs over.
  const Geom inner = g.Own(GEOSIntersection_r(g.handle(), kerb_set.get(), &area));
  const Geom merged = g.Own(GEOSLineMerge_r(g.handle(), inner.get()));
  GEOSBufferParams* params = GEOSBufferParams_create_r(g.handle());
  if (!params) g.Fail("buffer parameters");
  GEOSBufferParams_setSingleSided_r(g.handle(), params, 1);
  GEOSBufferParams_setEndCapStyle_r(g.handle(), params, GEOSBUF_CAP_FLAT);
  GEOSBufferParams_setJoinStyle_r(g.handle(), params, GEOSBUF_JOIN_MITRE);
  struct ParamsOwner {
    const Geos& g;
    GEOSBufferParams* p;
    ~ParamsOwner() { GEOSBufferParams_destroy_r(g.handle(), p); }
  } owner{g, params};
  for (const GEOSGeometry* piece : g.Parts(*merged)) {
    if (GEOSGeomTypeId_r(g.handle(), piece) != GEOS_LINESTRING) continue;
    const double length = Length(g, *piece);
    if (length <= tolerance / 2.0) continue;
    double accounted = 0.0;
    for (const Geom& t : taken) {
      const Geom along = g.Own(GEOSIntersection_r(g.handle(), piece, t.get()));
      accounted += Length(g, *along);
    }
    if (accounted >= 0.9 * length) continue;
    // The side away from the track.
    const std::vector<geos::XY> points = g.Points(*piece, false);
    geos::XY mid, dir;
    Middle(points, &mid, &dir);
    const Geom mid_point = g.Point(mid);
    GEOSCoordSequence* nearest = GEOSNearestPoints_r(g.handle(), &track, mid_point.get());
    double tx = mid.x, ty = mid.y;
    if (nearest) {
      GEOSCoordSeq_getXY_r(g.handle(), nearest, 0, &tx, &ty);
      GEOSCoordSeq_destroy_r(g.handle(), nearest);
    }
    const double left = -dir.y * (tx - mid.x) + dir.x * (ty - mid.y);
    const double distance = left > 0.0 ? -reach : reach;  // positive: the left side
    const Geom side = g.Own(GEOSBufferWithParams_r(g.handle(), piece, params, distance));
    const Geom beyond = g.Own(GEOSIntersection_r(g.handle(), &area, side.get()));
    // Only the parts that lie against the piece.
    std::vector<Geom> parts;
    for (const GEOSGeometry* part : g.Parts(*beyond)) {
      if (GEOSGeomTypeId_r(g.handle(), part) != GEOS_POLYGON) continue;
      double a = 0.0;
      GEOSArea_r(g.handle(), part, &a);
      double d = 0.0;
      GEOSDistance_r(g.handle(), part, piece, &d);
      if (a >= tolerance * tolerance && d < tolerance / 10.0) parts.push_back(g.Clone(*part));
    }
    if (parts.empty()) continue;
    Overlap o;
    o.face = UnionAll(g, std::move(parts));
    o.length = length;
    double unused = 0.0;
    o.layer = layer_along(*piece, &unused);
    if (o.layer.empty()) continue;
    o.depth = Depth(g, *o.face, kerb_prepared, tolerance);
    out.push_back(std::move(o));
  }
  return out;
}

Area AreaOf(const Geos& g, const GEOSGeometry& face) {
  std::vector<Area> a = Areas(g, face, 0.0);
  return a.empty() ? Area{} : std::move(a.front());
}

}  // namespace

Envelope Compute(const model::Model& m, host::Document& document, const Options& o) {
  if (!m.SpurPunkte.IsAllocated() || !m.FzgEinheiten.IsAllocated() || !m.FzgPunkte.IsAllocated() ||
      !m.FzgPositionen.IsAllocated() || m.FzgPositionen.LBound(1) != m.FzgEinheiten.LBound() ||
      m.FzgPositionen.UBound(1) != m.FzgEinheiten.UBound() ||
      m.FzgPositionen.LBound(2) != m.SpurPunkte.LBound() ||
      m.FzgPositionen.UBound(2) != m.SpurPunkte.UBound() ||
      m.FzgPunkte.LBound(1) != m.FzgEinheiten.LBound() ||
      m.FzgPunkte.UBound(1) != m.FzgEinheiten.UBound() ||
      m.FzgPunkte.LBound(2) > kFirstDrawnPoint || m.FzgPunkte.UBound(2) < kLastDrawnPoint) {
    throw EnvelopeError(kNoResult);
  }
  if (!(o.tolerance > 0.0) || !std::isfinite(o.tolerance) || !(o.clearance >= 0.0) ||
      !std::isfinite(o.clearance)) {
    throw EnvelopeError("Hüllkurve: Sicherheitsabstand und Toleranz müssen Zahlen ab 0 sein");
  }
  // The drive leaves the row of the last track point unset.
  const std::int32_t s0 = m.SpurPunkte.LBound();
  const std::int32_t s1 = m.SpurPunkte.UBound() > s0 ? m.SpurPunkte.UBound() - 1 : s0;

  Geos g;
  Envelope result;

  const double min_area = o.tolerance * o.tolerance;
  Geom body;
  std::vector<Piece> body_pieces;
  std::vector<Shape> body_shapes;
  double max_outline = 0.0;
  if (o.body) {
    body_shapes = Shapes(m, document, o, g, false);
    if (body_shapes.empty()) throw EnvelopeError(kNoOutline);
    for (const Shape& sh : body_shapes) max_outline = std::max(max_outline, 2.0 * sh.reach_v);
    SweepResult swept = SweepAll(m, body_shapes, s0, s1, o, g, true, result.swept_pieces);
    body = Clean(g, std::move(swept.area), min_area);
    body_pieces = std::move(swept.pieces);
    result.body = Areas(g, *body, min_area);
  }
  if (o.wheels) {
    const std::vector<Shape> shapes = Shapes(m, document, o, g, true);
    if (!shapes.empty()) {
      SweepResult swept = SweepAll(m, shapes, s0, s1, o, g, false, result.swept_pieces);
      result.wheels = Areas(g, *Clean(g, std::move(swept.area), min_area), min_area);
    }
  }
  if (!o.body) return result;

  Geom margin;
  if (o.clearance > 0.0) {
    // Quadrant segments so that the rounded corners stay within the tolerance.
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - o.tolerance / (2.0 * o.clearance)));
    const int quadrant = std::clamp(static_cast<int>(std::ceil(kPi / 2.0 / step)), 4, 64);
    margin = g.Own(GEOSBuffer_r(g.handle(), body.get(), o.clearance, quadrant));
    result.margin = Areas(g, *margin, min_area);
  }

  // Conflicts with the kerbs.
  // The combination's own blocks are no kerbs, on whatever layer they lie ("0" among them).
  std::vector<std::string> vehicle;
  for (const model::FzgEinheit& unit : m.FzgEinheiten) vehicle.push_back(unit.BlockHandle);
  const std::vector<detail::Kerb> kerbs =
      detail::ReadKerbs(document, o.kerb_layers, o.tolerance / 4.0, vehicle);
  result.kerbs = static_cast<std::int32_t>(kerbs.size());
  if (kerbs.empty()) return result;
  std::vector<Geom> kerb_lines;
  for (const detail::Kerb& k : kerbs) kerb_lines.push_back(g.LineString(ToGeos(k.points)));
  std::vector<geos::XY> track;
  for (std::int32_t s = s0; s <= s1; ++s) {
    const model::PunktXY& p = m.SpurPunkte(s);
    if (track.empty() || track.back().x != p.X || track.back().y != p.Y)
      track.push_back({p.X, p.Y});
  }
  if (track.size() == 1) track.push_back({track[0].x + o.tolerance / 10.0, track[0].y});
  const Geom track_line = g.LineString(track);
  const StationIndex stations(g, m, body_shapes, body_pieces);

  // How far beyond a kerb that ends inside the envelope the envelope is looked at: the size
  // of the largest outline and the margin.
  double reach = o.clearance;
  reach += 2.0 * max_outline;
  std::vector<Overlap> on_body =
      Overlaps(g, *body, kerbs, kerb_lines, *track_line, reach, o.tolerance);
  std::vector<Overlap> on_margin;
  if (margin) on_margin = Overlaps(g, *margin, kerbs, kerb_lines, *track_line, reach, o.tolerance);
  for (Overlap& ov : on_body) {
    Conflict c;
    c.layer = ov.layer;
    c.length = ov.length;
    c.depth = ov.depth;
    if (!stations.Range(*ov.face, &c.from_station, &c.to_station)) continue;
    c.area = AreaOf(g, *ov.face);
    const Geom label = g.Own(GEOSPointOnSurface_r(g.handle(), ov.face.get()));
    GEOSGeomGetX_r(g.handle(), label.get(), &c.label.x);
    GEOSGeomGetY_r(g.handle(), label.get(), &c.label.y);
    result.conflicts.push_back(std::move(c));
  }
  // A margin face that holds a body face is that conflict again, seen wider.
  std::vector<Geom> body_faces;
  for (const Overlap& ov : on_body) body_faces.push_back(g.Clone(*ov.face));
  for (Overlap& ov : on_margin) {
    bool covered = false;
    for (const Geom& f : body_faces) {
      if (GEOSIntersects_r(g.handle(), f.get(), ov.face.get()) == 1) covered = true;
    }
    if (covered) continue;
    Conflict c;
    c.layer = ov.layer;
    c.margin_only = true;
    c.length = ov.length;
    c.depth = ov.depth;
    const Geom widened =
        g.Own(GEOSBuffer_r(g.handle(), ov.face.get(), o.clearance + o.tolerance, 4));
    if (!stations.Range(*widened, &c.from_station, &c.to_station)) continue;
    c.area = AreaOf(g, *ov.face);
    const Geom label = g.Own(GEOSPointOnSurface_r(g.handle(), ov.face.get()));
    GEOSGeomGetX_r(g.handle(), label.get(), &c.label.x);
    GEOSGeomGetY_r(g.handle(), label.get(), &c.label.y);
    result.conflicts.push_back(std::move(c));
  }
  std::stable_sort(result.conflicts.begin(), result.conflicts.end(),
                   [](const Conflict& a, const Conflict& b) {
                     return a.from_station < b.from_station ||
                            (a.from_station == b.from_station && a.to_station < b.to_station);
                   });
  return result;
}

}  // namespace envelope
