// The track conversion without the dialog: the engine on a drawing read from the same
// fixture, with the spacing and locale as options and its reports collected, gives the
// stations, the trace, the notices and the failures the dialog's pick gives (the routed
// lines formatted as the message log formats them).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/application.h"
#include "cad/visual_lisp.h"
#include "path/track_points.h"
#include "track_world.h"
#include "ui/messages.h"

namespace {

using track_test::World;

struct EngineCase {
  const char* name;
  const char* handle;
  const char* spacing;    // as typed into the dialog
  bool without_document;  // the add-in has no drawing bound
};

class TrackEngine : public testing::TestWithParam<EngineCase> {};

TEST_P(TrackEngine, GivesWhatThePickInTheDialogGives) {
  const EngineCase& c = GetParam();
  const auto drawing = track_test::DataFolder() / "tracks.dxf";

  // The dialog: the user types the spacing and picks the curve.
  track_test::WorldOptions dialog_options;
  dialog_options.drawing = drawing;
  World world(dialog_options);
  world.TypeSpacing(c.spacing);
  const std::vector<std::string> entries_before = world.form.Cb_Sp.Items();
  if (c.without_document) {
    host::EntityPtr entity =
        std::dynamic_pointer_cast<host::Entity>(world.document->HandleToObject(c.handle));
    world.addin.AcadDoc.reset();
    path::PLINE_to_POINTARRAY(world.form, entity);
  } else {
    world.PickTrack(c.handle);
  }

  // The engine: its own host on the same drawing, the host's Lisp, no dialog.
  const std::shared_ptr<cad::Application> app = cad::Application::Create();
  const std::shared_ptr<cad::Document> document = app->Open(drawing);
  const std::weak_ptr<cad::Application> weak = app;
  app->InterfaceObjects().Register("VL.Application.16", [weak](host::Application&) {
    return std::static_pointer_cast<host::Object>(cad::MakeVisualLisp(weak));
  });
  host::EntityPtr entity =
      std::dynamic_pointer_cast<host::Entity>(document->HandleToObject(c.handle));
  ASSERT_TRUE(entity);

  std::vector<std::string> log, notices, events;
  std::int32_t stations = -1;
  path::TrackOptions options;
  options.spacing = world.Model().Schrittweite;
  options.locale = basic::Locale::DecimalComma();
  path::TrackReport& report = options.report;
  report.trace = [&](std::string_view text) { log.emplace_back(text); };
  report.notice = [&](std::string_view text) { notices.emplace_back(text); };
  report.failure = [&](std::string_view routine, int number, std::string_view description) {
    log.push_back(ui::FuncMessage(routine, number, description));
  };
  report.progress_start = [&](std::string_view title, double, double, std::string_view) {
    events.emplace_back(title);
  };
  report.stations = [&](std::int32_t count) {
    stations = count;
    events.emplace_back("stations");
  };
  report.progress_end = [&] { events.emplace_back("end"); };

  model::Model m;
  const host::DocumentPtr bound =
      c.without_document ? host::DocumentPtr() : host::DocumentPtr(document);
  const bool converted = path::TrackToPoints(m, bound, entity, options);

  EXPECT_EQ(log, world.Log());
  std::vector<std::string> boxes;
  for (const auto& box : world.windows.boxes()) boxes.push_back(box.text);
  EXPECT_EQ(notices, boxes);
  const model::Model& shown = world.Model();
  ASSERT_EQ(m.SpurPunkte.IsAllocated(), shown.SpurPunkte.IsAllocated());
  EXPECT_EQ(converted, shown.SpurPunkte.IsAllocated());
  EXPECT_EQ(!entity, c.without_document ? false : !world.track->SpurObjekt);
  if (!converted) {
    EXPECT_EQ(stations, -1);
    EXPECT_EQ(world.form.Cb_Sp.Items(), entries_before);
    return;
  }
  ASSERT_EQ(m.SpurPunkte.LBound(), shown.SpurPunkte.LBound());
  ASSERT_EQ(m.SpurPunkte.UBound(), shown.SpurPunkte.UBound());
  for (std::int32_t k = m.SpurPunkte.LBound(); k <= m.SpurPunkte.UBound(); ++k) {
    EXPECT_EQ(m.SpurPunkte(k).X, shown.SpurPunkte(k).X) << k;
    EXPECT_EQ(m.SpurPunkte(k).Y, shown.SpurPunkte(k).Y) << k;
  }
  EXPECT_EQ(path::StationEntries(stations), world.form.Cb_Sp.Items());
  // Two progress steps, then the stations, told while the progress still shows.
  EXPECT_EQ(events, (std::vector<std::string>{"Punkte generieren ", "Einsammeln der Punkte",
                                              "stations", "end"}));
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackEngine,
                         testing::Values(EngineCase{"lwpolyline_arc", "21", "1.0", false},
                                         EngineCase{"polyline3d_fine", "28", "0,3", false},
                                         EngineCase{"spline", "2C", "0,5", false},
                                         EngineCase{"circle_refused", "2D", "1.0", false},
                                         EngineCase{"spacing_zero_refused", "20", "0", false},
                                         EngineCase{"no_document", "20", "1.0", true}),
                         [](const testing::TestParamInfo<EngineCase>& p) {
                           return std::string(p.param.name);
                         });

// The finer walk of the exact drive, called on the drawing alone, gives every point the
// conversion gives at the same spacing, and refuses a spacing that would never end.
TEST(TrackEngine, SampleCurveGivesTheConversionsPoints) {
  const auto drawing = track_test::DataFolder() / "tracks.dxf";
  const std::shared_ptr<cad::Application> app = cad::Application::Create();
  const std::shared_ptr<cad::Document> document = app->Open(drawing);
  const std::weak_ptr<cad::Application> weak = app;
  app->InterfaceObjects().Register("VL.Application.16", [weak](host::Application&) {
    return std::static_pointer_cast<host::Object>(cad::MakeVisualLisp(weak));
  });
  const auto entity = std::dynamic_pointer_cast<host::Entity>(document->HandleToObject("21"));
  ASSERT_TRUE(entity);
  path::TrackOptions options;
  options.spacing = 0.25;
  options.locale = basic::Locale::DecimalPoint();
  const std::vector<model::PunktXY> samples = path::SampleCurve(*document, *entity, options);

  model::Model m;
  ASSERT_TRUE(path::CreatePoints(m, document, *entity, options));
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(m.SpurPunkte.Count()));
  for (std::size_t k = 0; k < samples.size(); ++k) {
    EXPECT_EQ(samples[k].X, m.SpurPunkte(static_cast<std::int32_t>(k)).X) << k;
    EXPECT_EQ(samples[k].Y, m.SpurPunkte(static_cast<std::int32_t>(k)).Y) << k;
  }
  options.spacing = 0.0;
  EXPECT_THROW(path::SampleCurve(*document, *entity, options), basic::RuntimeError);
}

}  // namespace
