// The exceedance walk through the dialog on the real drawing host: circles at exactly the
// stations whose steering angle exceeds the maximum, the layers cleared first, Escape half
// way, and the cases that draw nothing.

#include "diagrams/exceedances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "drawing/vehicle_drawing.h"
#include "station_world.h"
#include "ui/drawing_options.h"

namespace {

class Exceedances : public testing::Test {
 protected:
  Exceedances() {
    diagrams::InstallExceedanceHandler(w.world.addin.handlers);
    w.world.app->SetMessageLoop([this] {
      ++loops;
      if (loops == escape_at) w.form().DoKeyDown(host::kKeyEscape);
    });
  }
  void Walk() { w.form().CMD_Diag_LW_UeberschreitungInSpur.DoClick(); }
  // The stations whose steering angle exceeds the maximum of 30 degrees.
  std::vector<std::int32_t> Exceeding(std::int32_t below = 1 << 30) {
    std::vector<std::int32_t> stations;
    for (std::int32_t s = 0; s <= drawing::LastStation(w.m()) && s < below; ++s) {
      if (std::fabs(w.Steering(s)) > 30.0) stations.push_back(s);
    }
    return stations;
  }
  // The circles as the stations they stand at.
  std::vector<std::int32_t> Marked() {
    std::vector<std::int32_t> stations;
    for (const auto& circle : w.Circles()) {
      EXPECT_EQ(circle->Radius(), 0.25);
      EXPECT_EQ(circle->Layer(), "FZ_MAXW");
      bool found = false;
      for (std::int32_t s = 0; s <= drawing::LastStation(w.m()) && !found; ++s) {
        const model::Point3 at = model::LocalToWorld(w.m(), 1, 100, s);
        if (circle->Center() == host::Point{at.X, at.Y, 0.0}) {
          stations.push_back(s);
          found = true;
        }
      }
      EXPECT_TRUE(found);
    }
    return stations;
  }

  station_test::World w;
  int loops = 0;
  int escape_at = -1;
};

TEST_F(Exceedances, MarkEveryExceedingStationOnceAndDrawNothingElse) {
  const std::vector<std::int32_t> expected = Exceeding();
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), static_cast<std::size_t>(drawing::LastStation(w.m())));
  w.form().Cb_Sp.SetText("3");
  w.form().cmd_Sp_fzg_zeichnen.DoClick();  // an old position, erased by the walk
  Walk();
  EXPECT_EQ(Marked(), expected);
  EXPECT_EQ(static_cast<std::int32_t>(w.Blocks().size()), 0);
  EXPECT_EQ(w.EntityCount(), static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(w.doc().ActiveLayer()->Name(), "SP_FZG");
  EXPECT_TRUE(w.Log().empty());
  // The last station's steering angle stays in view; the progress state is idle.
  const std::int32_t last = drawing::LastStation(w.m());
  std::int32_t s = last;
  EXPECT_EQ(w.form().Lb_Status.Caption(), drawing::DrawVehicleAt(w.form(), s, false).status_text);
  EXPECT_TRUE(w.form().StatusTitel.empty());
  EXPECT_GE(loops, last + 1);  // the message loop ran after every station

  // A second run gives the same circles, not twice as many.
  w.world.addin.handlers.CMD_Diag_LW_UeberschreitungInSpur_Click(w.form());
  EXPECT_EQ(Marked(), expected);
}

TEST_F(Exceedances, EscapeStopsTheWalkAfterTheCurrentStationAndLeavesTheFlagFalse) {
  // Escape during the turn, after the middle one of the exceeding stations.
  const std::vector<std::int32_t> all = Exceeding();
  const std::int32_t half = all[all.size() / 2] + 1;
  escape_at = half;  // the message loop runs once after every entry: here after entry half - 1
  Walk();
  EXPECT_EQ(Marked(), Exceeding(half));
  EXPECT_EQ(w.form().CancelFlag, ui::kFalse);
  ASSERT_FALSE(Exceeding(half).empty());
  ASSERT_NE(Exceeding(half), Exceeding());

  // The next walk is not stopped by the earlier Escape.
  escape_at = -1;
  Walk();
  EXPECT_EQ(Marked(), Exceeding());
}

TEST_F(Exceedances, EntriesThatAreNoNumberArePassedOverAndAnEmptyListOnlyClears) {
  std::vector<std::string> entries = w.form().Cb_Sp.Items();
  entries.insert(entries.begin() + 3, "abc");
  entries.insert(entries.begin(), "");
  w.form().Cb_Sp.SetItems(entries);
  Walk();
  EXPECT_EQ(Marked(), Exceeding());

  w.form().Cb_Sp.Clear();
  Walk();
  EXPECT_EQ(w.EntityCount(), 0);
  EXPECT_TRUE(w.Log().empty());
}

TEST_F(Exceedances, AVehicleWithoutAMaximumOrATrackThatStaysWithinItGetsNoCircle) {
  for (const char* max : {"0", "90"}) {
    w.m().FzgEinheiten(1).MaxLenkwinkel = max;
    Walk();
    EXPECT_EQ(w.EntityCount(), 0) << max;
  }
  EXPECT_TRUE(w.Log().empty());
}

TEST_F(Exceedances, WithoutADriveResultOrANumericMaximumTheWalkSaysWhyOnceAndDrawsNothing) {
  Walk();
  ASSERT_FALSE(w.Circles().empty());
  w.m().FzgEinheiten(1).MaxLenkwinkel = "L30";
  Walk();
  EXPECT_EQ(w.EntityCount(), 0);  // the layers were cleared all the same
  ASSERT_EQ(w.Log().size(), 1u);
  EXPECT_EQ(w.Log()[0], diagrams::kNoLimit);

  w.m().FzgEinheiten(1).MaxLenkwinkel = "30";
  w.m().FzgPositionen = {};
  Walk();
  ASSERT_EQ(w.Log().size(), 2u);
  EXPECT_EQ(w.Log()[1], drawing::kNoResult);
  EXPECT_EQ(w.form().Lb_Status.Caption(), "Keine Funktion aktiv");
}

}  // namespace
