// Reading combinations from drawings made with the host, through the dialog's button as a
// person does it: motor vehicles in both orders of steering and drag point, semi-trailer
// and drawbar combinations, how the chain ends (rotated block, a block already read, a
// failure), which of two coupled candidates is taken, the point tables with their limit,
// the attributes written back, and the read combination driven by the simulation.
#include "vehicle/combination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/collection.h"
#include "host/error.h"
#include "model/drive.h"
#include "model/geometry.h"
#include "scenarios/scenarios.h"
#include "support/vehicle_records.h"
#include "ui/messages.h"
#include "vehicle/select_command.h"
#include "vehicle_world.h"

namespace {

using test_support::Described;
using test_support::Num;
using test_support::Point;
using test_support::Units;
using vehicle_test::BlockDef;
using vehicle_test::MakeDrawing;
using vehicle_test::Place;
using vehicle_test::World;

std::string FzgNr(host::Document& doc, const std::string& handle) {
  for (const std::string& t : vehicle_test::AttributeTexts(doc, handle)) {
    if (t.rfind("FZGNR=", 0) == 0) return t.substr(6);
  }
  return "<none>";
}

bool HasTempSet(host::Document& doc) {
  for (const host::SelectionSetPtr& set : host::Items(doc.SelectionSets())) {
    if (set->Name() == vehicle::kTempSelectionSet) return true;
  }
  return false;
}

// A truck (steering point at its front axle, rear axle 5.0, hitch 7.0 behind it), a
// drawbar (3.0 from hitch eye to turntable) and a trailer (wheelbase 5.0).
BlockDef Truck() {
  // Each marker is identifier, text, X, Y in block coordinates, and each line is X1, Y1, X2, Y2.
  // The line along Y = 0 ends exactly at the hitch at X = 7.0.
  return {"LKW",
          {{"LP", "L40/20", 0.0, 0.0}, {"AP", "(LKW)", 5.0, 0.0}, {"AH", "Kupplung", 7.0, 0.0}},
          {{-1.5, -1.25, 7.2, -1.25}, {-1.5, 1.25, 7.2, 1.25}, {-1.5, 0.0, 7.0, 0.0}}};
}
BlockDef Drawbar() {
  // The line starts at the block's origin, the point a test puts on the truck's hitch, so the
  // drawbar has drawn geometry where it is coupled. Drag point and turntable share X = 3.0, so the
  // next block hangs on this unit's rear end.
  return {"DS", {{"AP", "(DS)", 3.0, 0.0}, {"AH", "Drehkranz", 3.0, 0.0}}, {{0.0, 0.0, 3.0, 0.0}}};
}
BlockDef Trailer() {
  return {"ANH",
          {{"AP", "(AH)", 5.0, 0.0}},
          {{-0.5, -1.25, 7.0, -1.25}, {-0.5, 1.25, 7.0, 1.25}, {-0.5, 0.0, 0.5, 0.0}}};
}

// One position of the steering-point marker and the unit records it must lead to. The drag point
// stays at X = 4.0 in the test, so lp_x alone decides the order.
struct OrderCase {
  const char* name;
  double lp_x;
  std::vector<std::string> units;  // with "H" for the block's handle
};

class MotorVehicle : public testing::TestWithParam<OrderCase> {};

// Swaps the last character, the "H" placeholder, for the real handle, which is known only once the
// block has been placed. The text must not be empty: size() - 1 would wrap around and replace()
// would throw.
std::string WithHandle(std::string text, const std::string& handle) {
  text.replace(text.size() - 1, 1, handle);
  return text;
}

// One block yields two records: a steering unit of type RE and a body whose type comes from the
// drag point text, "(ZM)" giving ZM. "L45/25.5" supplies the 45 and the 25.5 of the steering
// record, and the drag point's X supplies the 4 of the body record.
TEST_P(MotorVehicle, TheOrderOfSteeringAndDragPointDecidesWhichUnitLeads) {
  World w;
  BlockDef lkw{"LKW",
               {{"LP", "L45/25.5", GetParam().lp_x, 0.0},
                {"AP", "(ZM)", 4.0, 0.0},
                {"AH", "Kupplung", 8.0, 0.5}},
               {{-1, -1.2, 9, -1.2}, {-1, 1.2, 9, 1.2}}};
  w.Use(MakeDrawing(*w.app, {lkw}));
  const std::string h = Place(*w.document, "LKW", "Lkw 18t", {100, 50, 0});
  // The pick has to be queued before the button is pressed, because the command takes its answer
  // from the queue. Each further reading needs a pick of its own.
  w.PickHandle(h);
  w.SelectVehicle();

  std::vector<std::string> expected;
  for (const std::string& u : GetParam().units) expected.push_back(WithHandle(u, h));
  EXPECT_EQ(Units(w.model()), expected);
  // The block has one attribute but two units, and the number written is that of the second unit
  // in either order.
  EXPECT_EQ(FzgNr(*w.document, h), "2");
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Lkw 18t");
  // Point 1 of the first unit is the steering unit's end, whatever the marker's X.
  EXPECT_EQ(Point(w.model(), 1, 1), "1|0.5|AH|KUPPLUNG");
  // Points keep block coordinates: the hitch is at 8 and 0.5 although the block is inserted at
  // (100, 50). Marker texts are stored in upper case, so "Kupplung" becomes "KUPPLUNG".
  EXPECT_EQ(Point(w.model(), 2, 1), "8|0.5|AH|KUPPLUNG");
  EXPECT_EQ(Point(w.model(), 1, 100), "0|0||");
  EXPECT_EQ(Point(w.model(), 2, 100), "0|0|BP|BPK");
  EXPECT_EQ(w.model().FzgGewaehlt, ui::kTrue);
  EXPECT_TRUE(w.Routed().empty());
}

// Steering points at 0.5, 5.0 and 4.0 lie before, behind and on the drag point at 4.0. The fourth
// field of the steering record follows the order too: FZ2 when it comes first, FZ1 when it comes
// second.
INSTANTIATE_TEST_SUITE_P(
    Orders, MotorVehicle,
    testing::Values(
        OrderCase{"steering_in_front",
                  0.5,
                  {"1|RE|45|FZ2|25.5|1|LKW|0|Lkw 18t|H", "2|ZM|0|RE|0|4|LKW|2|Lkw 18t|H"}},
        OrderCase{"steering_behind",
                  5.0,
                  {"1|ZM|0|RE|0|4|LKW|1|Lkw 18t|H", "2|RE|45|FZ1|25.5|1|LKW|2|Lkw 18t|H"}},
        // Equal X: the steering unit stays in front.
        OrderCase{"steering_at_drag_point",
                  4.0,
                  {"1|RE|45|FZ2|25.5|1|LKW|0|Lkw 18t|H", "2|ZM|0|RE|0|4|LKW|2|Lkw 18t|H"}}),
    [](const testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

TEST(CombinationReading, SemiTrailerHangsOnTheFifthWheel) {
  World w;
  BlockDef trailer = vehicle_test::SemiTrailer();
  trailer.markers.push_back({"BPA", "Aufbau", 6.0, 0.0});
  trailer.markers.push_back({"5", "Heck links", 12.6, -1.25, "VT_PUNKTE_hl"});
  trailer.markers.push_back({"BP-1", "R0.5", 7.7, 1.1});
  trailer.markers.push_back({"0", "Königszapfen", 0.0, 0.0, "ohne Unterstrich"});
  // The trailer's insertion point at 13.3 is the tractor's 10 plus the 3.3 of its fifth wheel.
  // Moving one block without the other uncouples them.
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), trailer}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {10, 20, 0});
  const std::string sa = Place(*w.document, "SA", "Auflieger", {13.3, 20, 0});
  w.PickHandle(zm);
  w.SelectVehicle();

  EXPECT_EQ(Units(w.model()), (std::vector<std::string>{
                                  "1|RE|45|FZ2|25.5|1|ZM|0|Zugmaschine|" + zm,
                                  "2|ZM|0|RE|0|3.8|ZM|2|Zugmaschine|" + zm,
                                  "3|SA|0|RE|0|7.7|SA|2|Auflieger|" + sa,
                              }));
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Zugmaschine-Auflieger");
  EXPECT_EQ(FzgNr(*w.document, zm), "2");
  EXPECT_EQ(FzgNr(*w.document, sa), "3");

  const model::Model& m = w.model();
  EXPECT_EQ(m.FzgPunkte.LBound(1), 1);
  EXPECT_EQ(m.FzgPunkte.UBound(1), 3);
  // The second index holds several kinds of points: 1 for the coupling, 100 for BP, and the slots
  // from 101 for further body points. A numbered marker N goes to N + 1.
  EXPECT_EQ(m.FzgPunkte.UBound(2), 150);
  EXPECT_EQ(Point(m, 2, 1), "3.3|0|AH|SK");
  EXPECT_EQ(Point(m, 3, 100), "0|0|BP|BPK");
  // Body points fill the slots from 101 in marker order. The numbered marker between BPA and BP-1
  // uses none of them, so BP-1 follows directly at 102 and 103 stays empty.
  EXPECT_EQ(Point(m, 3, 101), "6|0|BPA|AUFBAU");
  EXPECT_EQ(Point(m, 3, 102), "7.7|1.1|BP-1|R0.5");
  // Marker "5" lands on index 6. Its code is what follows the last "_" of the layer name, in upper
  // case: "VT_PUNKTE_hl" gives "HL", not "PUNKTE_HL".
  EXPECT_EQ(Point(m, 3, 6), "12.6|-1.25|HL|HECK LINKS");
  // A numbered marker 0 lands on point 1 (the trailer has no coupling point of its own);
  // the code of a layer without "_" is the whole name.
  EXPECT_EQ(Point(m, 3, 1), "0|0|OHNE UNTERSTRICH|KÖNIGSZAPFEN");
  EXPECT_EQ(Point(m, 3, 103), "0|0||");
  EXPECT_FALSE(HasTempSet(*w.document));
  EXPECT_TRUE(w.Routed().empty());
  EXPECT_TRUE(w.Boxes().empty());
}

// Drives the read combination and the same combination as the shared scenario defines it
// along one track: the reader's geometry must be what the simulation expects.
void ExpectDrivesLike(model::Model& read, const std::vector<scenarios::UnitSpec>& units) {
  const std::vector<model::PunktXY> track = scenarios::LeftTurn(15.0, 12.0, 25.0, 0.5);
  model::Model reference;
  // The reference is built from the scenario's unit list and takes nothing from the drawing, so a
  // wrong length or coupling point in the read model shows up as a difference in the positions
  // below.
  scenarios::SetCombination(reference, units);
  model::DriveAlong(read, track);
  model::DriveAlong(reference, track);

  const std::int32_t last_unit = read.FzgEinheiten.UBound();
  // The loops index the reference by the read model's units, so unequal counts must stop here. An
  // ASSERT leaves only this helper, not the calling test, and it compiles only because the helper
  // returns void.
  ASSERT_EQ(last_unit, static_cast<std::int32_t>(units.size()));
  const auto stations = static_cast<std::int32_t>(track.size());
  double rear_heading_change = 0.0;
  for (std::int32_t s = 0; s + 1 < stations; ++s) {
    for (std::int32_t u = 1; u <= last_unit; ++u) {
      const model::FzgPosition& a = read.FzgPositionen(u, s);
      const model::FzgPosition& b = reference.FzgPositionen(u, s);
      // Both models run through the same simulation with what should be the same input, hence the
      // very tight 1e-12. The 1e-9 used below compares points that were reached by different
      // calculations.
      ASSERT_NEAR(a.X, b.X, 1e-12) << "unit " << u << " station " << s;
      ASSERT_NEAR(a.Y, b.Y, 1e-12);
      ASSERT_NEAR(a.Winkel, b.Winkel, 1e-12);
      ASSERT_NEAR(a.Weg, b.Weg, 1e-12);
      if (u < last_unit) {
        // Each unit's reference point must sit on the coupling point of the unit ahead at every
        // station checked, otherwise the combination would come apart while driving. The last unit
        // has none behind it, hence the guard.
        const model::FzgPosition& behind = read.FzgPositionen(u + 1, s);
        ASSERT_NEAR(behind.X, a.AhX, 1e-9) << "unit " << u << " station " << s;
        ASSERT_NEAR(behind.Y, a.AhY, 1e-9);
      }
    }
    // The guided point is stored in the unit's own coordinates. Turned into drawing coordinates,
    // it must lie on the track point of the same station.
    const model::Point3 guided = model::LocalToWorld(read, read.SpurFzg, read.SpurFzgPkt, s);
    ASSERT_NEAR(guided.X, track[static_cast<std::size_t>(s)].X, 1e-9) << "station " << s;
    ASSERT_NEAR(guided.Y, track[static_cast<std::size_t>(s)].Y, 1e-9);
    // Adds up the heading changes from station to station, so station 0 has nothing to compare
    // with. A quarter turn is about 1.57 in radians; the limit of 1.0 leaves room for a trailer
    // still swinging in at the end. A last unit that never turned would give 0 and fail, even if
    // both models agreed.
    if (s > 0) {
      rear_heading_change += std::abs(read.FzgPositionen(last_unit, s).Winkel -
                                      read.FzgPositionen(last_unit, s - 1).Winkel);
    }
  }
  // Through a quarter turn the last unit turns too, by about a quarter.
  EXPECT_GT(rear_heading_change, 1.0);
}

TEST(CombinationReading, ReadSemiTrailerDrivesAsTheSimulationExpects) {
  World w;
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  Place(*w.document, "SA", "Auflieger", {3.3, 0, 0});
  w.PickHandle(zm);
  w.SelectVehicle();
  ExpectDrivesLike(w.model(), scenarios::TractorSemiTrailer());
}

TEST(CombinationReading, ChainOfThreeBlocksTruckDrawbarTrailer) {
  World w;
  w.Use(MakeDrawing(*w.app, {Truck(), Drawbar(), Trailer()}));
  // The insertion points follow from the couplings: -40 plus the hitch at 7 gives -33 for the
  // drawbar, and -33 plus the turntable at 3 gives -30 for the trailer.
  const std::string lkw = Place(*w.document, "LKW", "LKW", {-40, 5, 0});
  const std::string ds = Place(*w.document, "DS", "Deichsel", {-33, 5, 0});
  const std::string anh = Place(*w.document, "ANH", "Anhänger", {-30, 5, 0});
  w.PickHandle(lkw);
  w.SelectVehicle();

  EXPECT_EQ(Units(w.model()), (std::vector<std::string>{
                                  "1|RE|40|FZ2|20|1|LKW|0|LKW|" + lkw,
                                  "2|LKW|0|RE|0|5|LKW|2|LKW|" + lkw,
                                  "3|DS|0|RE|0|3|DS|2|Deichsel|" + ds,
                                  "4|AH|0|RE|0|5|ANH|3|Anhänger|" + anh,
                              }));
  EXPECT_EQ(w.form.txt_Fzg.Text(), "LKW-Deichsel-Anhänger");
  EXPECT_EQ(FzgNr(*w.document, lkw), "2");
  EXPECT_EQ(FzgNr(*w.document, ds), "3");
  EXPECT_EQ(FzgNr(*w.document, anh), "4");
  ExpectDrivesLike(w.model(), scenarios::TruckDrawbarTrailer());
}

// A tractor whose fifth wheel lies off its centre line, so that a mirror in either axis
// moves it.
BlockDef OffCentreTractor() {
  BlockDef zm = vehicle_test::Tractor();
  // Relies on the fifth wheel being the third marker that Tractor() returns. If that order
  // changes, another marker is moved and the position worked out in the test below no longer fits.
  zm.markers[2].y = 0.4;
  return zm;
}

// Insert factors and rotation of the tractor. The factors are 1 or -1, so the block is turned or
// mirrored but keeps its size; any other size would be refused.
struct TransformCase {
  const char* name;
  double rotation;  // radians
  double sx, sy;
};

class InsertedTransformed : public testing::TestWithParam<TransformCase> {};

// The coupling window follows the tractor's insert: the semi-trailer drawn at the fifth
// wheel where the rotated or mirrored tractor shows it is found.
TEST_P(InsertedTransformed, KeepsItsTrailer) {
  const TransformCase t = GetParam();
  World w;
  w.Use(MakeDrawing(*w.app, {OffCentreTractor(), vehicle_test::SemiTrailer()}));
  const host::Point at{10.0, -4.0, 0.0};
  // Inserted directly because the mirror factors have to be passed along. The designation must
  // then be filled in by hand in the loop below, or the expected text "Zugmaschine-Auflieger"
  // could not come about.
  const auto zm_ref = w.document->ModelSpace()->InsertBlock(at, "ZM", t.sx, t.sy, 1.0, t.rotation);
  for (const host::AttributePtr& a : zm_ref->GetAttributes()) {
    if (a->TagString() == "FZGBEZ") a->SetTextString("Zugmaschine");
  }
  // The factors are applied first, then the rotation, then the insertion point. For the quarter
  // turn, (3.3, 0.4) becomes (-0.4, 3.3) and lands at (9.6, -0.7). Mirrored in X without rotation
  // it becomes (-3.3, 0.4) and lands at (6.7, -3.6).
  const double lx = t.sx * 3.3, ly = t.sy * 0.4;
  const host::Point fifth_wheel{at.x + std::cos(t.rotation) * lx - std::sin(t.rotation) * ly,
                                at.y + std::sin(t.rotation) * lx + std::cos(t.rotation) * ly, 0.0};
  const std::string sa = Place(*w.document, "SA", "Auflieger", fifth_wheel, t.rotation);
  w.PickHandle(zm_ref->Handle());
  w.SelectVehicle();
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Zugmaschine-Auflieger");
  EXPECT_EQ(w.model().FzgEinheiten.Count(), 3u);
  EXPECT_EQ(FzgNr(*w.document, sa), "3");
  // The streamed front() is evaluated only when the check fails, that is when there is a notice to
  // show, so it is never called on an empty list.
  EXPECT_TRUE(w.Routed().empty()) << w.Routed().front();
}

// 3.5 is a little more than half a turn (about 3.14), so sine and cosine are both negative. The
// last case combines mirror and rotation, where the order of the two steps matters.
INSTANTIATE_TEST_SUITE_P(Transforms, InsertedTransformed,
                         testing::Values(TransformCase{"Plain", 0.0, 1.0, 1.0},
                                         TransformCase{"QuarterTurn", M_PI / 2.0, 1.0, 1.0},
                                         TransformCase{"TurnedPastHalf", 3.5, 1.0, 1.0},
                                         TransformCase{"MirroredInX", 0.0, -1.0, 1.0},
                                         TransformCase{"MirroredInY", 0.0, 1.0, -1.0},
                                         TransformCase{"MirroredAndTurned", 0.5, -1.0, 1.0}),
                         [](const testing::TestParamInfo<TransformCase>& c) {
                           // gtest uses this as the suffix of the test's name, so the names may
                           // hold only letters, digits and underscores and must differ from each
                           // other.
                           return std::string(c.param.name);
                         });

// A block inserted at another scale shows another vehicle than its definition, which is
// what would be driven and drawn: it is not read, and the notice says so. A scaled
// tractor gives no combination; a scaled trailer ends the chain before it.
TEST(CombinationReading, AScaledBlockIsRefusedWithANotice) {
  World w;
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()}));
  const auto zm = w.document->ModelSpace()->InsertBlock({0, 0, 0}, "ZM", 2.0, 2.0, 1.0, 0.0);
  // At scale 2 the fifth wheel appears at 2 × 3.3 = 6.6. The trailer stands there so that the
  // empty result comes from the refused tractor and not from a missing partner.
  Place(*w.document, "SA", "Auflieger", {6.6, 0, 0});
  w.PickHandle(zm->Handle());
  w.SelectVehicle();
  EXPECT_EQ(w.model().FzgEinheiten.Count(), 0u);
  EXPECT_EQ(w.form.txt_Fzg.Text(), "<keines gewählt>");
  ASSERT_EQ(w.Routed().size(), 1u);
  EXPECT_EQ(w.Routed()[0], "kfz_to_array: Fahrzeugblock ZM (" + zm->Handle() +
                               ") ist mit dem Maßstab 2 × 2 eingefügt; gefahren und gezeichnet "
                               "wird das Fahrzeug seiner Blockdefinition in Originalgröße, daher "
                               "wird er nicht gelesen (Maßstab 1 einstellen)");

  World v;
  v.Use(MakeDrawing(*v.app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()}));
  const std::string tractor = Place(*v.document, "ZM", "Zugmaschine", {0, 0, 0});
  // Here only the Y factor differs from 1, which is already enough for a refusal. The insertion
  // point fits the fifth wheel, so the trailer is found first and then turned down, while the
  // tractor's two units remain.
  const auto trailer = v.document->ModelSpace()->InsertBlock({3.3, 0, 0}, "SA", 1.0, 0.5, 1.0, 0.0);
  v.PickHandle(tractor);
  v.SelectVehicle();
  EXPECT_EQ(v.model().FzgEinheiten.Count(), 2u);
  EXPECT_EQ(v.form.txt_Fzg.Text(), "Zugmaschine");
  ASSERT_EQ(v.Routed().size(), 1u);
  // The notice writes its factors with a decimal comma, "0,5", and a factor of one as plain "1".
  // Only the part that names the block and its scale is compared.
  EXPECT_NE(v.Routed()[0].find("Fahrzeugblock SA (" + trailer->Handle() +
                               ") ist mit dem Maßstab 1 × 0,5 eingefügt"),
            std::string::npos)
      << v.Routed()[0];
}

struct CandidateCase {
  bool a_first;  // which of the two trailers is drawn first
  const char* expected;
};

class TwoCandidates : public testing::TestWithParam<CandidateCase> {};

// Both trailers use the same block at the same point, so only the order of drawing tells them
// apart. Running it both ways rules out a choice by designation, which would give the same trailer
// each time.
TEST_P(TwoCandidates, TheFirstInTheHostsOrderIsTaken) {
  World w;
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  std::string a, b;
  if (GetParam().a_first) {
    a = Place(*w.document, "SA", "A", {3.3, 0, 0});
    b = Place(*w.document, "SA", "B", {3.3, 0, 0});
  } else {
    b = Place(*w.document, "SA", "B", {3.3, 0, 0});
    a = Place(*w.document, "SA", "A", {3.3, 0, 0});
  }
  w.PickHandle(zm);
  w.SelectVehicle();
  EXPECT_EQ(w.form.txt_Fzg.Text(), GetParam().expected);
  EXPECT_EQ(w.model().FzgEinheiten.Count(), 3u);
  EXPECT_EQ(FzgNr(*w.document, GetParam().a_first ? a : b), "3");
  // The candidate not taken must keep its empty number; a reader that numbered every block it
  // found would leave "3" here as well.
  EXPECT_EQ(FzgNr(*w.document, GetParam().a_first ? b : a), "");
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoCandidates,
                         testing::Values(CandidateCase{true, "Zugmaschine-A"},
                                         CandidateCase{false, "Zugmaschine-B"}));

TEST(CombinationReading, AChainLeadingBackStopsAtTheBlockAlreadyRead) {
  // The tractor's centre line reaches back under the trailer's coupling point, so the
  // trailer's coupling window finds the tractor again.
  World w;
  BlockDef tractor = vehicle_test::Tractor();
  // The trailer's coupling point lies at 3.3 + 10.0 = 13.3 in the drawing. The line reaches to
  // 15.0 and so passes through the window there.
  tractor.lines.push_back({-1.2, 0.0, 15.0, 0.0});
  BlockDef trailer = vehicle_test::SemiTrailer();
  trailer.markers.push_back({"AH", "Heckkupplung", 10.0, 0.0});
  w.Use(MakeDrawing(*w.app, {tractor, trailer}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  const std::string sa = Place(*w.document, "SA", "Auflieger", {3.3, 0, 0});
  w.PickHandle(zm);
  w.SelectVehicle();

  EXPECT_EQ(w.form.txt_Fzg.Text(), "Zugmaschine-Auflieger");
  EXPECT_EQ(w.model().FzgEinheiten.Count(), 3u);
  EXPECT_EQ(FzgNr(*w.document, zm), "2");
  EXPECT_EQ(FzgNr(*w.document, sa), "3");
  EXPECT_EQ(w.Routed(),
            std::vector<std::string>{"kfz_to_array: Die Kupplung von Fahrzeugblock SA (" + sa +
                                     ") führt zurück zum bereits gelesenen Fahrzeugblock " + zm +
                                     "; die Fahrzeugzusammenstellung endet hier"});
  EXPECT_EQ(w.model().FzgGewaehlt, ui::kTrue);

  // A new block in the same window is still followed, silently.
  w.input->PushPick(host::PickAnswer::Handle(zm));
  // Placed at 13.3, on the trailer's coupling point, where the window now holds both the tractor
  // already read and this new block. The chain must pass over the first and go on with the second.
  const std::string next = Place(*w.document, "SA", "Zweiter", {13.3, 0, 0});
  w.SelectVehicle();
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Zugmaschine-Auflieger-Zweiter");
  EXPECT_EQ(w.model().FzgEinheiten.Count(), 4u);
  EXPECT_EQ(FzgNr(*w.document, next), "4");
  // The count covers both readings, so a size of 1 means that the second one added no notice to
  // the first.
  EXPECT_EQ(w.Routed().size(), 1u);
}

TEST(CombinationReading, ADragPointTextTooShortToCutEndsTheChainWithANotice) {
  World w;
  BlockDef trailer = vehicle_test::SemiTrailer();
  // Cutting off the first and the last character needs at least two. "()" would leave an empty
  // type, but "X" has nothing left for the second cut, and the reading fails at this point.
  trailer.markers[0].bez = "X";
  trailer.markers.push_back({"AH", "Heckkupplung", 12.0, 0.0});
  trailer.lines.push_back({11.5, 0.0, 12.5, 0.0});
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), trailer, vehicle_test::SemiTrailer("SB")}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  const std::string sa = Place(*w.document, "SA", "Auflieger", {3.3, 0, 0});
  // Stands on the trailer's coupling point, 3.3 + 12.0 = 15.3, and would be the next block. That
  // it stays out shows that the failure ended the chain.
  const std::string sb = Place(*w.document, "SB", "Dahinter", {15.3, 0, 0});
  w.PickHandle(zm);
  w.SelectVehicle();

  EXPECT_EQ(w.Routed(),
            std::vector<std::string>{"kfz_to_array: Invalid procedure call or argument"});
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Zugmaschine-Auflieger");
  ASSERT_EQ(w.model().FzgEinheiten.Count(), 3u);
  // The unit keeps what was written before the failure.
  EXPECT_EQ(Described(w.model().FzgEinheiten(3)), "3||||0|7.7|SA|2|Auflieger|" + sa);
  EXPECT_EQ(FzgNr(*w.document, sb), "");
  EXPECT_FALSE(HasTempSet(*w.document));
}

TEST(CombinationReading, ANumberedMarkerOf99StopsThePointTables) {
  World w;
  BlockDef middle = vehicle_test::SemiTrailer("SA");
  middle.markers.push_back({"AH", "Heckkupplung", 12.0, 0.0});
  middle.markers.push_back({"5", "a", 1.0, 1.0, "VT_x"});
  middle.markers.push_back({"98", "b", 2.0, 1.0, "VT_y"});
  // With the shift by one, 98 still goes to index 99, but 99 would go to 100, the slot that holds
  // BP. The "3" comes after it in the block on purpose, to show that filling stops at once.
  middle.markers.push_back({"99", "c", 3.0, 1.0, "VT_z"});
  middle.markers.push_back({"3", "d", 4.0, 1.0, "VT_w"});
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), middle, vehicle_test::SemiTrailer("SB")}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  Place(*w.document, "SA", "Auflieger", {3.3, 0, 0});
  Place(*w.document, "SB", "Dahinter", {15.3, 0, 0});
  w.PickHandle(zm);
  w.SelectVehicle();

  EXPECT_EQ(w.Boxes(),
            std::vector<std::string>{"ZUVA - Fehler: Zu hohe Karosseriepunktnummer (>89)"});
  const model::Model& m = w.model();
  ASSERT_EQ(m.FzgEinheiten.Count(), 4u);
  EXPECT_EQ(Point(m, 3, 6), "1|1|X|A");
  EXPECT_EQ(Point(m, 3, 99), "2|1|Y|B");
  EXPECT_EQ(Point(m, 3, 4), "0|0||");    // after the 99: not written
  EXPECT_EQ(Point(m, 4, 100), "0|0||");  // later units: not built
  // The table has a row for each of the four units although the last one is not filled, so looking
  // up unit 4 stays within its bounds.
  EXPECT_EQ(m.FzgPunkte.UBound(1), 4);
  EXPECT_EQ(m.FzgGewaehlt, ui::kTrue);  // the combination is taken all the same
}

TEST(CombinationReading, ReadingAgainGivesTheSameRecordsAndNothingOfTheLastOne) {
  World w;
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  Place(*w.document, "SA", "Auflieger", {3.3, 0, 0});
  const std::string alone = Place(*w.document, "SA", "Einzeln", {100, 0, 0});
  w.PickHandle(zm);
  w.SelectVehicle();
  const std::vector<std::string> first = Units(w.model());
  // A copy is needed because the next reading fills the model's own table anew; a reference to it
  // would compare the table with itself.
  const std::vector<model::FzgPunkt> points(w.model().FzgPunkte.Elements().begin(),
                                            w.model().FzgPunkte.Elements().end());
  w.PickHandle(zm);
  w.SelectVehicle();
  EXPECT_EQ(Units(w.model()), first);
  ASSERT_EQ(w.model().FzgPunkte.Count(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(w.model().FzgPunkte.Elements()[i].X, points[i].X);
    EXPECT_EQ(w.model().FzgPunkte.Elements()[i].Kennung, points[i].Kennung);
  }

  w.PickHandle(alone);
  w.SelectVehicle();
  // A trailer picked on its own becomes unit 1, and its eighth field is 0 instead of the 2 it has
  // behind a tractor. The three units of the reading before must be gone.
  EXPECT_EQ(Units(w.model()), std::vector<std::string>{"1|SA|0|RE|0|7.7|SA|0|Einzeln|" + alone});
  EXPECT_EQ(w.model().FzgPunkte.UBound(1), 1);
  // Unit 1 had the tractor's coupling point here before; the empty entry shows that it was cleared
  // and not carried over.
  EXPECT_EQ(Point(w.model(), 1, 1), "0|0||");
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Einzeln");
}

TEST(CombinationReading, ShowsItsProgressAndLeavesNoSelectionSetBehind) {
  World w;
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  Place(*w.document, "SA", "Auflieger", {3.3, 0, 0});
  // A set of that name left over from elsewhere is replaced.
  w.document->SelectionSets()->Add(vehicle::kTempSelectionSet);
  std::vector<std::string> seen;
  // Takes a snapshot each time the command lets the message loop run: the status text, then one
  // sign for each button, "+" for enabled and "-" for disabled. It must be set before the vehicle
  // is selected, since the steps are visible only during that call.
  w.app->SetMessageLoop([&] {
    seen.push_back(w.form.Lb_Status.Caption() + (w.form.Cmd_select_car.Enabled() ? " +" : " -") +
                   (w.form.CMD_SELECT_PLINE.Enabled() ? "+" : "-"));
  });
  w.PickHandle(zm);
  w.SelectVehicle();
  // Each designation added to txt_Fzg lets the message loop run once.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Fahrzeugzusammenstellung 0  von 1 / 00:00:00 --");
  // The total grows with the chain: 1 at the start, 2 once the trailer behind the tractor is
  // known. The text is searched for because its place among the snapshots is not fixed.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Fahrzeugzusammenstellung 1  von 2 / 00:00:00 --"),
            seen.end());
  // The idle text and both buttons must be restored at the end, otherwise the dialog would stay
  // locked after a reading.
  EXPECT_EQ(w.form.Lb_Status.Caption(), ui::kStatusIdle);
  EXPECT_TRUE(w.form.Cmd_select_car.Enabled());
  EXPECT_TRUE(w.form.CMD_SELECT_PLINE.Enabled());
  EXPECT_FALSE(HasTempSet(*w.document));
  EXPECT_EQ(w.model().FzgEinheiten.Count(), 3u);
}

}  // namespace

namespace {

// One pair of marker texts and what is read from them. An empty notice means that nothing may be
// reported.
struct TextCase {
  const char* name;
  const char* lp;  // text of the steering-point marker
  const char* ap;  // text of the drag-point marker
  // Steering unit: MaxLenkwinkel|LenkzeitMax; body: EinheitTyp; or the notice.
  const char* steering;
  const char* body_type;
  const char* notice;
};

class MarkerTexts : public testing::TestWithParam<TextCase> {};

TEST_P(MarkerTexts, GiveTheSteeringLimitsAndTheUnitType) {
  const TextCase& c = GetParam();
  World w;
  BlockDef lkw{"LKW",
               {{"LP", c.lp, 0.0, 0.0}, {"AP", c.ap, 4.0, 0.0}},
               {{-1, -1.2, 9, -1.2}, {-1, 1.2, 9, 1.2}}};
  w.Use(MakeDrawing(*w.app, {lkw}));
  w.PickHandle(Place(*w.document, "LKW", "Lkw", {0, 0, 0}));
  w.SelectVehicle();
  // Two units are expected even when the drag point text cannot be cut: its record exists by then,
  // with an empty type. The assertion also protects the element access below.
  ASSERT_EQ(w.model().FzgEinheiten.Count(), 2u);
  const model::FzgEinheit& steering = w.model().FzgEinheiten(1);
  // The steering angle is kept as text and the time as a number, so a missing angle shows as ""
  // and a missing time as 0: "L" gives "|0".
  EXPECT_EQ(steering.MaxLenkwinkel + "|" + Num(steering.LenkzeitMax), c.steering);
  EXPECT_EQ(w.model().FzgEinheiten(2).EinheitTyp, c.body_type);
  if (*c.notice == '\0') {
    EXPECT_TRUE(w.Routed().empty());
  } else {
    EXPECT_EQ(w.Routed(), std::vector<std::string>{c.notice});
  }
}

// The steering text loses its first character and is split at "/": "L30/2.5/9" gives 30 and 2.5,
// and the third field is ignored. In "L30/2,5" the number ends at the comma, which leaves 2. The
// drag point text loses its first and last character.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkerTexts,
    testing::Values(TextCase{"usual", "L45/25.5", "(ZM)", "45|25.5", "ZM", ""},
                    // The limit is read with "." whatever the locale, up to what is no number.
                    TextCase{"limit_with_comma", "L30/2,5", "(ZM)", "30|2", "ZM", ""},
                    TextCase{"more_fields", "L30/2.5/9", "(ZM)", "30|2.5", "ZM", ""},
                    TextCase{"no_limit", "L30", "(ZM)", "30|0", "ZM", ""},
                    TextCase{"only_the_skipped_character", "L", "(ZM)", "|0", "ZM", ""},
                    TextCase{"empty", "", "()", "|0", "", ""},
                    // Characters, not bytes, are cut off (the texts are upper-cased first).
                    TextCase{"umlauts", "ü35/1.5", "äZMö", "35|1.5", "ZM", ""},
                    TextCase{"umlaut_inside", "L35", "(Ä)", "35|0", "Ä", ""},
                    TextCase{"drag_text_too_short", "L35", "X", "35|0", "",
                             "kfz_to_array: Invalid procedure call or argument"}),
    [](const testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

TEST(CombinationReading, AUnitWithoutMarkersEndsThePointTablesSilently) {
  World w;
  // The trailer has a line through its origin but no marker at all.
  w.Use(MakeDrawing(*w.app, {vehicle_test::Tractor(), BlockDef{"PLAIN", {}, {{-0.5, 0, 6, 0}}}}));
  const std::string zm = Place(*w.document, "ZM", "Zugmaschine", {0, 0, 0});
  const std::string plain = Place(*w.document, "PLAIN", "Ohne Marken", {3.3, 0, 0});
  w.PickHandle(zm);
  w.SelectVehicle();
  ASSERT_EQ(w.model().FzgEinheiten.Count(), 3u);
  // With no marker there is no length, no type and no handle in the record, but block name and
  // designation are there, and the block still gets its number 3.
  EXPECT_EQ(Described(w.model().FzgEinheiten(3)), "3||||0|0|PLAIN|2|Ohne Marken|");
  EXPECT_EQ(FzgNr(*w.document, plain), "3");
  // Units ahead of the one without markers keep their points; its own row stays empty.
  EXPECT_EQ(Point(w.model(), 2, 100), "0|0|BP|BPK");
  EXPECT_EQ(Point(w.model(), 3, 100), "0|0||");
  EXPECT_TRUE(w.Routed().empty());
  EXPECT_TRUE(w.Boxes().empty());
}

}  // namespace
