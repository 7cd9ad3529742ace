#pragma once

// What the envelope is built from: outlines read from block definitions, kerbs read from
// model space (and from the blocks its inserts show), and the convex sweep of an outline
// between two poses.

#include <span>
#include <string>
#include <vector>

#include "envelope/envelope.h"
#include "envelope/geos.h"
#include "host/block.h"
#include "host/document.h"

namespace envelope::detail {

using geos::Geos;

// x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  XY operator()(XY p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + b * o.c, a * o.b + b * o.d,     c * o.a + d * o.c,
            c * o.b + d * o.d, a * o.e + b * o.f + e, c * o.e + d * o.f + f};
  }
};

// The transform an insert applies to the entities of its block.
Affine InsertTransform(const host::BlockReference& insert, const host::Point& base);

// The outlines of a block in its own frame (relative to its base point), each as a convex
// ring, counter-clockwise: the convex hulls of its outer closed polylines, or the convex
// hull of all its geometry where it has none. Empty when the block has no geometry.
// A block that is not defined gives nothing.
std::vector<Ring> BlockOutlines(host::Document& document, const std::string& name, const Geos& g,
                                double tolerance);

struct Kerb {
  std::string layer;  // as the options name it
  Ring points;        // world points of the curve
};

// Lines, arcs, circles, polylines and splines on the kerb layers, in model space and in
// the blocks of its inserts (an entity on layer "0" in a block takes the insert's layer).
// The block references with the handles in vehicle (the combination driven, which draws
// no kerb whatever its layer) are left out.
std::vector<Kerb> ReadKerbs(host::Document& document, const std::vector<std::string>& layers,
                            double tolerance, const std::vector<std::string>& vehicle = {});

// Convex hull, counter-clockwise, collinear points dropped.
Ring ConvexHull(std::vector<XY> points);

// A rigid placement: p_world = (x, y) + R(r) p.
struct Pose {
  double x = 0.0;
  double y = 0.0;
  double r = 0.0;
  XY operator()(XY p) const;
};

// The area a convex ring covers moving from pose a to pose b: the convex hull of both
// placements, except on the side facing the centre of the motion, where the envelope is
// traced by the point of the ring nearest to that centre (the foot of the perpendicular
// on a side, not a corner): there the hull's bridge from corner to corner is replaced by
// the path through both placements of that point.
Ring Sweep(const Ring& convex, const Pose& a, const Pose& b);

// The same over several poses that turn one way about centres outside the ring, with the
// same point of the ring (the same side, or the same corner) nearest to every centre: the
// hull of all placements, its inner edge the chain of those nearest points. Empty where
// that is not the envelope within the tolerance: the hull bridges placements that stay
// farther than that behind it (the corners' paths are not convex), or the inner chain
// has no place in it.
Ring Sweep(const Ring& convex, std::span<const Pose> poses, double tolerance);

// The centre of the motion from pose a to pose b; false for a motion without turn.
bool MotionCentre(const Pose& a, const Pose& b, XY* centre);

// The point of a placed ring nearest to a point: on edge (from vertex edge to the next) at
// the fraction t (0: the vertex itself); inside when the point lies inside the ring.
struct Feature {
  std::size_t edge = 0;
  double t = 0.0;
  bool inside = false;
};
Feature Nearest(const Ring& placed, XY centre);

}  // namespace envelope::detail
