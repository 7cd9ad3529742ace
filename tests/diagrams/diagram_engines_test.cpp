// The diagram engines called on a document, the model and an options value alone, without
// the dialog: after the same drive in two worlds, each engine draws what its button draws
// at the same base point and with the same prefix and suffix, reports what the dialog's
// message output shows, and leaves the dialog of its own world untouched (whose naming
// differs, so that a name read from it would show).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "diagram_world.h"
#include "diagrams/engines.h"
#include "support/model_space.h"

namespace {

using diagram_test::DiagramWorld;
using test_support::ModelSpacePicture;

const drawing::LayerNaming kNaming{"P1_", "_A"};

class DiagramEngines : public testing::Test {
 public:
  // Both worlds drive the semitrailer through the turn; only the dialog's world shows the
  // naming, and its routed messages from here on are kept.
  void Drive(const std::string& max_angle) {
    for (DiagramWorld* w : {&dialog, &alone}) {
      w->DriveOn(diagram_test::kTurn, "0,5");
      w->Model().FzgEinheiten(1).MaxLenkwinkel = max_angle;
    }
    Prepare();
  }
  void Prepare() {
    dialog.form.TXT_LayerNamePS[0].SetText(kNaming.prefix);
    dialog.form.TXT_LayerNamePS[1].SetText(kNaming.suffix);
    dialog.addin.messages().Routing = [this](std::string_view text, std::int16_t kind) {
      EXPECT_EQ(kind, ui::kNotice);
      routed.emplace_back(text);
    };
    log_before = alone.Log();
    prompts_before = alone.input->prompts().size();
  }
  // The options at the base point the dialog's world answers, named and reported as the
  // dialog's world names and routes.
  template <typename Options>
  Options With(Options options) {
    options.base_point = {100.0, 50.0, 0.0};
    options.layers = kNaming;
    options.locale = alone.addin.locale();
    options.report = [this](std::string_view text) { reported.emplace_back(text); };
    return options;
  }
  const model::Model& m() { return alone.Model(); }
  host::Document& doc() { return *alone.document; }
  void ExpectAloneDialogUntouched() {
    EXPECT_EQ(alone.Log(), log_before);
    EXPECT_EQ(alone.input->prompts().size(), prompts_before);
  }

  DiagramWorld dialog;
  DiagramWorld alone;
  std::vector<std::string> log_before;
  std::size_t prompts_before = 0;
  std::vector<std::string> routed;
  std::vector<std::string> reported;
};

// One thing a person does in the dialog.
using Step = std::function<void(ui::F_MAIN&)>;

// Sets a box's text, as the dialog's own code does.
template <class Box>
Step Set(Box ui::F_MAIN::*box, const char* text) {
  return [box, text](ui::F_MAIN& f) { (f.*box).SetText(text); };
}

// Types into a box, as a person does.
template <class Box>
Step Type(Box ui::F_MAIN::*box, const char* text) {
  return [box, text](ui::F_MAIN& f) { (f.*box).DoType(text); };
}

Step Press(host::CommandButton ui::F_MAIN::*button) {
  return [button](ui::F_MAIN& f) { (f.*button).DoClick(); };
}

// A diagram engine called with the options of a case.
using Engine = std::function<bool(DiagramEngines&)>;

template <class Options>
Engine Drawn(bool (*draw)(const model::Model&, host::Document&, const Options&),
             Options options = {}) {
  return [draw, options](DiagramEngines& t) { return draw(t.m(), t.doc(), t.With(options)); };
}

diagrams::SteeringAngleOptions Angle(std::int32_t unit_a, std::int32_t unit_b, double factor) {
  diagrams::SteeringAngleOptions o;
  o.unit_a = unit_a;
  o.unit_b = unit_b;
  o.factor = factor;
  return o;
}

diagrams::SteeringTimeOptions Rate(double speed, std::int32_t half_width) {
  diagrams::SteeringTimeOptions o;
  o.speed = speed;
  o.half_width = half_width;
  return o;
}

diagrams::GridOptions Grid(double vertical, double horizontal, double text_height) {
  diagrams::GridOptions o;
  o.vertical = vertical;
  o.horizontal = horizontal;
  o.text_height = text_height;
  return o;
}

struct Case {
  const char* name;
  const char* max_angle;  // MaxLenkwinkel of the first unit
  // Types the dialog's inputs and presses the button.
  std::vector<Step> click;
  // The same drawing by its engine, with the numbers those inputs hold; what it returns.
  Engine engine;
  std::size_t least_entities;  // drawn, at least
  std::size_t messages;
};

class DiagramEngineCases : public DiagramEngines, public testing::WithParamInterface<Case> {};

TEST_P(DiagramEngineCases, DrawWhatTheButtonDrawsAndReportWhatItReports) {
  const Case& c = GetParam();
  Drive(c.max_angle);
  const std::size_t before = ModelSpacePicture(doc()).size();
  dialog.AnswerPoint(100.0, 50.0);
  for (const Step& step : c.click) step(dialog.form);
  EXPECT_TRUE(c.engine(*this));

  const std::vector<std::string> drawn = ModelSpacePicture(doc());
  EXPECT_GE(drawn.size() - before, c.least_entities);
  EXPECT_EQ(drawn, ModelSpacePicture(*dialog.document));
  EXPECT_EQ(alone.CurrentLayer(), dialog.CurrentLayer());
  EXPECT_EQ(alone.CurrentLayer().substr(0, 3), "P1_");
  EXPECT_EQ(reported.size(), c.messages);
  EXPECT_EQ(reported, routed);
  ExpectAloneDialogUntouched();
}

using F = ui::F_MAIN;

const Case kCases[] = {
    {"angle_in_degrees",
     "30",
     {Press(&F::CMD_Diag_LW)},
     Drawn(diagrams::DrawSteeringAngleDiagram),
     3,
     0},
    // A maximum that is no number: the curve without its lines, and the note why.
    {"angle_without_limit",
     "viel",
     {Press(&F::CMD_Diag_LW)},
     Drawn(diagrams::DrawSteeringAngleDiagram),
     1,
     1},
    // Units the other way round, in radians.
    {"angle_of_the_trailer_in_radians",
     "30",
     {Set(&F::Txt_Fzg1, "3"), Set(&F::Txt_Tzg2, "2"), Set(&F::txt_fakt, "3,14159265358979"),
      Press(&F::CMD_Diag_LW)},
     Drawn(diagrams::DrawSteeringAngleDiagram, Angle(3, 2, 3.14159265358979)),
     3,
     0},
    {"rate_smoothed",
     "30",
     {Type(&F::Cb_ms, "2,5"), Type(&F::Cb_Glt_P, "3"), Press(&F::CMD_Diag_LZ)},
     Drawn(diagrams::DrawSteeringTimeDiagram, Rate(2.5, 3)),
     2,
     0},
    {"grid_with_fractions",
     "30",
     {Set(&F::Cb_Diag_Raster_Ver, "12,5"), Set(&F::Cb_Diag_Raster_Hor, "7"),
      Set(&F::Cb_Diag_TxtH, "0,75"), Press(&F::cmd_diag_raster)},
     Drawn(diagrams::DrawGrid, Grid(12.5, 7.0, 0.75)),
     40,
     0}};

INSTANTIATE_TEST_SUITE_P(Diagrams, DiagramEngineCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

// With a track picked but not driven each diagram engine says what its button says, in
// the same words, and so does the grid for a spacing too fine to draw; none asks for a
// point, adds a layer or draws.
TEST_F(DiagramEngines, WithoutADriveOrWithTooFineAGridEachEngineRefusesAsItsButtonDoes) {
  for (DiagramWorld* w : {&dialog, &alone}) {
    w->ChooseVehicle();
    w->PickTrack(diagram_test::kTurn);
  }
  dialog.form.cmds(true, true, true);  // past the dialog's own enabling
  Prepare();
  const std::vector<std::string> before = ModelSpacePicture(doc());
  const int layers = alone.Layers();
  const std::size_t prompts = dialog.input->prompts().size();
  dialog.form.CMD_Diag_LW.DoClick();
  dialog.form.CMD_Diag_LZ.DoClick();
  dialog.form.Cb_Diag_Raster_Ver.SetText("0,000001");
  dialog.form.cmd_diag_raster.DoClick();

  EXPECT_FALSE(
      diagrams::DrawSteeringAngleDiagram(m(), doc(), With(diagrams::SteeringAngleOptions{})));
  EXPECT_FALSE(
      diagrams::DrawSteeringTimeDiagram(m(), doc(), With(diagrams::SteeringTimeOptions{})));
  diagrams::GridOptions fine;
  fine.vertical = 0.000001;
  EXPECT_FALSE(diagrams::DrawGrid(m(), doc(), With(fine)));
  ASSERT_EQ(routed.size(), 3u);
  EXPECT_EQ(reported, routed);
  EXPECT_EQ(ModelSpacePicture(doc()), before);
  EXPECT_EQ(alone.Layers(), layers);
  EXPECT_EQ(dialog.Layers(), layers);
  EXPECT_EQ(dialog.input->prompts().size(), prompts);
  ExpectAloneDialogUntouched();
}

}  // namespace
