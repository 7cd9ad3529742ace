// The combination at one station on the real drawing host: blocks at their points with
// the rotation of their kind, the exceedance circle, the steering-angle text, the one-
// station command with "Alte löschen", and every case the drawing passes over.

#include "drawing/vehicle_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/layers.h"
#include "station_world.h"
#include "ui/drawing_options.h"

namespace {

using station_test::TurnDifference;
using station_test::World;

constexpr double kTight = 1e-9;

// The crossing of the line through o in direction da with the line through b in direction
// db, solved on its own (Cramer's rule).
model::Point3 Crossing(const model::Point3& o, double da, const model::Point3& b, double db) {
  const double ax = std::cos(da), ay = std::sin(da), bx = std::cos(db), by = std::sin(db);
  const double det = ax * (-by) - ay * (-bx);
  const double t = ((b.X - o.X) * (-by) - (b.Y - o.Y) * (-bx)) / det;
  return {o.X + t * ax, o.Y + t * ay, 0.0};
}

class VehicleAt : public testing::Test {
 protected:
  // A station in the middle of the turn, where every unit is turned against the next.
  std::int32_t TurnStation() {
    std::int32_t best = 0;
    for (std::int32_t s = 0; s <= drawing::LastStation(w.m()); ++s) {
      if (std::fabs(w.Steering(s)) > std::fabs(w.Steering(best))) best = s;
    }
    return best;
  }
  void Click(const std::string& station) {
    w.form().Cb_Sp.SetText(station);
    w.form().cmd_Sp_fzg_zeichnen.DoClick();
  }

  World w;
};

TEST_F(VehicleAt, DrawsBodyAndWheelBlocksAtTheirPointsTurnedAsTheirKindSays) {
  std::int32_t s = TurnStation();
  const model::Model& m = w.m();
  ASSERT_GT(std::fabs(w.Steering(s)), 20.0);
  const drawing::StationDrawing done = drawing::DrawVehicleAt(w.form(), s, true);
  EXPECT_TRUE(done.drawn);
  EXPECT_EQ(done.blocks, 10);
  EXPECT_TRUE(w.Log().empty()) << w.Log().front();

  const auto blocks = w.Blocks();
  ASSERT_EQ(blocks.size(), 10u);
  auto winkel = [&](std::int32_t u) { return m.FzgPositionen(u, s).Winkel; };
  struct Expected {
    std::int32_t unit, point;
    const char* block;
    double rotation;
  };
  const double w1 = winkel(1), w2 = winkel(2), w3 = winkel(3);
  const std::vector<Expected> expected = {
      {2, 100, "ZM", w2},
      {2, 101, "RAD", NAN},  // Ackermann: below
      {2, 102, "RAD", w2 + 0.5 * std::remainder(w1 - w2, 2.0 * M_PI)},
      {2, 103, "RAD", w1},
      {2, 104, "RAD", w1},
      {3, 100, "SA", w3},
      {3, 101, "RAD", w3},
      {3, 102, "RAD", w2},
      {3, 103, "RAD", NAN},
      {3, 110, "SA", w3},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const auto& r = blocks[i];
    SCOPED_TRACE("unit " + std::to_string(e.unit) + " point " + std::to_string(e.point));
    EXPECT_EQ(r->Name(), e.block);
    const model::Point3 q = model::LocalToWorld(m, e.unit, e.point, s);
    EXPECT_NEAR(r->InsertionPoint().x, q.X, kTight);
    EXPECT_NEAR(r->InsertionPoint().y, q.Y, kTight);
    EXPECT_EQ(r->XScaleFactor(), 1.0);
    EXPECT_EQ(r->Layer(), "SP_FZG");
    double rotation = e.rotation;
    if (std::isnan(rotation)) {
      // Square to the line from the wheel to the unit's centre of rotation: the crossing
      // of the line through its origin square to the unit in front and the line through
      // its drag point square to itself.
      const model::FzgPosition& own = m.FzgPositionen(e.unit, s);
      const double front = winkel(e.unit - 1);
      const double d = m.FzgEinheiten(e.unit).SchleppAbstand;
      const model::Point3 o{own.X, own.Y, 0.0};
      const model::Point3 b{own.X + d * std::cos(own.Winkel), own.Y + d * std::sin(own.Winkel),
                            0.0};
      const model::Point3 centre = Crossing(o, front + M_PI / 2, b, own.Winkel + M_PI / 2);
      rotation = std::atan2(centre.Y - q.Y, centre.X - q.X) + M_PI / 2;
      // The wheel's axis points at the centre.
      const double along =
          std::cos(r->Rotation()) * (centre.X - q.X) + std::sin(r->Rotation()) * (centre.Y - q.Y);
      EXPECT_NEAR(along, 0.0, 1e-6);
    }
    EXPECT_LT(TurnDifference(r->Rotation(), rotation), 1e-9) << r->Rotation() << " vs " << rotation;
  }
  EXPECT_EQ(w.doc().ActiveLayer()->Name(), "SP_FZG");
}

TEST_F(VehicleAt, AnAckermannWheelOfAUnitAlignedWithTheOneInFrontFollowsIt) {
  std::int32_t s = TurnStation();
  model::Model& m = w.m();
  m.FzgPositionen(2, s).Winkel = m.FzgPositionen(1, s).Winkel + 5e-8;
  drawing::DrawVehicleAt(w.form(), s, true);
  const auto blocks = w.Blocks();
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_LT(TurnDifference(blocks[1]->Rotation(), m.FzgPositionen(1, s).Winkel), 1e-12);
}

TEST_F(VehicleAt, AFactorWheelTurnsTheShortWayWhereTheOrientationsWrapRoundPi) {
  // Driving towards +X the orientations lie either side of +-pi: 3.1 in front, -3.1 behind
  // is a difference of 0.083 rad, not of almost a whole turn.
  std::int32_t s = 6;
  model::Model& m = w.m();
  m.FzgPositionen(1, s).Winkel = 3.1;
  m.FzgPositionen(2, s).Winkel = -3.1;
  drawing::DrawVehicleAt(w.form(), s, true);
  const auto blocks = w.Blocks();
  ASSERT_EQ(blocks.size(), 10u);
  const double short_way = 6.2 - 2.0 * M_PI;  // from -3.1 down through -pi to 3.1
  EXPECT_LT(TurnDifference(blocks[2]->Rotation(), -3.1 + 0.5 * short_way), 1e-9)
      << blocks[2]->Rotation();
}

TEST_F(VehicleAt, ACircleMarksExactlyTheStationsWhoseSteeringAngleExceedsTheMaximum) {
  int exceeding = 0, within = 0;
  for (std::int32_t s = 0; s <= drawing::LastStation(w.m()); ++s) {
    const std::size_t before = w.Circles().size();
    std::int32_t station = s;
    const drawing::StationDrawing done = drawing::DrawVehicleAt(w.form(), station, false);
    const bool exceeds = std::fabs(w.Steering(s)) > 30.0;
    (exceeds ? exceeding : within)++;
    ASSERT_EQ(w.Circles().size(), before + (exceeds ? 1 : 0)) << "station " << s;
    EXPECT_EQ(done.exceeded, exceeds);
    if (exceeds) {
      const auto circle = w.Circles().back();
      const model::Point3 at = model::LocalToWorld(w.m(), 1, 100, s);
      EXPECT_EQ(circle->Center(), (host::Point{at.X, at.Y, 0.0}));
      EXPECT_EQ(circle->Radius(), 0.25);
      EXPECT_EQ(circle->Layer(), "FZ_MAXW");
    }
    EXPECT_EQ(w.doc().ActiveLayer()->Name(), "SP_FZG");
  }
  EXPECT_GT(exceeding, 0);
  EXPECT_GT(within, 0);
  EXPECT_TRUE(w.Blocks().empty());  // check-only mode draws no block
  EXPECT_EQ(w.doc().Layers()->Item("FZ_MAXW")->Color(), 1);
  EXPECT_EQ(w.doc().Layers()->Item("SP_FZG")->Color(), 50);
}

struct LimitCase {
  const char* max;
  double steering;  // degrees, made exact below
  bool circle;
};

class Limits : public testing::TestWithParam<LimitCase> {};

TEST_P(Limits, DecideTheCircle) {
  World w;
  const LimitCase& c = GetParam();
  model::Model& m = w.m();
  m.FzgEinheiten(1).MaxLenkwinkel = c.max;
  m.FzgPositionen(1, 3).Winkel = 0.0;
  // A quarter or half turn of the pi literal gives the degrees exactly.
  m.FzgPositionen(2, 3).Winkel = c.steering / 180.0 * model::kPi;
  std::int32_t s = 3;
  const drawing::StationDrawing done = drawing::DrawVehicleAt(w.form(), s, false);
  EXPECT_EQ(done.steering_angle, c.steering);
  EXPECT_EQ(w.Circles().size(), c.circle ? 1u : 0u) << c.max << " " << c.steering;
}

INSTANTIATE_TEST_SUITE_P(MaximumSteeringAngle, Limits,
                         testing::Values(LimitCase{"90", -90.0, false},    // equal is no exceedance
                                         LimitCase{"89,99", -90.0, true},  // comma
                                         LimitCase{"89.99", -90.0, true},  // or point
                                         LimitCase{" 89 ", 90.0, true},
                                         LimitCase{"0", -90.0, false},   // no limit
                                         LimitCase{"-10", 90.0, false},  // no limit
                                         LimitCase{"", 90.0, false},     // none given: no limit
                                         LimitCase{"180", 180.0, false}));

TEST(SteeringAngle, IsTakenOnceRoundTheCircle) {
  World w;
  model::Model& m = w.m();
  struct Case {
    double w1, w2, expected;
  };
  for (const Case& c : {Case{0.0, model::kPi, 180.0}, Case{model::kPi, -model::kPi, -360.0 + 360.0},
                        Case{0.0, 180.5 / 180.0 * model::kPi, -179.5},
                        Case{0.0, -190.0 / 180.0 * model::kPi, 170.0},
                        Case{3.0, -3.0, (-6.0 + 2.0 * model::kPi) / model::kPi * 180.0}}) {
    m.FzgPositionen(1, 2).Winkel = c.w1;
    m.FzgPositionen(2, 2).Winkel = c.w2;
    EXPECT_NEAR(drawing::SteeringAngle(m, 2), c.expected, 1e-9) << c.w1 << " " << c.w2;
  }
}

TEST_F(VehicleAt, ShowsTheSteeringAngleWithTwoDecimalsAndKeepsItAfterTheCommand) {
  w.m().FzgPositionen(1, 4).Winkel = 0.0;
  w.m().FzgPositionen(2, 4).Winkel = -model::kPi / 2.0;
  Click("4");
  EXPECT_EQ(w.form().Lb_Status.Caption(), "Lenkwinkel: -90,00");
  EXPECT_EQ(w.form().StatusBar.PanelText(1), "Lenkwinkel: -90,00");
  EXPECT_EQ(w.form().StatusBar.PanelText(2), "");
  EXPECT_TRUE(w.form().StatusTitel.empty());
}

TEST_F(VehicleAt, OldPositionsStayUnlessAlteLoeschenIsTicked) {
  const auto other = w.doc().ModelSpace()->AddLine({0.0, 0.0, 0.0}, {1.0, 1.0, 0.0});
  Click("5");
  Click("9");
  EXPECT_EQ(w.Blocks().size(), 20u);
  w.form().Cx_loeschen.SetValue(host::CheckBox::kChecked);
  Click("12");
  const auto blocks = w.Blocks();
  ASSERT_EQ(blocks.size(), 10u);
  const model::Point3 body = model::LocalToWorld(w.m(), 2, 100, 12);
  EXPECT_NEAR(blocks[0]->InsertionPoint().x, body.X, kTight);
  EXPECT_NEAR(blocks[0]->InsertionPoint().y, body.Y, kTight);
  EXPECT_EQ(w.EntityCount(), 11);  // the user's line stays
  EXPECT_EQ(other->Layer(), "0");
}

TEST_F(VehicleAt, StationTextsAreRoundedHalfToEvenAndHeldInsideTheComputedStations) {
  struct Case {
    const char* text;
    std::int32_t station;
  };
  const std::int32_t last = drawing::LastStation(w.m());
  ASSERT_EQ(last, w.m().SpurPunkte.UBound() - 1);
  w.form().Cx_loeschen.SetValue(host::CheckBox::kChecked);
  for (const Case& c :
       {Case{"12,5", 12}, Case{"13,5", 14}, Case{"-5", 0}, Case{"100000", last}, Case{"7", 7}}) {
    Click(c.text);
    const auto blocks = w.Blocks();
    ASSERT_EQ(blocks.size(), 10u) << c.text;
    const model::Point3 body = model::LocalToWorld(w.m(), 2, 100, c.station);
    EXPECT_NEAR(blocks[0]->InsertionPoint().x, body.X, kTight) << c.text;
    EXPECT_NEAR(blocks[0]->InsertionPoint().y, body.Y, kTight) << c.text;
  }
  // The clamped station is written back to the caller.
  std::int32_t s = 1000000;
  drawing::DrawVehicleAt(w.form(), s, false);
  EXPECT_EQ(s, last);
  s = -3;
  drawing::DrawVehicleAt(w.form(), s, false);
  EXPECT_EQ(s, 0);
}

TEST_F(VehicleAt, AStationTextThatIsNoNumberDoesNothing) {
  w.form().Cx_loeschen.SetValue(host::CheckBox::kChecked);
  Click("3");
  const std::int32_t before = w.EntityCount();
  for (const char* text : {"abc", "", "3.5", "1e"}) {
    Click(text);
    EXPECT_EQ(w.EntityCount(), before) << text;
  }
  EXPECT_TRUE(w.Log().empty());
  EXPECT_EQ(w.form().Lb_Status.Caption(), "Keine Funktion aktiv");
}

TEST_F(VehicleAt, FollowsTheDialogsLayerPrefixAndSuffix) {
  w.form().TXT_LayerNamePS[0].SetText("P1_");
  w.form().TXT_LayerNamePS[1].SetText("_A");
  w.form().Cx_loeschen.SetValue(host::CheckBox::kChecked);
  Click("5");
  Click("6");
  EXPECT_EQ(w.On("P1_SP_FZG_A").size(), 10u);
  EXPECT_EQ(w.doc().ActiveLayer()->Name(), "P1_SP_FZG_A");
}

// ---- What the drawing passes over ----

TEST_F(VehicleAt, WithoutADriveResultOrWithOneUnitNothingIsDrawnAndTheLogSaysWhy) {
  model::Model& m = w.m();
  const model::Model kept = m;
  m.FzgPositionen = {};
  Click("5");
  ASSERT_EQ(w.Log().size(), 1u);
  EXPECT_EQ(w.Log()[0], drawing::kNoResult);

  // A vehicle chosen after the drive, with another number of units.
  m = kept;
  scenarios::SetCombination(m, scenarios::TruckDrawbarTrailer());
  Click("5");
  ASSERT_EQ(w.Log().size(), 2u);
  EXPECT_EQ(w.Log()[1], drawing::kNoResult);

  m = kept;
  scenarios::SetCombination(m, scenarios::SingleUnit(4.0));
  model::DriveAlong(m, scenarios::Straight(10.0, 1.0));
  Click("5");
  ASSERT_EQ(w.Log().size(), 3u);
  EXPECT_EQ(w.Log()[2], drawing::kSingleUnit);
  EXPECT_EQ(w.EntityCount(), 0);
}

TEST_F(VehicleAt, AMaximumThatIsNoNumberIsReportedAndTheVehicleStillDrawn) {
  w.m().FzgEinheiten(1).MaxLenkwinkel = "L45";
  Click(std::to_string(TurnStation()));
  EXPECT_EQ(w.Blocks().size(), 10u);
  EXPECT_TRUE(w.Circles().empty());
  ASSERT_EQ(w.Log().size(), 1u);
  EXPECT_NE(w.Log()[0].find("\"L45\" ist keine Zahl"), std::string::npos) << w.Log()[0];
}

TEST_F(VehicleAt, WheelsWithoutABlockNameOnTheFirstUnitOrOfAMissingBlockArePassedOver) {
  model::Model& m = w.m();
  m.FzgPunkte(2, 120) = {0.5, 0.0, "BP-X", "#RAD"};       // no "/"
  m.FzgPunkte(2, 121) = {0.5, 0.0, "BP-Y", "#/LW"};       // an empty name
  m.FzgPunkte(1, 100) = {0.0, 0.0, "BP-Z", "#RAD/LW"};    // no unit in front
  m.FzgPunkte(3, 120) = {0.5, 0.0, "BP-W", "#FEHLT/LW"};  // no such block
  Click("5");
  EXPECT_EQ(w.Blocks().size(), 10u);
  ASSERT_EQ(w.Log().size(), 4u);
  EXPECT_NE(w.Log()[0].find("ersten Einheit"), std::string::npos) << w.Log()[0];
  EXPECT_NE(w.Log()[1].find("ohne Blockname \"#RAD\""), std::string::npos) << w.Log()[1];
  EXPECT_NE(w.Log()[2].find("ohne Blockname \"#/LW\""), std::string::npos) << w.Log()[2];
  EXPECT_NE(w.Log()[3].find("\"FEHLT\" kann nicht eingefügt werden"), std::string::npos)
      << w.Log()[3];
}

TEST_F(VehicleAt, AGeometryFailureEndsTheDrawingWithALoggedFailureKeepingWhatWasDrawn) {
  // A drag distance that is no finite number: the Ackermann wheel's centre of rotation
  // cannot be found.
  w.m().FzgEinheiten(2).SchleppAbstand = HUGE_VAL;
  Click(std::to_string(TurnStation()));
  EXPECT_EQ(w.Blocks().size(), 1u);  // the body drawn before the wheel stays
  ASSERT_EQ(w.Log().size(), 1u);
  EXPECT_EQ(w.Log()[0], "FUNC(DrawVehicleAt): 6/Overflow");
  EXPECT_EQ(w.form().Lb_Status.Caption(), "Keine Funktion aktiv");
}

// The marker character before a wheel's block name may be any character: cut by
// characters, "§RAD" names the block "RAD"; a marker alone (two bytes) still has no name.
TEST_F(VehicleAt, AWheelsMarkerCharacterBeyondAsciiKeepsItsBlockName) {
  model::Model& m = w.m();
  m.FzgPunkte(3, 120) = {0.5, 0.0, "BP-A", "§RAD/FW/0"};
  m.FzgPunkte(3, 121) = {0.5, 1.0, "BP-B", "€RAD/LW"};
  m.FzgPunkte(3, 122) = {0.5, 2.0, "BP-C", "§/LW"};
  std::int32_t s = TurnStation();
  const drawing::StationDrawing done = drawing::DrawVehicleAt(w.form(), s, true);
  EXPECT_EQ(done.blocks, 12);
  const auto blocks = w.Blocks();
  ASSERT_EQ(blocks.size(), 12u);
  EXPECT_EQ(blocks[10]->Name(), "RAD");
  EXPECT_LT(TurnDifference(blocks[10]->Rotation(), m.FzgPositionen(3, s).Winkel), 1e-12);
  EXPECT_EQ(blocks[11]->Name(), "RAD");
  EXPECT_LT(TurnDifference(blocks[11]->Rotation(), m.FzgPositionen(2, s).Winkel), 1e-12);
  ASSERT_EQ(w.Log().size(), 1u);
  EXPECT_NE(w.Log()[0].find("ohne Blockname \"§/LW\""), std::string::npos) << w.Log()[0];
}

// An Ackermann wheel in a left and in a right turn: its axis points at the unit's centre of
// rotation, and of the two directions that does, it takes the one within a quarter turn of
// its unit (a wheel drawn turned round shows with any block that is not symmetric).
class AckermannWheels : public testing::TestWithParam<double> {};

TEST_P(AckermannWheels, PointAtTheCentreAndStayWithinAQuarterTurnOfTheirUnit) {
  World w;
  const double side = GetParam();  // +1 a left turn, -1 the same turn mirrored: to the right
  std::vector<model::PunktXY> track = scenarios::LeftTurn(20.0, 6.0, 20.0, 1.0);
  for (model::PunktXY& p : track) p.Y *= side;
  model::Model& m = w.m();
  model::DriveAlong(m, track);
  w.FillStationList();
  const std::pair<std::int32_t, std::int32_t> wheels[] = {{2, 101}, {3, 103}};
  std::int32_t turned = 0;
  for (std::int32_t s = 0; s <= drawing::LastStation(m); ++s) {
    if (std::fabs(w.Steering(s)) < 1.0) continue;
    ++turned;
    std::int32_t at = s;
    const std::size_t before = w.Blocks().size();
    drawing::DrawVehicleAt(w.form(), at, true);
    const auto blocks = w.Blocks();
    ASSERT_EQ(blocks.size(), before + 10);
    const std::size_t first = blocks.size() - 10;
    for (const auto& [u, p] : wheels) {
      SCOPED_TRACE("station " + std::to_string(s) + ", unit " + std::to_string(u));
      const auto& r = blocks[first + (u == 2 ? 1 : 8)];
      const model::FzgPosition& own = m.FzgPositionen(u, s);
      const model::Point3 o{own.X, own.Y, 0.0};
      const double d = m.FzgEinheiten(u).SchleppAbstand;
      const model::Point3 b{own.X + d * std::cos(own.Winkel), own.Y + d * std::sin(own.Winkel),
                            0.0};
      const model::Point3 centre =
          Crossing(o, m.FzgPositionen(u - 1, s).Winkel + M_PI / 2, b, own.Winkel + M_PI / 2);
      const model::Point3 q = model::LocalToWorld(m, u, p, s);
      // The cosine between the wheel's direction and the line to the centre.
      const double along = (std::cos(r->Rotation()) * (centre.X - q.X) +
                            std::sin(r->Rotation()) * (centre.Y - q.Y)) /
                           std::hypot(centre.X - q.X, centre.Y - q.Y);
      EXPECT_NEAR(along, 0.0, 1e-9);
      EXPECT_LT(TurnDifference(r->Rotation(), own.Winkel), M_PI / 2) << r->Rotation();
    }
  }
  EXPECT_GT(turned, 5);
}

INSTANTIATE_TEST_SUITE_P(Turns, AckermannWheels, testing::Values(1.0, -1.0),
                         [](const testing::TestParamInfo<double>& turn) {
                           return std::string(turn.param > 0 ? "Left" : "Right");
                         });

}  // namespace
