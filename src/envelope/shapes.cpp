#include "envelope/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basic/angles.h"
#include "basic/text.h"
#include "host/collection.h"
#include "host/entity.h"
#include "host/error.h"

namespace envelope::detail {

namespace {

using basic::kPi;
// Nested inserts deeper than this are not followed (a block cannot insert itself, but a
// malformed drawing may chain blocks without end).
constexpr int kMaxDepth = 16;

double Cross(XY o, XY a, XY b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Segments of an arc of that radius and sweep so that its chords stay within tolerance.
int ArcSegments(double radius, double sweep, double tolerance) {
  if (!(radius > tolerance)) return 4;
  const double step = 2.0 * std::acos(1.0 - tolerance / radius);
  return std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 1, 4096);
}

void AddArc(Ring& out, XY centre, double radius, double start, double sweep, double tolerance,
            bool first_point) {
  const int n = ArcSegments(radius, sweep, tolerance);
  for (int i = first_point ? 0 : 1; i <= n; ++i) {
    const double a = start + sweep * i / n;
    out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
}

// The points of a lightweight polyline with its bulges walked as arcs.
Ring PolylinePoints(const host::LightweightPolyline& p, double tolerance, bool* closed) {
  const std::vector<double> xy = p.Coordinates();
  const std::size_t n = xy.size() / 2;
  *closed = p.Closed();
  Ring out;
  if (n == 0) return out;
  const std::size_t segments = *closed ? n : n - 1;
  out.push_back({xy[0], xy[1]});
  for (std::size_t i = 0; i < segments; ++i) {
    const XY a{xy[2 * i], xy[2 * i + 1]};
    const XY b{xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1]};
    const double bulge = p.GetBulge(static_cast<std::int32_t>(i));
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (std::fabs(bulge) > 1e-9 && chord > 0.0 && std::isfinite(bulge)) {
      const double sweep = 4.0 * std::atan(bulge);
      const double radius = chord / (2.0 * std::sin(std::fabs(sweep) / 2.0));
      // The centre lies left of the chord for a positive bulge of less than a half turn.
      const double h = radius * std::cos(sweep / 2.0) * (sweep > 0 ? 1.0 : -1.0);
      const XY mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
      const XY left{-(b.y - a.y) / chord, (b.x - a.x) / chord};
      const XY centre{mid.x + left.x * h, mid.y + left.y * h};
      const double start = std::atan2(a.y - centre.y, a.x - centre.x);
      AddArc(out, centre, radius, start, sweep, tolerance, false);
    } else {
      out.push_back(b);
    }
  }
  if (*closed && out.size() > 1) out.pop_back();  // back at the first vertex
  return out;
}

// A B-spline of the control points with clamped, evenly spaced knots (the form drawing
// programs give splines drawn through control points), walked finely; a spline without
// enough control points runs through its fit points.
Ring SplinePoints(const host::Spline& s) {
  const std::vector<host::Point> control = s.ControlPoints();
  const int degree = std::max(1, s.Degree());
  Ring out;
  if (static_cast<int>(control.size()) < degree + 1) {
    for (const host::Point& p : s.FitPoints()) out.push_back({p.x, p.y});
    return out;
  }
  const int n = static_cast<int>(control.size());
  std::vector<double> knots;
  for (int i = 0; i <= degree; ++i) knots.push_back(0.0);
  for (int i = 1; i < n - degree; ++i) knots.push_back(static_cast<double>(i));
  for (int i = 0; i <= degree; ++i) knots.push_back(static_cast<double>(n - degree));
  const double end = n - degree;
  const int samples = std::min(20000, 16 * n);
  for (int k = 0; k <= samples; ++k) {
    const double t = std::min(end * k / samples, end - 1e-12);
    int span = degree;
    while (span < n - 1 && knots[static_cast<std::size_t>(span + 1)] <= t) ++span;
    std::vector<XY> d;
    for (int j = 0; j <= degree; ++j) {
      const host::Point& p = control[static_cast<std::size_t>(span - degree + j)];
      d.push_back({p.x, p.y});
    }
    for (int r = 1; r <= degree; ++r) {
      for (int j = degree; j >= r; --j) {
        const int i = span - degree + j;
        const double lo = knots[static_cast<std::size_t>(i)];
        const double hi = knots[static_cast<std::size_t>(i + degree - r + 1)];
        const double alpha = hi > lo ? (t - lo) / (hi - lo) : 0.0;
        d[static_cast<std::size_t>(j)] = {(1 - alpha) * d[static_cast<std::size_t>(j - 1)].x +
                                              alpha * d[static_cast<std::size_t>(j)].x,
                                          (1 - alpha) * d[static_cast<std::size_t>(j - 1)].y +
                                              alpha * d[static_cast<std::size_t>(j)].y};
      }
    }
    out.push_back(d[static_cast<std::size_t>(degree)]);
  }
  return out;
}

// A curve of an entity, in the entity's own coordinates; closed tells whether it runs back
// to its first point. False for entities that are no curve.
bool CurveOf(const host::EntityPtr& e, double tolerance, Ring* points, bool* closed) {
  *closed = false;
  points->clear();
  if (auto line = std::dynamic_pointer_cast<host::Line>(e)) {
    const host::Point a = line->StartPoint(), b = line->EndPoint();
    *points = {{a.x, a.y}, {b.x, b.y}};
    return true;
  }
  if (auto arc = std::dynamic_pointer_cast<host::Arc>(e)) {
    const host::Point c = arc->Center();
    double sweep = arc->EndAngle() - arc->StartAngle();
    while (sweep <= 0.0) sweep += 2.0 * kPi;
    AddArc(*points, {c.x, c.y}, arc->Radius(), arc->StartAngle(), sweep, tolerance, true);
    return true;
  }
  if (auto circle = std::dynamic_pointer_cast<host::Circle>(e)) {
    const host::Point c = circle->Center();
    AddArc(*points, {c.x, c.y}, circle->Radius(), 0.0, 2.0 * kPi, tolerance, true);
    points->pop_back();
    *closed = true;
    return true;
  }
  if (auto lw = std::dynamic_pointer_cast<host::LightweightPolyline>(e)) {
    *points = PolylinePoints(*lw, tolerance, closed);
    return true;
  }
  if (auto pl = std::dynamic_pointer_cast<host::Polyline>(e)) {
    const std::vector<double> xyz = pl->Coordinates();
    for (std::size_t i = 0; i + 3 <= xyz.size(); i += 3) points->push_back({xyz[i], xyz[i + 1]});
    *closed = pl->Closed();
    return true;
  }
  if (auto spline = std::dynamic_pointer_cast<host::Spline>(e)) {
    *points = SplinePoints(*spline);
    *closed = spline->Closed();
    return true;
  }
  return false;
}

bool SamePoint(XY a, XY b) {
  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

bool IsMarker(const host::BlockReference& r) {
  return basic::UCase(r.Name()) == "VT_FZ_PM";
}

// Every point of the geometry of a block (its curves, and those of the blocks it inserts
// other than point markers), through the transform.
void CollectPoints(host::Document& document, const host::BlockPtr& block, const Affine& t,
                   double tolerance, int depth, std::vector<XY>& out) {
  if (depth > kMaxDepth) return;
  for (const host::EntityPtr& e : host::Items(block)) {
    Ring points;
    bool closed = false;
    if (auto insert = std::dynamic_pointer_cast<host::BlockReference>(e)) {
      if (IsMarker(*insert)) continue;
      host::BlockPtr inner;
      try {
        inner = document.Blocks()->Item(insert->Name());
      } catch (const host::Error&) {
        continue;
      }
      CollectPoints(document, inner, t * InsertTransform(*insert, inner->Origin()), tolerance,
                    depth + 1, out);
    } else if (CurveOf(e, tolerance, &points, &closed)) {
      for (const XY& p : points) out.push_back(t(p));
    }
  }
}

}  // namespace

Affine InsertTransform(const host::BlockReference& insert, const host::Point& base) {
  const host::Point at = insert.InsertionPoint();
  const double r = insert.Rotation();
  const double sx = insert.XScaleFactor(), sy = insert.YScaleFactor();
  const double c = std::cos(r), s = std::sin(r);
  Affine t{c * sx, -s * sy, s * sx, c * sy, 0.0, 0.0};
  t.e = at.x - (t.a * base.x + t.b * base.y);
  t.f = at.y - (t.c * base.x + t.d * base.y);
  return t;
}

Ring ConvexHull(std::vector<XY> p) {
  std::sort(p.begin(), p.end(), [](XY a, XY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end(), [](XY a, XY b) { return a.x == b.x && a.y == b.y; }),
          p.end());
  if (p.size() < 3) return p;
  Ring h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  h.resize(k - 1);
  return h;
}

std::vector<Ring> BlockOutlines(host::Document& document, const std::string& name, const Geos& g,
                                double tolerance) {
  host::BlockPtr block;
  try {
    block = document.Blocks()->Item(name);
  } catch (const host::Error&) {
    return {};
  }
  const host::Point base = block->Origin();
  const Affine to_base{1, 0, 0, 1, -base.x, -base.y};
  // The closed polylines among the block's own entities.
  std::vector<Ring> closed_rings;
  for (const host::EntityPtr& e : host::Items(block)) {
    if (!std::dynamic_pointer_cast<host::LightweightPolyline>(e) &&
        !std::dynamic_pointer_cast<host::Polyline>(e)) {
      continue;
    }
    Ring points;
    bool closed = false;
    if (!CurveOf(e, tolerance, &points, &closed)) continue;
    if (!closed && points.size() > 3 && SamePoint(points.front(), points.back())) {
      points.pop_back();
      closed = true;
    }
    if (!closed || points.size() < 3) continue;
    for (XY& p : points) p = to_base(p);
    closed_rings.push_back(std::move(points));
  }
  std::vector<Ring> outlines;
  if (!closed_rings.empty()) {
    // The outer ones: inside no other (their hulls compared, which is what is swept).
    std::vector<Ring> hulls;
    for (const Ring& r : closed_rings) hulls.push_back(ConvexHull(r));
    std::vector<geos::Geom> polygons;
    for (const Ring& h : hulls) {
      std::vector<geos::XY> ring;
      for (const XY& p : h) ring.push_back({p.x, p.y});
      polygons.push_back(g.Polygon(ring));
    }
    for (std::size_t i = 0; i < hulls.size(); ++i) {
      if (hulls[i].size() < 3) continue;
      bool inside = false;
      for (std::size_t j = 0; j < hulls.size() && !inside; ++j) {
        if (j == i || hulls[j].size() < 3) continue;
        if (GEOSCovers_r(g.handle(), polygons[j].get(), polygons[i].get()) == 1) {
          // Two equal outlines: the first one is kept.
          inside = !(GEOSCovers_r(g.handle(), polygons[i].get(), polygons[j].get()) == 1 && i < j);
        }
      }
      if (!inside) outlines.push_back(hulls[i]);
    }
    return outlines;
  }
  std::vector<XY> points;
  CollectPoints(document, block, to_base, tolerance, 0, points);
  Ring hull = ConvexHull(std::move(points));
  if (hull.size() >= 3) outlines.push_back(std::move(hull));
  return outlines;
}

namespace {

void CollectKerbs(host::Document& document, const host::BlockPtr& block, const Affine& t,
                  const std::string& insert_layer, const std::vector<std::string>& wanted,
                  const std::vector<std::string>& names, double tolerance, int depth,
                  const std::vector<std::string>& vehicle, std::vector<Kerb>& out) {
  if (depth > kMaxDepth) return;
  for (const host::EntityPtr& e : host::Items(block)) {
    std::string layer = basic::UCase(e->Layer());
    if (layer == "0" && !insert_layer.empty()) layer = insert_layer;
    if (auto insert = std::dynamic_pointer_cast<host::BlockReference>(e)) {
      if (depth == 0 && !vehicle.empty() &&
          std::find(vehicle.begin(), vehicle.end(), basic::UCase(insert->Handle())) !=
              vehicle.end()) {
        continue;
      }
      host::BlockPtr inner;
      try {
        inner = document.Blocks()->Item(insert->Name());
      } catch (const host::Error&) {
        continue;
      }
      CollectKerbs(document, inner, t * InsertTransform(*insert, inner->Origin()), layer, wanted,
                   names, tolerance, depth + 1, vehicle, out);
      continue;
    }
    const auto it = std::find(wanted.begin(), wanted.end(), layer);
    if (it == wanted.end()) continue;
    Ring points;
    bool closed = false;
    if (!CurveOf(e, tolerance, &points, &closed) || points.empty()) continue;
    Kerb k;
    k.layer = names[static_cast<std::size_t>(it - wanted.begin())];
    for (const XY& p : points) {
      const XY w = t(p);
      if (std::isfinite(w.x) && std::isfinite(w.y)) k.points.push_back(w);
    }
    if (closed && k.points.size() > 2) k.points.push_back(k.points.front());
    if (k.points.size() >= 2) out.push_back(std::move(k));
  }
}

}  // namespace

std::vector<Kerb> ReadKerbs(host::Document& document, const std::vector<std::string>& layers,
                            double tolerance, const std::vector<std::string>& vehicle) {
  std::vector<std::string> wanted, names;
  for (const std::string& l : layers) {
    const std::string name = basic::Trim(l);
    if (name.empty()) continue;
    wanted.push_back(basic::UCase(name));
    names.push_back(name);
  }
  std::vector<Kerb> out;
  if (wanted.empty()) return out;
  std::vector<std::string> handles;
  for (const std::string& h : vehicle) {
    if (!h.empty()) handles.push_back(basic::UCase(h));
  }
  CollectKerbs(document, document.ModelSpace(), Affine{}, "", wanted, names, tolerance, 0, handles,
               out);
  return out;
}

XY Pose::operator()(XY p) const {
  const double c = std::cos(r), s = std::sin(r);
  return {x + c * p.x - s * p.y, y + s * p.x + c * p.y};
}

bool MotionCentre(const Pose& a, const Pose& b, XY* centre) {
  const double dr = std::remainder(b.r - a.r, 2.0 * kPi);
  if (std::fabs(dr) < 1e-9) return false;
  // b's position = C + R(dr) (a's position - C): (I - R) C = b - R a.
  const double c = std::cos(dr), s = std::sin(dr);
  const double bx = b.x - (c * a.x - s * a.y), by = b.y - (s * a.x + c * a.y);
  const double det = (1 - c) * (1 - c) + s * s;
  if (det < 1e-30) return false;
  *centre = {((1 - c) * bx - s * by) / det, (s * bx + (1 - c) * by) / det};
  return true;
}

Feature Nearest(const Ring& placed, XY centre) {
  Feature f;
  const std::size_t n = placed.size();
  f.inside = n >= 3;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const XY p = placed[i], q = placed[(i + 1) % n];
    if (Cross(p, q, centre) < 0) f.inside = false;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((centre.x - p.x) * dx + (centre.y - p.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double d = std::hypot(p.x + t * dx - centre.x, p.y + t * dy - centre.y);
    if (d < best) {
      best = d;
      f.edge = i;
      f.t = t;
    }
  }
  // A foot at the end of an edge is the vertex that begins the next one.
  if (f.t >= 1.0 - 1e-9) {
    f.edge = (f.edge + 1) % n;
    f.t = 0.0;
  }
  if (f.t <= 1e-9) f.t = 0.0;
  return f;
}

namespace {

XY OnEdge(const Ring& placed, std::size_t edge, double t) {
  const XY p = placed[edge], q = placed[(edge + 1) % placed.size()];
  return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
}

}  // namespace

Ring Sweep(const Ring& convex, std::span<const Pose> poses, double tolerance) {
  const std::size_t n = convex.size();
  const std::size_t m = poses.size();
  std::vector<Ring> placed(m, Ring(n));
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = 0; i < n; ++i) placed[j][i] = poses[j](convex[i]);
  }
  if (m == 1 || n < 3) return placed.front();
  // The hull of all placements, every vertex labelled with its placement and index.
  struct Labelled {
    XY p;
    std::size_t pose;
    std::size_t index;
  };
  std::vector<Labelled> all;
  all.reserve(m * n);
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = 0; i < n; ++i) all.push_back({placed[j][i], j, i});
  }
  std::sort(all.begin(), all.end(), [](const Labelled& u, const Labelled& v) {
    return u.p.x < v.p.x || (u.p.x == v.p.x && u.p.y < v.p.y);
  });
  std::vector<Labelled> h(2 * all.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2].p, h[k - 1].p, all[i].p) <= 0) --k;
    h[k++] = all[i];
  }
  for (std::size_t i = all.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(h[k - 2].p, h[k - 1].p, all[i].p) <= 0) --k;
    h[k++] = all[i];
  }
  h.resize(k > 0 ? k - 1 : 0);

  Ring out;
  out.reserve(h.size() + 2 * m);
  if (m == 2) {
    // One step: every bridge from corner to corner across a side whose nearest point to
    // the centre lies inside the side goes through that point instead (with the centre
    // outside the outline this is the inner side; inside it, every side so placed).
    XY centre;
    const bool turning = MotionCentre(poses[0], poses[1], &centre);
    for (std::size_t i = 0; i < h.size(); ++i) {
      const Labelled& u = h[i];
      const Labelled& v = h[(i + 1) % h.size()];
      out.push_back(u.p);
      if (!turning || u.pose == v.pose || v.index != (u.index + 1) % n) continue;
      const XY p = placed[u.pose][u.index], q = placed[u.pose][v.index];
      const double dx = q.x - p.x, dy = q.y - p.y;
      const double len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? ((centre.x - p.x) * dx + (centre.y - p.y) * dy) / len2 : 0.0;
      if (t <= 1e-9 || t >= 1.0 - 1e-9) continue;
      out.push_back(OnEdge(placed[u.pose], u.index, t));
      out.push_back(OnEdge(placed[v.pose], u.index, t));
    }
    return out;
  }
  // A turn in several steps about centres outside the outline, the same point of it
  // nearest to them all (SweepPieces makes runs only so): the inner edge is the chain of
  // those nearest points, one per step.
  XY centre;
  Ring chain;
  Feature feature;
  for (std::size_t j = 0; j + 1 < m; ++j) {
    if (!MotionCentre(poses[j], poses[j + 1], &centre)) continue;
    feature = Nearest(placed[j], centre);
    if (chain.empty()) chain.push_back(OnEdge(placed[j], feature.edge, feature.t));
    chain.push_back(OnEdge(placed[j + 1], feature.edge, feature.t));
  }
  const std::size_t next = (feature.edge + 1) % n;
  // How far a bridge of the hull between placements that are not neighbours lies from
  // what the steps cover (each step the hull of its two placements), at points along it:
  // where the corners' paths are not convex (the centres of the steps wander), the hull
  // fills in what no step covers.
  struct Step {
    Ring hull;
    double x0, y0, x1, y1;  // its bounds
  };
  std::vector<Step> steps;
  auto outside = [&](XY q) {
    if (steps.empty()) {
      steps.reserve(m - 1);
      for (std::size_t j = 0; j + 1 < m; ++j) {
        std::vector<XY> both(placed[j].begin(), placed[j].end());
        both.insert(both.end(), placed[j + 1].begin(), placed[j + 1].end());
        Step st{ConvexHull(std::move(both)), 0.0, 0.0, 0.0, 0.0};
        st.x0 = st.x1 = st.hull.front().x;
        st.y0 = st.y1 = st.hull.front().y;
        for (const XY& p : st.hull) {
          st.x0 = std::min(st.x0, p.x);
          st.x1 = std::max(st.x1, p.x);
          st.y0 = std::min(st.y0, p.y);
          st.y1 = std::max(st.y1, p.y);
        }
        steps.push_back(std::move(st));
      }
    }
    double nearest2 = std::numeric_limits<double>::infinity();  // squared
    for (const Step& st : steps) {
      // A step whose bounds lie farther than the nearest one found cannot be nearer.
      const double bx = std::max({st.x0 - q.x, 0.0, q.x - st.x1});
      const double by = std::max({st.y0 - q.y, 0.0, q.y - st.y1});
      if (bx * bx + by * by >= nearest2) continue;
      const Ring& r = st.hull;
      bool in = true;
      double d2 = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < r.size(); ++i) {
        const XY a = r[i], b = r[(i + 1) % r.size()];
        if (Cross(a, b, q) < 0) in = false;
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t =
            len2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = a.x + t * dx - q.x, ey = a.y + t * dy - q.y;
        d2 = std::min(d2, ex * ex + ey * ey);
      }
      if (in) return 0.0;
      nearest2 = std::min(nearest2, d2);
    }
    return std::sqrt(nearest2);
  };
  auto gap = [&](const Labelled& u, const Labelled& v) {
    const std::size_t lo = std::min(u.pose, v.pose), hi = std::max(u.pose, v.pose);
    const double len = std::hypot(v.p.x - u.p.x, v.p.y - u.p.y);
    // No point of a bridge lies farther than half its length from both its ends.
    if (hi - lo < 2 || len <= 2.0 * tolerance) return 0.0;
    const int samples = std::clamp(static_cast<int>(len / 0.5), 1, 16);
    double worst = 0.0;
    for (int i = 1; i <= samples; ++i) {
      const double f = static_cast<double>(i) / (samples + 1);
      worst = std::max(worst, outside({u.p.x + f * (v.p.x - u.p.x), u.p.y + f * (v.p.y - u.p.y)}));
    }
    return worst;
  };
  bool inserted = false;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Labelled& u = h[i];
    const Labelled& v = h[(i + 1) % h.size()];
    out.push_back(u.p);
    const bool ends = (u.pose == 0 && v.pose == m - 1) || (u.pose == m - 1 && v.pose == 0);
    if (!ends || chain.empty() || u.index != feature.edge ||
        !(v.index == next || (feature.t == 0.0 && v.index == feature.edge))) {
      if (gap(u, v) > tolerance) return {};
      continue;
    }
    inserted = true;
    if (u.pose == 0) {
      out.insert(out.end(), chain.begin(), chain.end());
    } else {
      out.insert(out.end(), chain.rbegin(), chain.rend());
    }
  }
  if (!inserted) return {};
  return out;
}

Ring Sweep(const Ring& convex, const Pose& a, const Pose& b) {
  const Pose both[] = {a, b};
  return Sweep(convex, both, std::numeric_limits<double>::infinity());
}

}  // namespace envelope::detail
