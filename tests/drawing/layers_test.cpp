// Output layers on the real drawing host: the naming rule with the dialog's prefix and
// suffix, making a layer usable and current, and erasing what lies on a layer.

#include "drawing/layers.h"
#include "ui/drawing_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/collection.h"
#include "host/error.h"
#include "track_world.h"

namespace {

using track_test::World;

struct NameCase {
  const char* base;
  const char* prefix;
  const char* suffix;
  const char* expected;
};

class LayerNames : public testing::TestWithParam<NameCase> {};

TEST_P(LayerNames, ReplaceTheOwnPrefixByTheUsersPrefixAndSuffix) {
  const NameCase& c = GetParam();
  EXPECT_EQ(drawing::LayerName(c.base, c.prefix, c.suffix), c.expected)
      << "'" << c.base << "' '" << c.prefix << "' '" << c.suffix << "'";
}

INSTANTIATE_TEST_SUITE_P(Rule, LayerNames,
                         testing::Values(NameCase{"ZUVA_DG_ACHS", "ZUVA_", "", "ZUVA_DG_ACHS"},
                                         NameCase{"ZUVA_DG_ACHS", "P1_", "_A", "P1_DG_ACHS_A"},
                                         NameCase{"ZUVA_DG_ACHS", "", "", "DG_ACHS"},
                                         // recognised in any case; the rest keeps its own
                                         NameCase{"zuva_dg_achs", "ZUVA_", "", "ZUVA_dg_achs"},
                                         NameCase{"Zuva_Fz_Achs", "", "", "Fz_Achs"},
                                         // blanks around prefix and suffix do not count
                                         NameCase{"ZUVA_SP_FZG", "   ", "  ", "SP_FZG"},
                                         NameCase{"ZUVA_SP_FZG", " P1_ ", " _A ", "P1_SP_FZG_A"},
                                         NameCase{"ZUVA_SP_FZG", "P 1", "A B", "P 1SP_FZGA B"},
                                         // nor around the result
                                         NameCase{"ZUVA_ SP_FZG ", "", "", "SP_FZG"},
                                         // other names are used whole
                                         NameCase{"OWN_LAYER", "P_", "_S", "P_OWN_LAYER_S"},
                                         NameCase{"ZUVA", "P_", "", "P_ZUVA"},
                                         NameCase{"ZUVAXSP", "P_", "", "P_ZUVAXSP"},
                                         NameCase{"ZUVA_", "", "", ""}, NameCase{"", "", "", ""}));

TEST(LayerNames, ComeFromTheDialogAsItShowsThemNow) {
  World world;
  // A new installation stores no prefix: the design's "ZUVA_" is replaced by "".
  EXPECT_EQ(drawing::LayerName(world.form, drawing::kVehicleAxes.base), "FZ_ACHS");
  world.form.TXT_LayerNamePS[0].SetText("P1_");
  world.form.TXT_LayerNamePS[1].SetText("_A");
  EXPECT_EQ(drawing::LayerName(world.form, "ZUVA_DG_ACHS"), "P1_DG_ACHS_A");
  world.form.TXT_LayerNamePS[0].SetText("ZUVA_");
  world.form.TXT_LayerNamePS[1].SetText("");
  EXPECT_EQ(drawing::LayerName(world.form, "ZUVA_DG_ACHS"), "ZUVA_DG_ACHS");
}

TEST(LayerNames, OfStationingMarksDependOnThePointCode) {
  const drawing::StationingOutput kp = drawing::StationingLayer("KP");
  const drawing::StationingOutput rp = drawing::StationingLayer("RP");
  const drawing::StationingOutput other = drawing::StationingLayer("AH");
  EXPECT_EQ(kp.base, "ZUVA_PL_XXXX");
  EXPECT_EQ(kp.color, 3);
  EXPECT_EQ(rp.base, "ZUVA_PL_RP");
  EXPECT_EQ(rp.color, 1);
  EXPECT_EQ(other.base, "ZUVA_PL__AH");
  EXPECT_EQ(other.color, 6);
}

class Layers : public testing::Test {
 protected:
  host::Document& document() { return *world.document; }
  std::string Current() { return document().ActiveLayer()->Name(); }
  host::LayerPtr Layer(const std::string& name) { return document().Layers()->Item(name); }
  std::int32_t LayerCount() { return document().Layers()->Count(); }
  std::int32_t EntityCount() { return document().ModelSpace()->Count(); }
  void LineOn(const std::string& layer) {
    document().Layers()->Add(layer);
    const double v[] = {0.0, 0.0, 1.0, 1.0};
    document().ModelSpace()->AddLightWeightPolyline(v)->SetLayer(layer);
  }

  World world;
};

TEST_F(Layers, ANewLayerGetsItsColourAndBecomesCurrent) {
  drawing::EnsureLayer(document(), "FZ_ACHS", 21);
  EXPECT_EQ(Layer("FZ_ACHS")->Color(), 21);
  EXPECT_EQ(Current(), "FZ_ACHS");
  // What is drawn next lands there.
  LineOn(Current());
  EXPECT_EQ(document().ModelSpace()->Item(0)->Layer(), "FZ_ACHS");
}

TEST_F(Layers, ANewLayerWithColourZeroKeepsTheHostsDefault) {
  drawing::EnsureLayer(document(), "NO_COLOUR", 0);
  EXPECT_EQ(Layer("NO_COLOUR")->Color(), 7);
  EXPECT_EQ(Current(), "NO_COLOUR");
}

TEST_F(Layers, AFrozenLayerThatIsOffIsThawedSwitchedOnAndMadeCurrentKeepingItsColour) {
  const host::LayerPtr layer = document().Layers()->Add("SP_FZG");
  layer->SetColor(5);
  layer->SetFreeze(true);
  layer->SetLayerOn(false);
  const std::int32_t layers = LayerCount();
  drawing::EnsureLayer(document(), "sp_fzg", 50);  // found whatever the case
  EXPECT_FALSE(layer->Freeze());
  EXPECT_TRUE(layer->LayerOn());
  EXPECT_EQ(layer->Color(), 5);
  EXPECT_EQ(Current(), "SP_FZG");
  EXPECT_EQ(LayerCount(), layers);
}

TEST_F(Layers, ANameTheHostRefusesLeavesTheCurrentLayer) {
  drawing::EnsureLayer(document(), "KEEP", 3);
  const std::int32_t layers = LayerCount();
  for (const char* bad : {"A<B", "", " LEADING", "X|Y"}) {
    EXPECT_NO_THROW(drawing::EnsureLayer(document(), bad, 21)) << bad;
    EXPECT_EQ(Current(), "KEEP") << bad;
  }
  EXPECT_EQ(LayerCount(), layers);
}

TEST_F(Layers, ColourOutsideTheRangeStillGivesACurrentLayer) {
  drawing::EnsureLayer(document(), "ODD", 300);
  EXPECT_EQ(Current(), "ODD");
  EXPECT_EQ(Layer("ODD")->Color(), 7);
}

TEST_F(Layers, DeletingErasesEverythingOnTheLayerAndNothingElse) {
  drawing::EnsureLayer(document(), "A", 1);
  drawing::EnsureLayer(document(), "B", 2);
  LineOn("A");
  LineOn("B");
  LineOn("a");  // the same layer
  LineOn("AB");
  drawing::DeleteLayerEntities(document(), "A");
  std::vector<std::string> left;
  for (const host::EntityPtr& e : host::Items(document().ModelSpace())) left.push_back(e->Layer());
  EXPECT_EQ(left, (std::vector<std::string>{"B", "AB"}));
  // The layer stays.
  EXPECT_EQ(Layer("A")->Name(), "A");
}

TEST_F(Layers, DeletingAnEmptyOrMissingLayerDoesNothingAndReportsNothing) {
  drawing::EnsureLayer(document(), "EMPTY", 1);
  LineOn("0");
  EXPECT_NO_THROW(drawing::DeleteLayerEntities(document(), "EMPTY"));
  EXPECT_NO_THROW(drawing::DeleteLayerEntities(document(), "NOT_THERE"));
  EXPECT_NO_THROW(drawing::DeleteLayerEntities(document(), ""));
  EXPECT_EQ(EntityCount(), 1);
  EXPECT_TRUE(world.windows.boxes().empty());
  EXPECT_TRUE(world.Log().empty());
}

TEST_F(Layers, TheTemporarySelectionSetIsReplacedAtEveryUseAndLeftBehind) {
  // One left by an earlier run, holding an entity of another layer.
  LineOn("0");
  const host::SelectionSetPtr old =
      document().SelectionSets()->Add(drawing::kLayerDeleteSelectionSet);
  old->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, {}, {});
  drawing::DeleteLayerEntities(document(), "A");
  drawing::DeleteLayerEntities(document(), "A");
  EXPECT_EQ(EntityCount(), 1);
  const host::SelectionSetPtr left =
      document().SelectionSets()->Item(drawing::kLayerDeleteSelectionSet);
  EXPECT_EQ(left->Count(), 0);
  EXPECT_NE(left, old);
}

TEST_F(Layers, ClearingTheVehicleLayersFollowsTheCurrentPrefix) {
  world.form.TXT_LayerNamePS[0].SetText("P1_");
  for (const char* layer : {"P1_SP_FZG", "P1_FZ_MAXW", "P1_FZ_ACHS", "SP_FZG", "ZUVA_SP_FZG"}) {
    drawing::EnsureLayer(document(), layer, 1);
    LineOn(layer);
  }
  drawing::ClearVehicleLayers(world.form);
  std::vector<std::string> left;
  for (const host::EntityPtr& e : host::Items(document().ModelSpace())) left.push_back(e->Layer());
  EXPECT_EQ(left, (std::vector<std::string>{"P1_FZ_ACHS", "SP_FZG", "ZUVA_SP_FZG"}));
}

TEST_F(Layers, ClearingWithoutADocumentFailsWithObjectNotSet) {
  world.addin.AcadDoc.reset();
  try {
    drawing::ClearVehicleLayers(world.form);
    FAIL();
  } catch (const basic::RuntimeError& e) {
    EXPECT_EQ(e.number(), 91);
  }
}

}  // namespace
