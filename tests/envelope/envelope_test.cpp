// The envelope engine against results known in closed form: a rigid unit on a straight, a
// body settled on a circle (outer radius from the outer front corner, inner radius from the
// side point level with the axle), the ring the circle leaves, and kerbs inside, just
// outside and well outside the envelope, drawn directly or inside blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cad/dxf/drawing.h"
#include "envelope/envelope.h"
#include "envelope/geos.h"
#include "envelope/shapes.h"
#include "envelope_world.h"
#include "host/block.h"
#include "host/layer.h"
#include "model/simulation.h"

namespace {

using envelope_test::World;
constexpr double kPi = std::numbers::pi;

// A 10 m by 2.5 m unit (block frame: x 0..10 rearward, y -1.25..1.25) driven along +X from
// x = 0 to x = 100 at 0.5 m spacing.
void Straight(World& w) {
  envelope_test::AddBox(*w.document, "BOX", 0, 10, -1.25, 1.25);
  w.Units({"BOX"}, 200);
  for (std::int32_t s = 0; s <= 201; ++s) {
    w.model.SpurPunkte(s) = {0.5 * s, 0.0};
    if (s <= 200) w.model.FzgPositionen(1, s) = {0.5 * s, 0.0, kPi, 0, 0, 0, 0};
  }
}

TEST(Envelope, ARigidUnitOnAStraightSweepsARectangleOfTrackPlusVehicleLength) {
  World w;
  Straight(w);
  envelope::Options o;
  o.wheels = false;
  o.clearance = 0.0;
  const envelope::Envelope e = envelope::Compute(w.model, *w.document, o);
  ASSERT_EQ(e.body.size(), 1u);
  EXPECT_TRUE(e.body[0].holes.empty());
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const auto& p : e.body[0].outer) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  EXPECT_NEAR(x0, -10.0, 1e-3);
  EXPECT_NEAR(x1, 100.0, 1e-3);
  EXPECT_NEAR(y0, -1.25, 1e-3);
  EXPECT_NEAR(y1, 1.25, 1e-3);
  EXPECT_NEAR(envelope_test::Area(e.body[0].outer), 110.0 * 2.5, 0.01);
  // A straight is thinned to a few pieces, not one per station.
  EXPECT_LT(e.swept_pieces, 20);
}

// A tractor (steering unit, no body) and a body settled on a circle about the origin: the
// body's drag point (its rear axle, 6 m behind its origin) runs on radius 12, the body is
// tangent to that circle; body outline x -1..9, y -1.25..1.25. Wheels: Ackermann front
// wheels at the origin's axle, rear wheels turning with the body.
constexpr double kAxleRadius = 12.0;
constexpr double kDrag = 6.0;

void Circle(World& w, double step_angle, double turns) {
  envelope_test::AddBox(*w.document, "BODY", -1, 9, -1.25, 1.25);
  envelope_test::AddBox(*w.document, "RAD", -0.5, 0.5, -0.15, 0.15);
  const auto n = static_cast<std::int32_t>(std::ceil(turns * 2 * kPi / step_angle));
  w.Units({"", "BODY"}, n);
  w.model.FzgEinheiten(2).SchleppAbstand = kDrag;
  const struct {
    std::int32_t point;
    double x, y;
    const char* zusatz;
  } wheels[] = {{101, 0, -1, "#RAD/AW"},
                {102, 0, 1, "#RAD/AW"},
                {103, kDrag, -1, "#RAD/FW/0"},
                {104, kDrag, 1, "#RAD/FW/0"}};
  for (const auto& wh : wheels) {
    w.model.FzgPunkte(2, wh.point) = {wh.x, wh.y, "BP-" + std::to_string(wh.point), wh.zusatz};
  }
  for (std::int32_t s = 0; s <= n + 1; ++s) {
    const double phi = s * step_angle;
    // Driving counter-clockwise: the driving direction at the axle is phi + 90 degrees; the
    // unit's x axis points back, local y outwards.
    const double ax = kAxleRadius * std::cos(phi), ay = kAxleRadius * std::sin(phi);
    const double tx = -std::sin(phi), ty = std::cos(phi);
    const double ox = ax + kDrag * tx, oy = ay + kDrag * ty;
    w.model.SpurPunkte(s) = {ox, oy};
    if (s > n) continue;
    const double body = std::atan2(-ty, -tx);
    // The steering unit is square to the line from the centre to the origin.
    const double front = std::atan2(oy, ox) + kPi / 2 + kPi;
    w.model.FzgPositionen(2, s) = {ox, oy, std::remainder(body, 2 * kPi), 0, 0, 0, 0};
    w.model.FzgPositionen(1, s) = {
        ox - std::cos(front), oy - std::sin(front), std::remainder(front, 2 * kPi), 0, 0, ox, oy};
  }
}

TEST(Envelope, ASettledCircleGivesTheOuterCornerRadiusAndTheInnerSideRadiusWithAHole) {
  World w;
  Circle(w, 0.1, 1.1);
  envelope::Options o;
  o.clearance = 0.0;
  const envelope::Envelope e = envelope::Compute(w.model, *w.document, o);
  ASSERT_EQ(e.body.size(), 1u);
  ASSERT_EQ(e.body[0].holes.size(), 1u) << "a drive round a ring leaves a hole";
  const double outer = std::hypot(kAxleRadius + 1.25, kDrag + 1.0);  // outer front corner
  const double inner = kAxleRadius - 1.25;  // the inner side, level with the axle
  const envelope::Ring& out = e.body[0].outer;
  const envelope::Ring& hole = e.body[0].holes[0];
  EXPECT_NEAR(envelope_test::MaxRadius(out, 0, 0), outer, 0.01);
  EXPECT_GT(envelope_test::MinRadius(out, 0, 0), outer - 0.01);
  // The inner edge: never nearer the centre than the side point level with the axle
  // (a corner-to-corner bridge would cut 17 cm into the ring), never farther out.
  EXPECT_GT(envelope_test::MinRadius(hole, 0, 0), inner - 0.01);
  EXPECT_LT(envelope_test::MaxRadius(hole, 0, 0), inner + 0.01);

  // The tyre paths: rings (inner and outer wheels apart) inside the body's ring, the outer
  // front wheel outermost, the inner rear wheel innermost.
  ASSERT_GE(e.wheels.size(), 2u);
  double wheel_max = 0, wheel_min = 1e9;
  for (const envelope::Area& a : e.wheels) {
    ASSERT_EQ(a.holes.size(), 1u);
    wheel_max = std::max(wheel_max, envelope_test::MaxRadius(a.outer, 0, 0));
    wheel_min = std::min(wheel_min, envelope_test::MinRadius(a.holes[0], 0, 0));
  }
  EXPECT_LT(wheel_max, outer);
  EXPECT_GT(wheel_max, std::hypot(kAxleRadius + 1, kDrag));
  EXPECT_NEAR(wheel_min, kAxleRadius - 1.15, 0.01);
}

TEST(Envelope, EveryOutlineIsAValidPolygon) {
  World w;
  Circle(w, 0.23, 1.3);
  envelope::Options o;
  o.clearance = 0.5;
  const envelope::Envelope e = envelope::Compute(w.model, *w.document, o);
  envelope::geos::Geos g;
  for (const auto* set : {&e.body, &e.wheels, &e.margin}) {
    ASSERT_FALSE(set->empty());
    for (const envelope::Area& a : *set) {
      std::vector<envelope::geos::XY> outer;
      for (const auto& p : a.outer) outer.push_back({p.x, p.y});
      std::vector<std::vector<envelope::geos::XY>> holes;
      for (const auto& h : a.holes) {
        holes.emplace_back();
        for (const auto& p : h) holes.back().push_back({p.x, p.y});
      }
      const auto polygon = g.Polygon(outer, holes);
      EXPECT_EQ(GEOSisValid_r(g.handle(), polygon.get()), 1);
    }
  }
  // The margin: the body ring widened by 0.5 on both sides.
  ASSERT_EQ(e.margin.size(), 1u);
  ASSERT_EQ(e.margin[0].holes.size(), 1u);
  EXPECT_NEAR(envelope_test::MaxRadius(e.margin[0].outer, 0, 0),
              std::hypot(kAxleRadius + 1.25, kDrag + 1.0) + 0.5, 0.01);
  EXPECT_NEAR(envelope_test::MinRadius(e.margin[0].holes[0], 0, 0), kAxleRadius - 1.25 - 0.5, 0.01);
}

// The sweep of one outline between two poses turned about an outside centre: its edge on
// the centre's side follows the nearest point of the outline (the foot of the
// perpendicular on its inner side), whatever the turn.
class SweepTurn : public ::testing::TestWithParam<double> {};

TEST_P(SweepTurn, TheInnerEdgeFollowsTheFootOfThePerpendicular) {
  const double turn = GetParam();
  const envelope::Ring box = {{-1, -1.25}, {9, -1.25}, {9, 1.25}, {-1, 1.25}};
  auto pose = [](double phi) {
    const double ax = kAxleRadius * std::cos(phi), ay = kAxleRadius * std::sin(phi);
    const double ox = ax - kDrag * std::sin(phi), oy = ay + kDrag * std::cos(phi);
    return envelope::detail::Pose{ox, oy, phi - kPi / 2};
  };
  const envelope::Ring swept = envelope::detail::Sweep(box, pose(0.3), pose(0.3 + turn));
  const double inner = kAxleRadius - 1.25;
  EXPECT_GE(envelope_test::MinRadius(swept, 0, 0), inner * std::cos(turn / 2) - 1e-9);
  EXPECT_LE(envelope_test::MinRadius(swept, 0, 0), inner + 1e-9);
  EXPECT_NEAR(envelope_test::MaxRadius(swept, 0, 0), std::hypot(kAxleRadius + 1.25, kDrag + 1),
              1e-9);
}

INSTANTIATE_TEST_SUITE_P(Turns, SweepTurn, ::testing::Values(0.01, 0.05, 0.2, -0.05, -0.2));

// A turn in one piece over many poses, against the union of the sweeps of each step: on a
// circle (one centre) the piece is taken and lies within the tolerance of that union; where
// the centres wander (a wheel turned by another unit than the one carrying it, a body on a
// spiral) a piece that would bridge what no placement covers is refused.
struct RunCase {
  const char* name;
  double radius_growth;  // the radius of the path grows by this factor per radian
  double spin;           // the outline turns this much faster than its path
  bool refused;
};

class SweepRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SweepRun, IsTheUnionOfItsStepsWithinTheToleranceOrRefused) {
  const RunCase& c = GetParam();
  const envelope::Ring box = {{-0.5, -0.15}, {0.5, -0.15}, {0.5, 0.15}, {-0.5, 0.15}};
  std::vector<envelope::detail::Pose> poses;
  for (int i = 0; i <= 40; ++i) {
    const double phi = 0.7 * i / 40.0;
    const double r = 12.0 * std::exp(c.radius_growth * phi);
    poses.push_back({r * std::cos(phi), r * std::sin(phi), phi * (1.0 + c.spin) - kPi / 2});
  }
  constexpr double kTolerance = 0.005;
  const envelope::Ring run = envelope::detail::Sweep(box, poses, kTolerance);
  envelope::geos::Geos g;
  auto polygon = [&](const envelope::Ring& r) {
    std::vector<envelope::geos::XY> v;
    for (const envelope::XY& p : r) v.push_back({p.x, p.y});
    // A step's outline may touch itself within rounding; it is mended as the engine mends it.
    return g.Own(GEOSMakeValid_r(g.handle(), g.Polygon(v).get()));
  };
  envelope::geos::Geom steps = polygon(envelope::detail::Sweep(box, poses[0], poses[1]));
  for (std::size_t j = 1; j + 1 < poses.size(); ++j) {
    const envelope::geos::Geom next = polygon(envelope::detail::Sweep(box, poses[j], poses[j + 1]));
    steps = g.Own(GEOSUnion_r(g.handle(), steps.get(), next.get()));
  }
  if (run.empty()) {
    // Refused only where the hull of all placements would fill in more than the tolerance.
    const envelope::Ring all = envelope::detail::Sweep(box, poses, 1e9);
    if (all.empty()) return;  // the inner chain has no place in it
    const envelope::geos::Geom hull = polygon(all);
    double d = 0.0;
    GEOSHausdorffDistance_r(g.handle(), hull.get(), steps.get(), &d);
    EXPECT_GT(d, kTolerance) << c.name;
    EXPECT_TRUE(c.refused) << c.name;
    return;
  }
  EXPECT_FALSE(c.refused) << c.name << ": taken where the hull fills in what no step covers";
  const envelope::geos::Geom piece = polygon(run);
  double d = 0.0;
  GEOSHausdorffDistance_r(g.handle(), piece.get(), steps.get(), &d);
  EXPECT_LE(d, kTolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, SweepRun,
                         ::testing::Values(RunCase{"circle", 0.0, 0.0, false},
                                           RunCase{"spiral", 0.8, 0.0, false},
                                           RunCase{"wheelTurnedAhead", 0.0, 3.0, true},
                                           RunCase{"wheelTurnedBack", 0.0, -0.9, false}),
                         [](const auto& run) { return std::string(run.param.name); });

// Kerbs beside the straight of Straight(): a line from x 20 to 40 at a distance from the
// track.
struct KerbCase {
  const char* name;
  double y;          // where the kerb runs
  double clearance;  // the margin
  int conflicts;
  bool margin_only;
  double depth;
};

class KerbConflicts : public ::testing::TestWithParam<KerbCase> {};

TEST_P(KerbConflicts, AreFoundWithStationsLengthAndDepth) {
  const KerbCase& c = GetParam();
  World w;
  Straight(w);
  w.Kerb("BORD", 20, c.y, 40, c.y);
  w.Kerb("ANDERES", 20, 0.5, 40, 0.5);  // not a kerb layer
  envelope::Options o;
  o.wheels = false;
  o.clearance = c.clearance;
  const envelope::Envelope e = envelope::Compute(w.model, *w.document, o);
  ASSERT_EQ(static_cast<int>(e.conflicts.size()), c.conflicts);
  if (c.conflicts == 0) return;
  const envelope::Conflict& k = e.conflicts[0];
  EXPECT_EQ(k.layer, "BORD");
  EXPECT_EQ(k.margin_only, c.margin_only);
  EXPECT_NEAR(k.depth, c.depth, 0.01);
  EXPECT_NEAR(k.length, 20.0, 0.01);
  // The body covers x 20..40 from the station whose front reaches 20 (40) to the one whose
  // rear leaves 40 (100); the margin a station or so more on each side.
  EXPECT_LE(k.from_station, 40);
  EXPECT_GE(k.from_station, c.margin_only ? 38 : 39);
  EXPECT_GE(k.to_station, 100);
  EXPECT_LE(k.to_station, c.margin_only ? 102 : 101);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KerbConflicts,
    ::testing::Values(KerbCase{"inside", 0.95, 0.5, 1, false, 0.30},
                      KerbCase{"insideRightSide", -0.95, 0.0, 1, false, 0.30},
                      KerbCase{"outsideWithinMargin", 1.55, 0.5, 1, true, 0.20},
                      KerbCase{"outsideWithoutMargin", 1.55, 0.0, 0, false, 0.0},
                      KerbCase{"farOutside", 2.25, 0.5, 0, false, 0.0}),
    [](const auto& kerb_case) { return std::string(kerb_case.param.name); });

TEST(Envelope, AKerbCuttingAcrossTheEnvelopeCutsOffTheFaceBeyondIt) {
  World w;
  Straight(w);
  // From outside at (50, 2) across the left edge to (60, 0.75) and out again at (70, 2).
  const host::LayerPtr previous = w.document->ActiveLayer();
  w.document->SetActiveLayer(w.document->Layers()->Add("bord"));
  const double v[] = {50, 2, 60, 0.75, 70, 2};
  w.document->ModelSpace()->AddLightWeightPolyline(v);
  w.document->SetActiveLayer(previous);
  envelope::Options o;
  o.wheels = false;
  o.clearance = 0.0;
  const envelope::Envelope e = envelope::Compute(w.model, *w.document, o);
  ASSERT_EQ(e.conflicts.size(), 1u);
  EXPECT_EQ(e.conflicts[0].layer, "BORD");  // as the options name it
  EXPECT_NEAR(e.conflicts[0].depth, 0.5, 0.01);
  // The kerb inside: two stretches from y 1.25 down to 0.75 over 4 m each.
  EXPECT_NEAR(e.conflicts[0].length, 2 * std::hypot(4.0, 0.5), 0.01);
  EXPECT_NEAR(envelope_test::Area(e.conflicts[0].area.outer), 0.5 * 8 * 0.5, 0.01);
}

TEST(Envelope, KerbsInsideBlocksCountWithTheInsertsPlacement) {
  World w;
  Straight(w);
  // A block with a line on layer 0 (taking the insert's layer) and one on BORD itself,
  // inserted turned and scaled so that both land 0.3 m inside the envelope.
  const host::BlockPtr island = w.document->Blocks()->Add({5, 0, 0}, "INSEL");
  island->AddLine({5, 0, 0}, {5, -10, 0});  // layer 0
  const host::LayerPtr previous = w.document->ActiveLayer();
  w.document->SetActiveLayer(w.document->Layers()->Add("BORD"));
  const host::BlockPtr inner = w.document->Blocks()->Add({0, 0, 0}, "BORDSTEIN");
  inner->AddLine({0, 0, 0}, {10, 0, 0});
  w.document->ModelSpace()->InsertBlock({20, 0.95, 0}, "INSEL", 2, 2, 1, kPi / 2);
  w.document->SetActiveLayer(previous);
  w.document->ModelSpace()->InsertBlock({60, -0.95, 0}, "BORDSTEIN", 1, 1, 1, 0);
  envelope::Options o;
  o.wheels = false;
  const envelope::Envelope e = envelope::Compute(w.model, *w.document, o);
  EXPECT_EQ(e.kerbs, 2);
  ASSERT_EQ(e.conflicts.size(), 2u);
  EXPECT_NEAR(e.conflicts[0].length, 20.0, 0.01);
  EXPECT_NEAR(e.conflicts[0].depth, 0.3, 0.01);
  EXPECT_NEAR(e.conflicts[1].length, 10.0, 0.01);
  EXPECT_NEAR(e.conflicts[1].depth, 0.3, 0.01);
  EXPECT_LE(e.conflicts[1].from_station, 120);
  EXPECT_GE(e.conflicts[1].to_station, 160);
}

// The combination driven draws no kerb, on whatever layer its blocks lie: with "0" as the
// kerb layer its own block reference is left out, another reference of the same block is a
// kerb as any.
TEST(Envelope, TheCombinationsOwnBlocksAreNoKerbsWhateverTheirLayer) {
  World w;
  Straight(w);
  const auto own = w.document->ModelSpace()->InsertBlock({0, 0, 0}, "BOX", 1, 1, 1, 0);
  w.model.FzgEinheiten(1).BlockHandle = own->Handle();
  envelope::Options o;
  o.wheels = false;
  o.clearance = 0.0;
  o.kerb_layers = {"0"};
  const envelope::Envelope alone = envelope::Compute(w.model, *w.document, o);
  EXPECT_EQ(alone.kerbs, 0);
  EXPECT_TRUE(alone.conflicts.empty());
  w.document->ModelSpace()->InsertBlock({60, 2.0, 0}, "BOX", 1, 1, 1, 0);  // in the way
  const envelope::Envelope other = envelope::Compute(w.model, *w.document, o);
  EXPECT_GT(other.kerbs, 0);
  ASSERT_FALSE(other.conflicts.empty());
  for (const envelope::Conflict& c : other.conflicts) EXPECT_EQ(c.layer, "0");
}

TEST(Envelope, WithoutADriveOrWithoutOutlinesItSaysSoAndDrawsNothing) {
  World w;
  envelope::Options o;
  EXPECT_THROW(envelope::Compute(w.model, *w.document, o), envelope::EnvelopeError);
  w.Units({"NIRGENDS"}, 10);  // a block the drawing does not define
  const std::int32_t before = w.document->ModelSpace()->Count();
  EXPECT_THROW(envelope::Compute(w.model, *w.document, o), envelope::EnvelopeError);
  EXPECT_EQ(w.document->ModelSpace()->Count(), before);
}

TEST(Envelope, ABlockWithoutClosedPolylinesIsOutlinedByTheHullOfItsGeometry) {
  World w;
  // Lines and a circle; a point marker and a text beside them are left out.
  const host::BlockPtr marker = w.document->Blocks()->Add({0, 0, 0}, "VT_FZ_PM");
  marker->AddCircle({0, 0, 0}, 0.05);
  const host::BlockPtr b = w.document->Blocks()->Add({0, 0, 0}, "OFFEN");
  b->AddLine({0, -1, 0}, {10, -1, 0});
  b->AddLine({0, 1, 0}, {10, 1, 0});
  b->AddCircle({5, 0, 0}, 1.5);
  b->AddText("Beschriftung", {20, 20, 0}, 0.5);
  b->InsertBlock({30, 0, 0}, "VT_FZ_PM", 1, 1, 1, 0);
  envelope::geos::Geos g;
  const auto outlines = envelope::detail::BlockOutlines(*w.document, "OFFEN", g, 0.001);
  ASSERT_EQ(outlines.size(), 1u);
  double x1 = -1e9, y1 = -1e9;
  for (const auto& p : outlines[0]) x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  EXPECT_NEAR(x1, 10.0, 1e-9);
  EXPECT_NEAR(y1, 1.5, 1e-3);
}

}  // namespace

// The kept envelope of a drive: a second reader of the same drive, document and options gets
// the very object the first one computed; any change of what the engine reads computes a
// new one, and a new drive leaves nothing kept.
struct KeptCase {
  const char* change;
  void (*apply)(World& w, envelope::Options& o, std::shared_ptr<cad::Document>& other);
};

class KeptEnvelope : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptEnvelope, IsTakenAgainForTheSameDriveAndComputedAfreshAfterAChange) {
  World w;
  Straight(w);
  envelope::Options o;
  o.wheels = false;
  EXPECT_EQ(envelope::Kept(w.model, *w.document, o), nullptr) << "nothing kept before";
  const std::shared_ptr<const envelope::Envelope> first =
      envelope::KeptOrComputed(w.model, *w.document, o);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(envelope::KeptOrComputed(w.model, *w.document, o), first) << "the same object";
  EXPECT_EQ(envelope::Kept(w.model, *w.document, o), first);

  std::shared_ptr<cad::Document> other = w.document;
  GetParam().apply(w, o, other);
  EXPECT_EQ(envelope::Kept(w.model, *other, o), nullptr);
  const std::shared_ptr<const envelope::Envelope> fresh =
      envelope::KeptOrComputed(w.model, *other, o);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, first);
  EXPECT_EQ(envelope::Kept(w.model, *other, o), fresh) << "the fresh one is kept in its place";
}

INSTANTIATE_TEST_SUITE_P(
    Change, KeptEnvelope,
    ::testing::Values(
        KeptCase{"new_drive",
                 [](World& w, envelope::Options&, std::shared_ptr<cad::Document>&) {
                   // As every drive starts: the positions made anew (then driven as before).
                   const auto positions = w.model.FzgPositionen;
                   model::INIT_POSITIONS(w.model);
                   EXPECT_FALSE(w.model.Huellkurve.has_value()) << "a new drive empties it";
                   w.model.FzgPositionen = positions;
                 }},
        KeptCase{"moved_position",
                 [](World& w, envelope::Options&, std::shared_ptr<cad::Document>&) {
                   w.model.FzgPositionen(1, 100).Y += 0.25;
                 }},
        KeptCase{"other_point_table",
                 [](World& w, envelope::Options&, std::shared_ptr<cad::Document>&) {
                   w.model.FzgPunkte(1, 50).X = 1.0;  // a point the drawing does not use
                 }},
        KeptCase{"other_track",
                 [](World& w, envelope::Options&, std::shared_ptr<cad::Document>&) {
                   w.model.SpurPunkte(201).X += 1.0;
                 }},
        KeptCase{"other_margin", [](World&, envelope::Options& o,
                                    std::shared_ptr<cad::Document>&) { o.clearance = 0.3; }},
        KeptCase{"other_kerb_layers",
                 [](World&, envelope::Options& o, std::shared_ptr<cad::Document>&) {
                   o.kerb_layers = {"BORD", "MAUER"};
                 }},
        KeptCase{"wheels_too", [](World&, envelope::Options& o,
                                  std::shared_ptr<cad::Document>&) { o.wheels = true; }},
        KeptCase{"kerb_drawn_since",
                 [](World& w, envelope::Options&, std::shared_ptr<cad::Document>&) {
                   // A change of the drawing after the envelope: a kerb put in its way.
                   w.document->ModelSpace()->AddLine({5, -3, 0}, {5, 3, 0});
                 }},
        KeptCase{"other_document",
                 [](World& w, envelope::Options&, std::shared_ptr<cad::Document>& other) {
                   other = w.app->Add(cad::dxf::Drawing::Create("AC1015"));
                   envelope_test::AddBox(*other, "BOX", 0, 10, -1.25, 1.25);
                 }}),
    [](const ::testing::TestParamInfo<KeptCase>& c) { return std::string(c.param.change); });
