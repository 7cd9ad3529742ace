// The exceedance walk called on a document, the model and an options value alone, without
// the dialog: over the same station list it marks the circles the dialog's button marks,
// under the same names, stops where Escape stops the button, and reports what the dialog's
// message log shows, while the dialog of its own world stays as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagrams/engines.h"
#include "diagrams/exceedances.h"
#include "drawing/vehicle_drawing.h"
#include "station_world.h"
#include "ui/messages.h"

namespace {

const drawing::LayerNaming kNaming{"P1_", "_A"};

// The circles of model space in drawing order: layer, colour, centre and radius.
std::vector<std::string> Circles(station_test::World& w) {
  std::vector<std::string> lines;
  for (const auto& c : w.Circles()) {
    std::ostringstream out;
    out.precision(12);
    out << c->Layer() << " " << c->Color() << " " << c->Center().x << " " << c->Center().y << " "
        << c->Radius();
    lines.push_back(out.str());
  }
  return lines;
}

using Routed = std::pair<std::string, std::int16_t>;

struct WalkCase {
  const char* name;
  const char* max_angle;
  int stop_after;        // entries after which Escape is pressed (-1: never)
  std::int64_t checked;  // -1: some, but not all; -2: every station of the list
  std::size_t messages;
};

class ExceedanceEngine : public testing::TestWithParam<WalkCase> {
 protected:
  ExceedanceEngine() {
    diagrams::InstallExceedanceHandler(dialog.world.addin.handlers);
    for (station_test::World* w : {&dialog, &alone}) {
      // Entries that are no station are passed over alike.
      std::vector<std::string> entries = w->form().Cb_Sp.Items();
      entries.insert(entries.begin() + 3, "keine");
      entries.emplace_back("");
      w->form().Cb_Sp.SetItems(entries);
      w->m().FzgEinheiten(1).MaxLenkwinkel = GetParam().max_angle;
    }
    dialog.form().TXT_LayerNamePS[0].SetText(kNaming.prefix);
    dialog.form().TXT_LayerNamePS[1].SetText(kNaming.suffix);
    dialog.world.addin.messages().Routing = [this](std::string_view text, std::int16_t kind) {
      routed.emplace_back(std::string(text), kind);
    };
    dialog.world.app->SetMessageLoop([this] {
      if (++loops == GetParam().stop_after) dialog.form().DoKeyDown(host::kKeyEscape);
    });
  }

  station_test::World dialog;
  station_test::World alone;
  int loops = 0;
  std::vector<Routed> routed;
};

TEST_P(ExceedanceEngine, MarksStopsAndReportsAsTheButtonDoes) {
  const WalkCase& c = GetParam();
  const std::string status_before = alone.form().Lb_Status.Caption();
  const std::vector<std::string> entries = alone.form().Cb_Sp.Items();
  const std::int64_t by_button = diagrams::CMD_Diag_LW_UeberschreitungInSpur_Click(dialog.form());

  std::vector<Routed> reported;
  std::vector<std::string> shown;
  diagrams::ExceedanceWalkOptions options;
  options.drawing.layers = kNaming;
  options.drawing.locale = alone.world.addin.locale();
  options.drawing.report = [&reported](std::string_view text, drawing::MessageKind kind) {
    reported.emplace_back(std::string(text),
                          kind == drawing::MessageKind::kNotice ? ui::kNotice : ui::kError);
  };
  options.drawing.show_status = [&shown](std::string_view text) { shown.emplace_back(text); };
  options.count = [&entries] { return static_cast<std::int32_t>(entries.size()); };
  options.entry = [&entries](std::int32_t k) { return entries[static_cast<std::size_t>(k)]; };
  int visited = 0;
  options.stop = [&visited, &c] { return ++visited == c.stop_after; };
  const std::int64_t by_engine = diagrams::WalkExceedances(alone.m(), alone.doc(), options);

  EXPECT_EQ(by_engine, by_button);
  const auto stations = static_cast<std::int64_t>(entries.size()) - 2;
  if (c.checked == -2) {
    EXPECT_EQ(by_engine, stations);
  } else if (c.checked >= 0) {
    EXPECT_EQ(by_engine, c.checked);
  } else {
    EXPECT_GT(by_engine, 0);
    EXPECT_LT(by_engine, stations);
  }
  EXPECT_EQ(Circles(alone), Circles(dialog));
  if (by_engine > 0) {
    EXPECT_FALSE(Circles(alone).empty());
    EXPECT_EQ(Circles(alone).front().substr(0, 11), "P1_FZ_MAXW_");
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(by_engine));
    EXPECT_EQ(shown.back(), dialog.form().Lb_Status.Caption());
  }
  EXPECT_EQ(reported.size(), c.messages);
  EXPECT_EQ(reported, routed);
  EXPECT_TRUE(alone.Log().empty());
  EXPECT_EQ(alone.form().Lb_Status.Caption(), status_before);
}

INSTANTIATE_TEST_SUITE_P(Walks, ExceedanceEngine,
                         testing::Values(WalkCase{"whole_list", "30", -1, -2, 0},
                                         WalkCase{"stopped_half_way", "30", 30, -1, 0},
                                         WalkCase{"maximum_no_number", "viel", -1, 0, 1}),
                         [](const testing::TestParamInfo<WalkCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
