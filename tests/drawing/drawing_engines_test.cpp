// The drawing engines called on a document, the model and an options value alone, without
// the dialog: each gives the drawing the dialog's buttons give in a twin world with the
// same prefix and suffix, reports what the dialog's message log shows, and leaves the
// dialog it was not given untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drawing/axis_lines.h"
#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"
#include "station_world.h"
#include "support/model_space.h"
#include "ui/drawing_options.h"
#include "ui/messages.h"

namespace {

using station_test::World;
using test_support::ModelSpacePicture;

const drawing::LayerNaming kNaming{"P1_", "_A"};

// A message as the dialog's log routes it: its text and its kind.
using Routed = std::pair<std::string, std::int16_t>;

class DrawingEngines : public testing::Test {
 protected:
  DrawingEngines() {
    for (World* w : {&dialog, &alone}) {
      model::Model& m = w->m();
      // A low maximum, so that the turn's stations are exceedances; wheels the drawing
      // passes over (notices) and one whose block is missing (an error).
      m.FzgEinheiten(1).MaxLenkwinkel = "5";
      m.FzgPunkte(2, 120) = {0.5, 0.0, "BP-X", "#RAD"};
      m.FzgPunkte(1, 100) = {0.0, 0.0, "BP-Z", "#RAD/LW"};
      m.FzgPunkte(3, 120) = {0.5, 0.0, "BP-W", "#FEHLT/LW"};
    }
    dialog.form().TXT_LayerNamePS[0].SetText(kNaming.prefix);
    dialog.form().TXT_LayerNamePS[1].SetText(kNaming.suffix);
    dialog.world.addin.messages().Routing = [this](std::string_view text, std::int16_t kind) {
      routed.emplace_back(std::string(text), kind);
    };
    options.layers = kNaming;
    options.locale = alone.world.addin.locale();
    options.report = [this](std::string_view text, drawing::MessageKind kind) {
      reported.emplace_back(std::string(text),
                            kind == drawing::MessageKind::kNotice ? ui::kNotice : ui::kError);
    };
    options.show_status = [this](std::string_view text) { shown.emplace_back(text); };
  }

  // Nothing reached the dialog of the world the engines ran in without it.
  void ExpectAloneDialogUntouched() {
    EXPECT_TRUE(alone.Log().empty()) << alone.Log().front();
    EXPECT_EQ(alone.form().Lb_Status.Caption(), status_before);
  }

  World dialog;
  World alone;
  const std::string status_before = alone.form().Lb_Status.Caption();
  drawing::VehicleDrawingOptions options;
  std::vector<Routed> routed;
  std::vector<Routed> reported;
  std::vector<std::string> shown;
};

TEST_F(DrawingEngines, TheVehicleAtAStationIsWhatTheDrawButtonDrawsAndReports) {
  const std::int32_t last = drawing::LastStation(alone.m());
  // Before the track, inside the turn, beyond the last station (held to it).
  for (const std::int32_t asked : {-3, last / 2, last + 5}) {
    SCOPED_TRACE(asked);
    routed.clear();
    reported.clear();
    shown.clear();
    dialog.form().Cb_Sp.SetText(std::to_string(asked));
    dialog.form().cmd_Sp_fzg_zeichnen.DoClick();

    std::int32_t s = asked;
    const drawing::StationDrawing done =
        drawing::DrawVehicleAt(alone.m(), alone.doc(), options, s, true);
    EXPECT_EQ(s, std::clamp(asked, drawing::FirstStation(alone.m()), last));
    EXPECT_TRUE(done.drawn);
    EXPECT_EQ(done.blocks, 10);
    EXPECT_EQ(ModelSpacePicture(alone.doc()), ModelSpacePicture(dialog.doc()));
    EXPECT_EQ(alone.doc().ActiveLayer()->Name(), "P1_SP_FZG_A");
    EXPECT_EQ(dialog.doc().ActiveLayer()->Name(), "P1_SP_FZG_A");
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported, routed);
    EXPECT_EQ(reported[0].second, ui::kNotice);
    EXPECT_EQ(reported[2].second, ui::kError);
    ASSERT_EQ(shown, std::vector<std::string>{done.status_text});
    EXPECT_EQ(dialog.form().Lb_Status.Caption(), done.status_text);
  }
  EXPECT_FALSE(alone.Circles().empty());
  ExpectAloneDialogUntouched();
}

TEST_F(DrawingEngines, WithoutADriveResultTheEngineReportsWhyAndTouchesNothing) {
  alone.m().FzgPositionen = {};
  std::int32_t s = 5;
  const drawing::StationDrawing done =
      drawing::DrawVehicleAt(alone.m(), alone.doc(), options, s, true);
  EXPECT_FALSE(done.drawn);
  EXPECT_EQ(reported, (std::vector<Routed>{{std::string(drawing::kNoResult), ui::kError}}));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(alone.EntityCount(), 0);
  ExpectAloneDialogUntouched();
}

TEST_F(DrawingEngines, AxisLinesAndClearingFollowTheNamingAsTheDialogsFormsDo) {
  for (const std::int32_t s : {0, 7, 12}) {
    drawing::DrawVehicleAxes(dialog.form(), 1, s);
    drawing::DrawVehicleAxes(alone.m(), alone.doc(), kNaming, 1, s);
  }
  EXPECT_EQ(alone.On("P1_FZ_ACHS_A").size(), 6u);
  EXPECT_EQ(ModelSpacePicture(alone.doc()), ModelSpacePicture(dialog.doc()));

  // Positions under the naming and under the default names; clearing with the naming
  // erases the first only, in both worlds alike. Inside the turn the steering angle is
  // beyond the maximum: each drawing has its circle.
  std::int32_t s = drawing::LastStation(alone.m()) / 2;
  drawing::DrawVehicleAt(dialog.form(), s, true);
  drawing::DrawVehicleAt(alone.m(), alone.doc(), options, s, true);
  drawing::VehicleDrawingOptions plain = options;
  plain.layers = {};
  drawing::DrawVehicleAt(alone.m(), alone.doc(), plain, s, true);
  dialog.form().TXT_LayerNamePS[0].SetText("ZUVA_");
  dialog.form().TXT_LayerNamePS[1].SetText("");
  drawing::DrawVehicleAt(dialog.form(), s, true);
  dialog.form().TXT_LayerNamePS[0].SetText(kNaming.prefix);
  dialog.form().TXT_LayerNamePS[1].SetText(kNaming.suffix);
  ASSERT_EQ(alone.On("P1_SP_FZG_A").size(), 10u);

  drawing::ClearVehicleLayers(dialog.form());
  drawing::ClearVehicleLayers(alone.doc(), kNaming);
  EXPECT_TRUE(alone.On("P1_SP_FZG_A").empty());
  EXPECT_TRUE(alone.On("P1_FZ_MAXW_A").empty());
  EXPECT_EQ(alone.On("ZUVA_SP_FZG").size(), 10u);
  EXPECT_FALSE(alone.On("ZUVA_FZ_MAXW").empty());
  EXPECT_EQ(ModelSpacePicture(alone.doc()), ModelSpacePicture(dialog.doc()));
  ExpectAloneDialogUntouched();
}

}  // namespace
