// The combination reader as an engine: called on a real drawing with a model of its own and
// a ReadingOptions value, without an add-in or a dialog, it gives what the dialog's button
// gives on the same drawing (units, point tables, the numbers written back, the
// designations, the messages), and its pick works on the host alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cad/application.h"
#include "host/batch_windows.h"
#include "host/clocks.h"
#include "host/input.h"
#include "model/records.h"
#include "support/vehicle_records.h"
#include "vehicle/combination.h"
#include "vehicle_world.h"

namespace {

using test_support::Point;
using test_support::Units;
using vehicle::MessageKind;
using vehicle_test::BlockDef;
using vehicle_test::MakeDrawing;
using vehicle_test::Place;

// Every written point as "unit,point: X|Y|Kennung|Zusatz", leaving out the one point given
// (the guided point, which the button takes from the dialog after the reading).
std::vector<std::string> Points(const model::Model& m, std::int32_t skip_unit = -1) {
  std::vector<std::string> out;
  if (!m.FzgPunkte.IsAllocated()) return out;
  for (std::int32_t u = m.FzgPunkte.LBound(1); u <= m.FzgPunkte.UBound(1); ++u) {
    for (std::int32_t p = m.FzgPunkte.LBound(2); p <= m.FzgPunkte.UBound(2); ++p) {
      if (u == skip_unit && p == 0) continue;
      const model::FzgPunkt& q = m.FzgPunkte(u, p);
      if (q.X == 0.0 && q.Y == 0.0 && q.Kennung.empty() && q.Zusatz.empty()) continue;
      out.push_back(std::to_string(u) + "," + std::to_string(p) + ": " + Point(m, u, p));
    }
  }
  return out;
}

// A drawing of a case: its block definitions, and the blocks placed in it (the first is
// the one picked).
struct Drawing {
  std::vector<BlockDef> defs;
  std::function<std::vector<std::string>(host::Document&)> place;
};

BlockDef WithMarkers(BlockDef def, std::vector<vehicle_test::Marker> more) {
  for (vehicle_test::Marker& m : more) def.markers.push_back(std::move(m));
  return def;
}

struct EngineCase {
  const char* name;
  Drawing drawing;
  // How the engine tells each message, in order ("box error", "routed notice", ...).
  std::vector<std::string> kinds;
};

std::string KindName(bool box, MessageKind kind) {
  return std::string(box ? "box " : "routed ") + (kind == MessageKind::kError ? "error" : "notice");
}

// What one reading left: records, attributes, designations, messages.
struct Outcome {
  std::vector<std::string> units, points, numbers;
  std::string designations;
  std::vector<std::string> boxes, routed;
};

std::vector<std::string> Numbers(host::Document& doc, const std::vector<std::string>& handles) {
  std::vector<std::string> out;
  for (const std::string& h : handles) {
    for (const std::string& t : vehicle_test::AttributeTexts(doc, h)) out.push_back(h + " " + t);
  }
  return out;
}

class ReadingEngine : public testing::TestWithParam<EngineCase> {};

TEST_P(ReadingEngine, ReadsWhatTheButtonReads) {
  const EngineCase& c = GetParam();

  // Through the dialog's button, as a person does it.
  vehicle_test::World w;
  w.Use(MakeDrawing(*w.app, c.drawing.defs));
  const std::vector<std::string> placed_by_hand = c.drawing.place(*w.document);
  w.PickHandle(placed_by_hand.front());
  w.SelectVehicle();
  Outcome button{Units(w.model()),
                 Points(w.model(), w.model().SpurFzg),
                 Numbers(*w.document, placed_by_hand),
                 w.form.txt_Fzg.Text(),
                 {},
                 w.Routed()};
  for (const auto& box : w.windows.boxes()) button.boxes.push_back(box.text);

  // The engine on the same drawing, with nothing of the add-in.
  const std::shared_ptr<cad::Application> app = cad::Application::Create();
  const std::shared_ptr<cad::Document> doc = MakeDrawing(*app, c.drawing.defs);
  const std::vector<std::string> placed = c.drawing.place(*doc);
  ASSERT_EQ(placed, placed_by_hand);
  model::Model m;
  vehicle::CombinationReader reader;
  vehicle::ReadingOptions options;
  options.locale = basic::Locale::DecimalComma();
  Outcome engine;
  std::vector<std::string> kinds;
  options.report.box = [&](std::string_view text, MessageKind kind) {
    engine.boxes.emplace_back(text);
    kinds.push_back(KindName(true, kind));
  };
  options.report.routed = [&](std::string_view text, MessageKind kind) {
    engine.routed.emplace_back(text);
    kinds.push_back(KindName(false, kind));
  };
  options.designation_read = [&](const std::string& designation) {
    engine.designations += (engine.designations.empty() ? "" : "-") + designation;
  };
  std::vector<std::int32_t> started;
  options.block_started = [&](std::int32_t blocks_read) { started.push_back(blocks_read); };
  reader.Read(m, doc.get(), placed.front(), options);
  engine.units = Units(m);
  engine.points = Points(m);
  engine.numbers = Numbers(*doc, placed);

  EXPECT_FALSE(engine.units.empty());
  EXPECT_EQ(engine.units, button.units);
  EXPECT_EQ(engine.points, button.points);
  EXPECT_EQ(engine.numbers, button.numbers);
  EXPECT_EQ(engine.designations, button.designations);
  EXPECT_EQ(engine.boxes, button.boxes);
  EXPECT_EQ(engine.routed, button.routed);
  EXPECT_EQ(kinds, c.kinds);
  // One progress step per block the chain went through, counting from 0.
  ASSERT_FALSE(started.empty());
  for (std::size_t i = 0; i < started.size(); ++i) {
    EXPECT_EQ(started[i], static_cast<std::int32_t>(i));
  }
}

BlockDef LongTractor() {
  BlockDef tractor = vehicle_test::Tractor();
  tractor.lines.push_back({-1.2, 0.0, 15.0, 0.0});
  return tractor;
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, ReadingEngine,
    testing::Values(
        EngineCase{"semi_trailer_with_body_and_numbered_points",
                   {{vehicle_test::Tractor(),
                     WithMarkers(vehicle_test::SemiTrailer(),
                                 {{"BPA", "Aufbau", 6.0, 0.0},
                                  {"5", "Heck links", 12.6, -1.25, "VT_PUNKTE_hl"},
                                  {"0", "Königszapfen", 0.0, 0.0, "ohne Unterstrich"}})},
                    [](host::Document& d) {
                      return std::vector<std::string>{Place(d, "ZM", "Zugmaschine", {10, 20, 0}),
                                                      Place(d, "SA", "Auflieger", {13.3, 20, 0})};
                    }},
                   {}},
        EngineCase{"chain_leading_back",
                   {{LongTractor(),
                     WithMarkers(vehicle_test::SemiTrailer(), {{"AH", "Heckkupplung", 10.0, 0.0}})},
                    [](host::Document& d) {
                      return std::vector<std::string>{Place(d, "ZM", "Zugmaschine", {0, 0, 0}),
                                                      Place(d, "SA", "Auflieger", {3.3, 0, 0})};
                    }},
                   {"routed notice"}},
        EngineCase{"drag_point_text_too_short",
                   {{vehicle_test::Tractor(),
                     [] {
                       BlockDef sa = vehicle_test::SemiTrailer();
                       sa.markers[0].bez = "X";
                       sa.markers.push_back({"AH", "Heckkupplung", 12.0, 0.0});
                       sa.lines.push_back({11.5, 0.0, 12.5, 0.0});
                       return sa;
                     }(),
                     vehicle_test::SemiTrailer("SB")},
                    [](host::Document& d) {
                      return std::vector<std::string>{Place(d, "ZM", "Zugmaschine", {0, 0, 0}),
                                                      Place(d, "SA", "Auflieger", {3.3, 0, 0}),
                                                      Place(d, "SB", "Dahinter", {15.3, 0, 0})};
                    }},
                   {"routed error"}},
        EngineCase{
            "numbered_marker_of_99",
            {{vehicle_test::Tractor(),
              WithMarkers(vehicle_test::SemiTrailer("SA"), {{"AH", "Heckkupplung", 12.0, 0.0},
                                                            {"5", "a", 1.0, 1.0, "VT_x"},
                                                            {"99", "c", 3.0, 1.0, "VT_z"}}),
              vehicle_test::SemiTrailer("SB")},
             [](host::Document& d) {
               return std::vector<std::string>{Place(d, "ZM", "Zugmaschine", {0, 0, 0}),
                                               Place(d, "SA", "Auflieger", {3.3, 0, 0}),
                                               Place(d, "SB", "Dahinter", {15.3, 0, 0})};
             }},
            {"box error"}}),
    [](const testing::TestParamInfo<EngineCase>& p) { return std::string(p.param.name); });

// The pick and the reading over the host alone: a host application with its input, a
// window system and a clock, no add-in.
struct HostOnly {
  HostOnly() {
    app->SetInputSource(input);
    document = MakeDrawing(*app, {vehicle_test::Tractor(), vehicle_test::SemiTrailer()});
    tractor = Place(*document, "ZM", "Zugmaschine", {0, 0, 0});
    trailer = Place(*document, "SA", "Auflieger", {3.3, 0, 0});
    line = document->ModelSpace()->AddLine({0, 10, 0}, {5, 10, 0})->Handle();
    options.waiting.state = app->GetAcadState();
    options.waiting.application = app.get();
    options.waiting.clock = &clock;
    options.windows = &windows;
    options.report.box = [this](std::string_view text, MessageKind kind) {
      told.push_back(KindName(true, kind) + ": " + std::string(text));
    };
    options.report.routed = [this](std::string_view text, MessageKind kind) {
      told.push_back(KindName(false, kind) + ": " + std::string(text));
    };
  }

  std::shared_ptr<cad::Application> app = cad::Application::Create();
  std::shared_ptr<host::ScriptedInput> input = std::make_shared<host::ScriptedInput>();
  host::BatchWindowSystem windows;
  host::DrivenClock clock;
  std::shared_ptr<cad::Document> document;
  std::string tractor, trailer, line;
  vehicle::ReadingOptions options;
  std::vector<std::string> told;
};

TEST(ReadingEngine, PicksAndReadsOverTheHostAlone) {
  HostOnly h;
  model::Model m;
  vehicle::CombinationReader reader;

  h.input->PushPick(host::PickAnswer::Handle(h.tractor));
  reader.get_kfz(m, h.app.get(), h.document.get(), h.options);
  ASSERT_EQ(m.FzgEinheiten.Count(), 3u);
  EXPECT_EQ(m.FzgEinheiten(3).BlockHandle, h.trailer);
  EXPECT_TRUE(h.told.empty());
  const std::vector<std::string> read = Units(m);

  // A pick that gives no vehicle block: the notices, and the model keeps its records.
  h.input->PushPick(host::PickAnswer::Handle(h.line));
  reader.get_kfz(m, h.app.get(), h.document.get(), h.options);
  EXPECT_EQ(h.told,
            (std::vector<std::string>{"box notice: " + std::string(vehicle::kNoVehicleBlock)}));
  EXPECT_EQ(Units(m), read);

  // Without a document, or without a window system to bring the host to the front, the
  // reading ends at once, silently, and nothing is asked.
  h.told.clear();
  h.input->PushPick(host::PickAnswer::Handle(h.tractor));
  reader.get_kfz(m, h.app.get(), nullptr, h.options);
  vehicle::ReadingOptions without_windows = h.options;
  without_windows.windows = nullptr;
  reader.get_kfz(m, h.app.get(), h.document.get(), without_windows);
  EXPECT_TRUE(h.told.empty());
  EXPECT_EQ(Units(m), read);
  // The pick pushed above is still unanswered: the next reading takes it.
  reader.get_kfz(m, h.app.get(), h.document.get(), h.options);
  EXPECT_EQ(Units(m), read);
  EXPECT_TRUE(h.told.empty());
}

}  // namespace
