// Selection sets: the whole drawing with a layer filter, and crossing windows over every
// kind of geometry (exact for lines, arcs, circles and polylines; block references through
// their blocks' entities, transformed; text through its box), as tables of cases over the
// fixture drawing selection.dxf.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "basic/text.h"
#include "cad/application.h"
#include "cad/document.h"
#include "cad/document_core.h"
#include "cad/selection.h"
#include "cad_test_support.h"
#include "host/collection.h"
#include "host/error.h"

namespace {

using cad_test::ErrorOf;
using cad_test::FixtureFacts;
namespace errors = host::errors;

std::vector<std::string> Names(const host::SelectionSetPtr& set) {
  std::map<std::string, std::string> by_handle;
  for (const auto& [name, handle] : FixtureFacts().handles) {
    if (FixtureFacts().file_of.at(name) == "selection.dxf") by_handle[handle] = name;
  }
  std::vector<std::string> names;
  for (const host::EntityPtr& e : host::Items(set)) names.push_back(by_handle[e->Handle()]);
  std::sort(names.begin(), names.end());
  return names;
}

struct LayerCase {
  const char* layer;
  std::vector<std::string> expected;  // sorted
};

class SelectAllByLayer : public testing::TestWithParam<LayerCase> {};

TEST_P(SelectAllByLayer, TakesTheLayersEntitiesWhateverTheCase) {
  REQUIRE_FIXTURES();
  const LayerCase c = GetParam();
  auto app = cad::Application::Create();
  auto doc = app->Open(cad_test::Fixtures() / "selection.dxf");
  auto set = doc->SelectionSets()->Add("ZUVA_SSET_LAYER_DEL_TEMP");
  const std::int16_t code = 8;
  const host::Variant value(c.layer);
  set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, {&code, 1}, {&value, 1});
  EXPECT_EQ(Names(set), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, SelectAllByLayer,
    testing::Values(LayerCase{"a", {"arc_a", "insert_self", "line_a", "spline_a", "text_a"}},
                    LayerCase{"B", {"bulge_b", "circle_b", "insert_sq"}},
                    LayerCase{"LAGE-ÄÖ", {"umlaut_line"}},  // Latin-1 letters compare by case too
                    LayerCase{"FROZEN", {"frozen_line"}},   // the whole drawing: frozen ones too
                    LayerCase{"OFF", {"off_line"}}, LayerCase{"A*", {}},  // no wildcards
                    LayerCase{"NO_SUCH_LAYER", {}}),
    [](const testing::TestParamInfo<LayerCase>& p) { return "case" + std::to_string(p.index); });

struct WindowCase {
  const char* what;
  host::Point corner1;
  host::Point corner2;
  std::vector<std::string> expected;  // sorted
};

class CrossingWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(CrossingWindow, TakesWhatCrossesOrLiesInside) {
  REQUIRE_FIXTURES();
  const WindowCase c = GetParam();
  auto app = cad::Application::Create();
  auto doc = app->Open(cad_test::Fixtures() / "selection.dxf");
  auto set = doc->SelectionSets()->Add("ZUVA_SSET_TEMP");
  set->Select(host::kSelectionSetCrossing, c.corner1, c.corner2, {}, {});
  EXPECT_EQ(Names(set), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, CrossingWindow,
    testing::Values(
        WindowCase{"through a line", {4, -1, 0}, {5, 1, 0}, {"line_a"}},
        WindowCase{"corners in any order", {5, 1, 0}, {4, -1, 0}, {"line_a"}},
        WindowCase{"touching a line's end", {10, 0, 0}, {11, 1, 0}, {"line_a"}},
        WindowCase{"on an arc's span", {21, 3, 0}, {23, 5, 0}, {"arc_a"}},
        WindowCase{"on an arc's circle, off its span", {19, -6, 0}, {21, -4, 0}, {}},
        WindowCase{"inside a circle, off its line", {39, -1, 0}, {41, 1, 0}, {}},
        WindowCase{"on a circle", {42.5, -0.5, 0}, {43.5, 0.5, 0}, {"circle_b"}},
        WindowCase{"around a whole circle", {30, -10, 0}, {45, 10, 0}, {"circle_b"}},
        WindowCase{"on a bulge's arc", {54, -5.5, 0}, {56, -4.5, 0}, {"bulge_b"}},
        WindowCase{"across a bulge's chord only", {54, 4.5, 0}, {56, 5.5, 0}, {}},
        WindowCase{"inside a text's box", {3, 21, 0}, {3.5, 21.5, 0}, {"text_a"}},
        WindowCase{"beside a text's box", {6, 20, 0}, {7, 21, 0}, {}},
        // SQ at (100, 0), turned by 90 degrees, scaled 3 x 1: its square covers x 98..100,
        // y 0..6, its circle becomes an ellipse about (99, 3) reaching y 4.5.
        WindowCase{
            "on a turned, scaled block's square", {99.9, 2, 0}, {100.1, 2.2, 0}, {"insert_sq"}},
        WindowCase{"on its ellipse's top", {98.9, 4.4, 0}, {99.1, 4.6, 0}, {"insert_sq"}},
        WindowCase{"inside the square, off the ellipse", {98.5, 5, 0}, {99.5, 5.5, 0}, {}},
        WindowCase{"a block that inserts itself, three levels down",
                   {203.4, -0.1, 0},
                   {203.6, 0.1, 0},
                   {"insert_self"}},
        WindowCase{"far beyond the limit of its nesting", {300, -1, 0}, {301, 1, 0}, {}},
        WindowCase{"across entities on frozen and off layers", {4, -21, 0}, {5, -9, 0}, {}},
        WindowCase{"on a spline", {7.4, 44, 0}, {7.6, 46, 0}, {"spline_a"}},
        WindowCase{"a degenerate window on a line", {3, 0, 0}, {3, 0, 0}, {"line_a"}}),
    [](const testing::TestParamInfo<WindowCase>& p) { return "case" + std::to_string(p.index); });

TEST(Select, AddsToTheSetOnceAndRefusesBadFiltersAndModes) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(cad_test::Fixtures() / "selection.dxf");
  auto sets = doc->SelectionSets();
  auto set = sets->Add("S");
  EXPECT_EQ(ErrorOf([&] { sets->Add("s"); }), errors::kDuplicateKey);
  EXPECT_EQ(ErrorOf([&] { sets->Item("missing"); }), errors::kKeyNotFound);
  set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, {}, {});
  const int all = set->Count();
  EXPECT_EQ(all, doc->ModelSpace()->Count());
  set->Select(host::kSelectionSetCrossing, host::Point{4, -1, 0}, host::Point{5, 1, 0}, {}, {});
  EXPECT_EQ(set->Count(), all);  // nothing twice

  const std::int16_t codes[] = {8, 0};
  const host::Variant values[] = {host::Variant("A"), host::Variant("LINE")};
  auto lines = sets->Add("LINES");
  lines->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, codes, values);
  EXPECT_EQ(Names(lines), (std::vector<std::string>{"line_a"}));

  const std::int16_t unknown_code = 999;
  EXPECT_EQ(ErrorOf([&] {
              lines->Select(5, std::nullopt, std::nullopt, codes, {values, 1});
            }),
            errors::kInvalidArgument);  // codes and values of different lengths
  EXPECT_EQ(ErrorOf([&] {
              lines->Select(5, std::nullopt, std::nullopt, {&unknown_code, 1}, {values, 1});
            }),
            errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { lines->Select(1, std::nullopt, std::nullopt, {}, {}); }),
            errors::kInvalidArgument);  // a crossing window needs its corners
  EXPECT_EQ(ErrorOf([&] { lines->Select(7, std::nullopt, std::nullopt, {}, {}); }),
            errors::kInvalidInput);
  EXPECT_EQ(lines->Count(), 1);
}

TEST(Select, WindowTakesOnlyWhatLiesWhollyInside) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(cad_test::Fixtures() / "selection.dxf");
  auto set = doc->SelectionSets()->Add("W");
  set->Select(host::kSelectionSetWindow, host::Point{-1, -1, 0}, host::Point{26, 6, 0}, {}, {});
  EXPECT_EQ(Names(set), (std::vector<std::string>{"arc_a", "line_a"}));
  set->Clear();
  set->Select(host::kSelectionSetWindow, host::Point{97, -1, 0}, host::Point{101, 7, 0}, {}, {});
  EXPECT_EQ(Names(set), (std::vector<std::string>{"insert_sq"}));
}

// Windows are searched through the plan index of the document, built on the first selection
// and kept current as entities are added, erased, moved and as blocks change. Whatever that
// did, a selection takes what a walk over every entity of the drawing takes, in drawing order.
TEST(Select, WindowsTakeWhatAWalkOverEveryEntityTakesWhileTheDrawingChanges) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(cad_test::Fixtures() / "selection.dxf");
  cad::DocumentCore& core = *std::dynamic_pointer_cast<cad::Document>(doc)->core();
  auto set = doc->SelectionSets()->Add("ZUVA_SSET_TEMP");
  std::mt19937 random(18);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  auto check = [&](const char* after, int windows = 150) {
    for (int k = 0; k < windows; ++k) {
      const double x = uniform(-30, 330);
      const double y = uniform(-40, 240);
      const double w = std::exp(uniform(-3, 5));
      const double h = k % 10 == 0 ? 0.0 : std::exp(uniform(-3, 5));
      const int mode = k % 3 == 0 ? host::kSelectionSetWindow : host::kSelectionSetCrossing;
      set->Clear();
      set->Select(mode, host::Point{x, y, 0}, host::Point{x + w, y + h, 0}, {}, {});
      std::vector<std::string> taken;
      for (const host::EntityPtr& e : host::Items(set)) taken.push_back(e->Handle());
      std::vector<std::string> walked;
      const cad::Selector selector(core, mode, cad::curves::Rect{x, y, x + w, y + h});
      for (cad::dxf::Entity* e : core.Listing(nullptr)) {
        if (selector.Takes(*e)) walked.push_back(core.SlotOf(*e, nullptr)->handle);
      }
      ASSERT_EQ(taken, walked) << after << ": window " << k << " at " << x << ", " << y << " size "
                               << w << " x " << h << " mode " << mode;
    }
  };
  check("opening");
  const host::BlockPtr model = doc->ModelSpace();
  std::vector<std::shared_ptr<host::Text>> texts;
  for (int i = 0; i < 1500; ++i) {
    const host::Point p{uniform(0, 300), uniform(-20, 220), 0};
    switch (i % 3) {
      case 0:
        model->AddLine(p, host::Point{p.x + uniform(-5, 5), p.y + uniform(-5, 5), 0});
        break;
      case 1:
        model->AddCircle(p, uniform(0.1, 4));
        break;
      default:
        texts.push_back(model->AddText("Station", p, uniform(0.2, 2)));
        break;
    }
    if (i == 200) check("adding 200 entities");  // searched one by one
  }
  check("adding 1500 entities");  // the tree packed again
  set->Clear();
  set->Select(host::kSelectionSetCrossing, host::Point{50, 50, 0}, host::Point{150, 150, 0}, {},
              {});
  ASSERT_GT(set->Count(), 100);
  set->Erase();
  check("erasing what crossed a window");
  for (std::size_t i = 0; i < texts.size(); i += 7) {
    const host::Point to{uniform(0, 300), uniform(-20, 220), 0};
    // Some were erased with the window's entities above.
    (void)ErrorOf([&] { texts[i]->SetInsertionPoint(to); });
  }
  auto fixture_text =
      std::dynamic_pointer_cast<host::Text>(doc->HandleToObject(FixtureFacts().Handle("text_a")));
  fixture_text->SetInsertionPoint({250, 150, 0});
  fixture_text->SetHeight(20);
  check("moving texts");
  // The block of insert_sq grows by a line far from it: the reference now reaches there.
  auto insert = std::dynamic_pointer_cast<host::BlockReference>(
      doc->HandleToObject(FixtureFacts().Handle("insert_sq")));
  doc->Blocks()->Item(insert->Name())->AddLine({0, 0, 0}, {40, 60, 0});
  check("changing a block");
  // Drawn in bulk, far more than the index holds: it is given up and built again.
  for (int i = 0; i < 70000; ++i) {
    const host::Point p{uniform(0, 300), uniform(-20, 220), 0};
    model->AddLine(p, host::Point{p.x + uniform(-2, 2), p.y + uniform(-2, 2), 0});
  }
  check("drawing 70,000 lines in bulk", 12);
}

// A filter by layer searches the layer index of the document, built on the first such
// selection and kept current as entities are added, erased and moved to other layers. Whatever
// that did, a selection takes what a walk over every entity takes, in drawing order.
TEST(Select, ALayerFilterTakesWhatAWalkOverEveryEntityTakesWhileTheDrawingChanges) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(cad_test::Fixtures() / "selection.dxf");
  cad::DocumentCore& core = *std::dynamic_pointer_cast<cad::Document>(doc)->core();
  const std::vector<std::string> layers = {"0", "ZUVA_SP_FZG", "Grün", "b"};
  for (const std::string& name : layers) doc->Layers()->Add(name);
  auto set = doc->SelectionSets()->Add("ZUVA_SSET_TEMP");
  std::mt19937 random(23);
  auto check = [&](const char* after) {
    for (const std::string name : {"0", "zuva_sp_fzg", "GRÜN", "B", "KEINER"}) {
      set->Clear();
      const std::int16_t codes[] = {8};
      const host::Variant values[] = {host::Variant(name)};
      set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, codes, values);
      std::vector<std::string> taken;
      for (const host::EntityPtr& e : host::Items(set)) taken.push_back(e->Handle());
      std::vector<std::string> walked;
      for (cad::dxf::Entity* e : core.Listing(nullptr)) {
        if (basic::UCase(e->record.Value(8, "0")) == basic::UCase(name))
          walked.push_back(core.SlotOf(*e, nullptr)->handle);
      }
      ASSERT_EQ(taken, walked) << after << ": layer " << name;
    }
  };
  check("opening");
  const host::BlockPtr model = doc->ModelSpace();
  std::vector<host::EntityPtr> drawn;
  for (int i = 0; i < 600; ++i) {
    host::EntityPtr e = model->AddLine({i * 1.0, 0, 0}, {i * 1.0, 5, 0});
    e->SetLayer(layers[random() % layers.size()]);
    drawn.push_back(e);
    if (i == 100) check("drawing 100 lines");
  }
  check("drawing 600 lines");
  for (const int i : {10, 50, 51, 300, 599}) drawn[i]->Delete();  // a few, one by one
  check("erasing a few");
  drawn[7]->SetLayer("b");
  drawn[8]->Update();
  check("moving one to another layer");
  set->Clear();
  const std::int16_t codes[] = {8};
  const host::Variant values[] = {host::Variant("GRÜN")};
  set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, codes, values);
  ASSERT_GT(set->Count(), 100);
  set->Erase();
  check("erasing a layer's entities");
}

// Two blocks that insert each other three times: 3^16 copies down to the nesting limit. A
// pick box on the first copy's line takes the reference at once; a window around all of it
// cannot know, after the walk's limit, that the copies it did not reach lie inside, and
// leaves it; a box away from it takes nothing. Each ends after a bounded walk.
TEST(Select, BlocksThatInsertEachOtherAreWalkedWithinABound) {
  cad::dxf::Drawing drawing = cad::dxf::Drawing::Create("AC1015");
  for (const auto& [name, other] : {std::pair{"ZYK1", "ZYK2"}, std::pair{"ZYK2", "ZYK1"}}) {
    cad::dxf::Block& block = drawing.AddBlock(name);
    cad::dxf::Entity line;
    line.record = cad::dxf::Record(
        "LINE", {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "5"}, {21, "5"}, {31, "0"}});
    drawing.AppendEntity(block.entities(), std::move(line));
    for (const auto& [x, y] : {std::pair{"1", "0"}, std::pair{"0", "1"}, std::pair{"1", "1"}}) {
      cad::dxf::Entity insert;
      insert.record = cad::dxf::Record(
          "INSERT", {{8, "0"}, {2, other}, {10, x}, {20, y}, {30, "0"}, {41, "0.5"}, {42, "0.5"}});
      drawing.AppendEntity(block.entities(), std::move(insert));
    }
  }
  cad::dxf::Entity insert;
  insert.record =
      cad::dxf::Record("INSERT", {{8, "0"}, {2, "ZYK1"}, {10, "100"}, {20, "0"}, {30, "0"}});
  drawing.AppendEntity(drawing.entities(), std::move(insert));
  auto app = cad::Application::Create();
  auto doc = app->Add(std::move(drawing));
  auto set = doc->SelectionSets()->Add("S");
  struct Box {
    const char* what;
    int mode;
    host::Point a, b;
    int taken;
  };
  for (const Box& box :
       {Box{"on the first line", host::kSelectionSetCrossing, {102, 1.9, 0}, {102.2, 2.1, 0}, 1},
        Box{"around all of it", host::kSelectionSetWindow, {50, -50, 0}, {150, 50, 0}, 0},
        Box{"beside it", host::kSelectionSetCrossing, {0, 0, 0}, {1, 1, 0}, 0}}) {
    set->Clear();
    set->Select(box.mode, box.a, box.b, {}, {});
    EXPECT_EQ(set->Count(), box.taken) << box.what;
  }
}

// Erasing a layer's entities through a selection set, as the add-in clears its output.
TEST(Select, EraseRemovesTheLayersEntitiesFromTheDrawing) {
  REQUIRE_FIXTURES();
  const auto path = cad_test::CopyFixture("selection.dxf");
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  auto set = doc->SelectionSets()->Add("ZUVA_SSET_LAYER_DEL_TEMP");
  const std::int16_t code = 8;
  const host::Variant value("B");
  set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, {&code, 1}, {&value, 1});
  const int before = doc->ModelSpace()->Count();
  set->Erase();
  EXPECT_EQ(doc->ModelSpace()->Count(), before - 3);
  doc->Save();
  const auto lines = cad_test::PeerCheck({path});
  for (const auto& l : lines) {
    if (l[0] == "entity") {
      EXPECT_NE(l[3], "B") << "left on layer B: " << l[1];
    }
  }
}

}  // namespace
