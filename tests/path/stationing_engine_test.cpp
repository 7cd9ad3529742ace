// The stationing marks without the dialog: the engine on the model and the drawing of a
// world that drove the same track, with the layer naming, the spacing, its unit, the speed
// and the locale as options, draws the path and the marks the dialog's button draws (the
// layer, the points, the mark texts), reports the failures the dialog's message log shows,
// and leaves the dialog of its own world untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/block.h"
#include "host/collection.h"
#include "host/entity.h"
#include "host/layer.h"
#include "path/stationing.h"
#include "path/stationing_marks.h"
#include "scenarios/scenarios.h"
#include "track_world.h"
#include "ui/messages.h"

namespace {

using track_test::World;

constexpr const char* kTurn = "21";  // LWPOLYLINE: 10 straight, a left quarter arc r 10, 10 up

std::unique_ptr<World> DrivenWorld() {
  track_test::WorldOptions options;
  options.drawing = track_test::DataFolder() / "tracks.dxf";
  auto world = std::make_unique<World>(options);
  world->app->SetBlockSearchPath({std::filesystem::absolute(track_test::DataFolder())});
  path::stationing::InstallHandlers(world->addin.handlers);
  model::Model& m = world->Model();
  scenarios::SetCombination(m, scenarios::TractorSemiTrailer());
  m.FzgPunkte(2, 3) = {-1.2, -1.25, "KP", "Ecke vorne links"};
  m.FzgPunkte(2, 4) = {4.8, 1.25, "RP", "Ecke hinten rechts"};
  m.FzgPunkte(3, 5) = {8.5, -1.25, "SP", "Heck links"};
  m.FzgGewaehlt = ui::kTrue;
  for (std::int32_t u = 1; u <= 3; ++u) {
    world->form.Cb_Pl_Fzg.AddItem(std::to_string(u));
    world->form.Cb_Pl_Fzg_Bez.AddItem("Einheit " + std::to_string(u));
  }
  world->PickTrack(kTurn);
  world->form.Cmd_drive.DoClick();
  return world;
}

// Model space from entity `first` on, one line an entity: its kind, layer, colour,
// linetype and lineweight, and what places it (points to 1e-12, the marks' texts).
std::vector<std::string> Picture(World& world, std::int32_t first) {
  std::vector<std::string> lines;
  const host::BlockPtr space = world.document->ModelSpace();
  for (std::int32_t i = first; i < space->Count(); ++i) {
    const host::EntityPtr e = space->Item(i);
    std::ostringstream out;
    out.precision(12);
    out << e->ObjectName() << " " << e->Layer() << " " << e->Color();
    if (auto r = std::dynamic_pointer_cast<host::BlockReference>(e)) {
      out << " " << r->Name() << " " << r->InsertionPoint().x << " " << r->InsertionPoint().y;
      for (const auto& a : r->GetAttributes()) out << " [" << a->TextString() << "]";
    } else if (auto l = std::dynamic_pointer_cast<host::LightweightPolyline>(e)) {
      out << " " << l->Linetype() << " " << l->Lineweight();
      for (double v : l->Coordinates()) out << " " << v;
    }
    lines.push_back(out.str());
  }
  return lines;
}

struct EngineCase {
  const char* name;
  std::int32_t unit;
  std::int32_t point;  // the point's number; the point combo shows it minus one
  const char* spacing;
  const char* unit_text;
  const char* speed;
  const char* prefix;
  const char* suffix;
  bool without_document;  // the add-in has no drawing bound
  std::size_t marks;      // mark insertions expected
  const char* layer;      // the layer of the path and the marks, current afterwards
};

class StationingEngine : public testing::TestWithParam<EngineCase> {};

TEST_P(StationingEngine, DrawsAndReportsWhatTheButtonDoes) {
  const EngineCase& c = GetParam();

  // The dialog: the user chooses the unit, the point, the spacing, its unit and the speed
  // and clicks the button.
  const std::unique_ptr<World> dialog = DrivenWorld();
  const std::int32_t first = dialog->document->ModelSpace()->Count();
  ui::F_MAIN& form = dialog->form;
  form.TXT_LayerNamePS[0].DoType(c.prefix);
  form.TXT_LayerNamePS[1].DoType(c.suffix);
  form.Cb_Pl_Fzg.DoSelect(c.unit - 1);
  const std::vector<std::string>& entries = form.Cb_Pl_Pkt.Items();
  const auto entry = std::find(entries.begin(), entries.end(), std::to_string(c.point - 1));
  ASSERT_NE(entry, entries.end());
  form.Cb_Pl_Pkt.DoSelect(static_cast<std::int32_t>(entry - entries.begin()));
  form.Cb_Dist.DoType(c.spacing);
  form.Cb_Dist_Eh.DoType(c.unit_text);
  form.Cb_ms.DoType(c.speed);
  if (c.without_document) dialog->addin.AcadDoc.reset();
  const std::size_t logged = dialog->Log().size();
  form.Cmd_pl.DoClick();
  const std::vector<std::string> routed(dialog->Log().begin() + static_cast<std::ptrdiff_t>(logged),
                                        dialog->Log().end());

  // The engine: a world that drove the same track, its dialog left as it was.
  const std::unique_ptr<World> alone = DrivenWorld();
  ASSERT_EQ(alone->document->ModelSpace()->Count(), first);
  const std::vector<std::string> log_before = alone->Log();
  const std::string status_before = alone->form.Lb_Status.Caption();
  const std::string layer_before = alone->document->ActiveLayer()->Name();
  std::vector<std::string> reported;
  path::stationing::StationingOptions options;
  options.layers = {c.prefix, c.suffix};
  options.spacing_text = c.spacing;
  options.unit_text = c.unit_text;
  options.speed_text = c.speed;
  options.locale = basic::Locale::DecimalComma();
  options.report.failure = [&](std::string_view routine, int number, std::string_view description) {
    reported.push_back(ui::FuncMessage(routine, number, description));
  };
  const host::DocumentPtr document =
      c.without_document ? host::DocumentPtr() : host::DocumentPtr(alone->document);
  const bool drawn =
      path::stationing::DrawStationing(alone->Model(), document, c.unit, c.point, options);

  const std::vector<std::string> picture = Picture(*alone, first);
  EXPECT_EQ(picture, Picture(*dialog, first));
  EXPECT_EQ(reported, routed);
  EXPECT_EQ(drawn, reported.empty());
  EXPECT_LE(reported.size(), 1u);
  EXPECT_EQ(alone->document->ActiveLayer()->Name(), dialog->document->ActiveLayer()->Name());
  if (drawn) {
    ASSERT_EQ(picture.size(), c.marks + 1);
    EXPECT_EQ(alone->document->ActiveLayer()->Name(), c.layer);
    for (const std::string& line : picture) {
      EXPECT_NE(line.find(std::string(" ") + c.layer + " "), std::string::npos) << line;
    }
  } else {
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(alone->document->ActiveLayer()->Name(), layer_before);
  }
  EXPECT_EQ(alone->Log(), log_before);
  EXPECT_EQ(alone->form.Lb_Status.Caption(), status_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StationingEngine,
    testing::Values(
        EngineCase{"stations", 2, 3, "10", "Pkt", "30", "", "", false, 5, "PL_XXXX"},
        EngineCase{"stations_named", 2, 4, "7", "Pkt", "30", " P1_", "_A ", false, 6, "P1_PL_RP_A"},
        EngineCase{"metres", 2, 4, "5", "m", "30", "ZUVA_", "", false, 7, "ZUVA_PL_RP"},
        EngineCase{"seconds_point_speed", 3, 5, "2", "s", "2.5", "X_", "", false, 6, "X_PL__SP"},
        EngineCase{"path_alone", 3, 5, "40000", "-", "30", "", "_B", false, 0, "PL__SP_B"},
        EngineCase{"negative_spacing", 2, 3, "-5", "m", "30", "", "", false, 0, ""},
        EngineCase{"speed_no_number", 2, 3, "2", "s", "schnell", "", "", false, 0, ""},
        EngineCase{"beyond_16_bits", 2, 3, "40000", "Pkt", "30", "", "", false, 0, ""},
        EngineCase{"without_document", 2, 3, "10", "Pkt", "30", "", "", true, 0, ""}),
    [](const testing::TestParamInfo<EngineCase>& c) { return std::string(c.param.name); });

}  // namespace
