// The diagram engines called on a document, the model and an options value alone, without
// the dialog: after the same drive in two worlds, each engine draws what its button draws
// at the same base point and with the same prefix and suffix, reports what the dialog's
// message output shows, and leaves the dialog of its own world untouched (whose naming
// differs, so that a name read from it would show).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diagram_world.h"
#include "diagrams/engines.h"
#include "host/collection.h"

namespace {

using diagram_test::DiagramWorld;

const drawing::LayerNaming kNaming{"P1_", "_A"};

// Model space as a list of lines, one an entity, in drawing order: its kind, layer and
// colour and what places it (to 12 digits).
std::vector<std::string> Picture(host::Document& doc) {
  std::vector<std::string> lines;
  for (const host::EntityPtr& e : host::Items(doc.ModelSpace())) {
    std::ostringstream out;
    out.precision(12);
    out << e->ObjectName() << " " << e->Layer() << " " << e->Color();
    if (auto l = std::dynamic_pointer_cast<host::LightweightPolyline>(e)) {
      for (double v : l->Coordinates()) out << " " << v;
    } else if (auto line = std::dynamic_pointer_cast<host::Line>(e)) {
      out << " " << line->StartPoint().x << " " << line->StartPoint().y << " " << line->EndPoint().x
          << " " << line->EndPoint().y;
    } else if (auto t = std::dynamic_pointer_cast<host::Text>(e)) {
      out << " " << t->TextString() << " " << t->Height() << " " << static_cast<int>(t->Alignment())
          << " " << t->TextAlignmentPoint().x << " " << t->TextAlignmentPoint().y;
    }
    lines.push_back(out.str());
  }
  return lines;
}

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

struct Case {
  const char* name;
  const char* max_angle;  // MaxLenkwinkel of the first unit
  // Types the dialog's inputs and presses the button.
  std::function<void(ui::F_MAIN&)> click;
  // The same drawing by its engine, with the numbers those inputs hold; what it returns.
  std::function<bool(DiagramEngines&)> engine;
  std::size_t least_entities;  // drawn, at least
  std::size_t messages;
};

class DiagramEngineCases : public DiagramEngines, public testing::WithParamInterface<Case> {};

TEST_P(DiagramEngineCases, DrawWhatTheButtonDrawsAndReportWhatItReports) {
  const Case& c = GetParam();
  Drive(c.max_angle);
  const std::size_t before = Picture(doc()).size();
  dialog.AnswerPoint(100.0, 50.0);
  c.click(dialog.form);
  EXPECT_TRUE(c.engine(*this));

  const std::vector<std::string> drawn = Picture(doc());
  EXPECT_GE(drawn.size() - before, c.least_entities);
  EXPECT_EQ(drawn, Picture(*dialog.document));
  EXPECT_EQ(alone.CurrentLayer(), dialog.CurrentLayer());
  EXPECT_EQ(alone.CurrentLayer().substr(0, 3), "P1_");
  EXPECT_EQ(reported.size(), c.messages);
  EXPECT_EQ(reported, routed);
  ExpectAloneDialogUntouched();
}

bool Angle(DiagramEngines& t) {
  return diagrams::DrawSteeringAngleDiagram(t.m(), t.doc(),
                                            t.With(diagrams::SteeringAngleOptions{}));
}

const Case kCases[] = {
    {"angle_in_degrees", "30", [](ui::F_MAIN& f) { f.CMD_Diag_LW.DoClick(); }, Angle, 3, 0},
    // A maximum that is no number: the curve without its lines, and the note why.
    {"angle_without_limit", "viel", [](ui::F_MAIN& f) { f.CMD_Diag_LW.DoClick(); }, Angle, 1, 1},
    // Units the other way round, in radians.
    {"angle_of_the_trailer_in_radians", "30",
     [](ui::F_MAIN& f) {
       f.Txt_Fzg1.SetText("3");
       f.Txt_Tzg2.SetText("2");
       f.txt_fakt.SetText("3,14159265358979");
       f.CMD_Diag_LW.DoClick();
     },
     [](DiagramEngines& t) {
       diagrams::SteeringAngleOptions o;
       o.unit_a = 3;
       o.unit_b = 2;
       o.factor = 3.14159265358979;
       return diagrams::DrawSteeringAngleDiagram(t.m(), t.doc(), t.With(o));
     },
     3, 0},
    {"rate_smoothed", "30",
     [](ui::F_MAIN& f) {
       f.Cb_ms.DoType("2,5");
       f.Cb_Glt_P.DoType("3");
       f.CMD_Diag_LZ.DoClick();
     },
     [](DiagramEngines& t) {
       diagrams::SteeringTimeOptions o;
       o.speed = 2.5;
       o.half_width = 3;
       return diagrams::DrawSteeringTimeDiagram(t.m(), t.doc(), t.With(o));
     },
     2, 0},
    {"grid_with_fractions", "30",
     [](ui::F_MAIN& f) {
       f.Cb_Diag_Raster_Ver.SetText("12,5");
       f.Cb_Diag_Raster_Hor.SetText("7");
       f.Cb_Diag_TxtH.SetText("0,75");
       f.cmd_diag_raster.DoClick();
     },
     [](DiagramEngines& t) {
       diagrams::GridOptions o;
       o.vertical = 12.5;
       o.horizontal = 7.0;
       o.text_height = 0.75;
       return diagrams::DrawGrid(t.m(), t.doc(), t.With(o));
     },
     40, 0}};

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
  const std::vector<std::string> before = Picture(doc());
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
  EXPECT_EQ(Picture(doc()), before);
  EXPECT_EQ(alone.Layers(), layers);
  EXPECT_EQ(dialog.Layers(), layers);
  EXPECT_EQ(dialog.input->prompts().size(), prompts);
  ExpectAloneDialogUntouched();
}

}  // namespace
