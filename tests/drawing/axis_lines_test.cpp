// The axis lines of one station on the real drawing host: the chain through the chosen
// point of every unit, the red line along the first unit, their layer and properties.

#include "drawing/axis_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/layers.h"
#include "host/collection.h"
#include "model/drive.h"
#include "model/geometry.h"
#include "scenarios/scenarios.h"
#include "track_world.h"
#include "ui/drawing_options.h"

namespace {

using track_test::World;

class AxisLines : public testing::Test {
 protected:
  void Drive(const std::vector<scenarios::UnitSpec>& units) {
    scenarios::SetCombination(world.Model(), units);
    model::DriveAlong(world.Model(), scenarios::LeftTurn(10.0, 12.0, 10.0, 1.0));
  }
  std::vector<std::shared_ptr<host::LightweightPolyline>> Lines() {
    std::vector<std::shared_ptr<host::LightweightPolyline>> lines;
    for (const host::EntityPtr& e : host::Items(world.document->ModelSpace())) {
      lines.push_back(std::dynamic_pointer_cast<host::LightweightPolyline>(e));
      EXPECT_TRUE(lines.back()) << e->ObjectName();
    }
    return lines;
  }

  World world;
};

TEST_F(AxisLines, ChainThroughTheCouplingPointsAndRedLineAlongTheFirstUnit) {
  Drive(scenarios::TractorSemiTrailer());
  const model::Model& m = world.Model();
  constexpr std::int32_t kStation = 17;
  drawing::DrawVehicleAxes(world.form, 1, kStation);

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  const auto& chain = lines[0];
  const auto& red = lines[1];
  std::vector<double> expected;
  for (std::int32_t u = 1; u <= 3; ++u) {
    const model::Point3 p = model::LocalToWorld(m, u, 1, kStation);
    expected.push_back(p.X);
    expected.push_back(p.Y);
  }
  EXPECT_EQ(chain->Coordinates(), expected);
  EXPECT_EQ(chain->Color(), host::kColorByLayer);
  EXPECT_EQ(chain->Linetype(), "BYLAYER");
  EXPECT_EQ(chain->Lineweight(), host::kLineweightByLayer);
  EXPECT_FALSE(chain->Closed());

  const model::FzgPosition& first = m.FzgPositionen(1, kStation);
  EXPECT_EQ(red->Coordinates(), (std::vector<double>{first.X, first.Y, first.AhX, first.AhY}));
  EXPECT_EQ(red->Color(), 1);
  EXPECT_EQ(red->Linetype(), "BYLAYER");
  // With point 1 the chain starts where the red line ends, and every further vertex is the
  // origin of the unit behind.
  EXPECT_EQ(chain->Coordinates()[0], first.AhX);
  EXPECT_EQ(chain->Coordinates()[1], first.AhY);
  EXPECT_NEAR(chain->Coordinates()[2], m.FzgPositionen(3, kStation).X, 1e-9);
  EXPECT_NEAR(chain->Coordinates()[3], m.FzgPositionen(3, kStation).Y, 1e-9);

  for (const auto& line : lines) EXPECT_EQ(line->Layer(), "FZ_ACHS");
  EXPECT_EQ(world.document->ActiveLayer()->Name(), "FZ_ACHS");
  EXPECT_EQ(world.document->Layers()->Item("FZ_ACHS")->Color(), 21);
}

TEST_F(AxisLines, FollowTheLayerPrefixAndAnyPointOfTheUnits) {
  Drive(scenarios::TruckDrawbarTrailer());
  world.form.TXT_LayerNamePS[0].SetText("ZUVA_");
  world.form.TXT_LayerNamePS[1].SetText("_V2");
  drawing::DrawVehicleAxes(world.form, 0, 3);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->Coordinates().size(), 8u);  // four units
  EXPECT_EQ(lines[0]->Coordinates()[0], model::LocalToWorld(world.Model(), 1, 0, 3).X);
  EXPECT_EQ(lines[0]->Layer(), "ZUVA_FZ_ACHS_V2");
  EXPECT_EQ(lines[1]->Layer(), "ZUVA_FZ_ACHS_V2");
}

TEST_F(AxisLines, OfASingleUnitAreTheRedLineAlone) {
  Drive(scenarios::SingleUnit(4.0));
  drawing::DrawVehicleAxes(world.form, 1, 2);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Color(), 1);
}

TEST_F(AxisLines, OfAStationThatWasNotDrivenFailWithTheIndexError) {
  Drive(scenarios::TractorSemiTrailer());
  const std::int32_t beyond = world.Model().SpurPunkte.UBound() + 1;
  try {
    drawing::DrawVehicleAxes(world.form, 1, beyond);
    FAIL();
  } catch (const basic::RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
  }
  EXPECT_TRUE(Lines().empty());
}

TEST_F(AxisLines, WithoutADocumentFailWithObjectNotSet) {
  Drive(scenarios::TractorSemiTrailer());
  world.addin.AcadDoc.reset();
  try {
    drawing::DrawVehicleAxes(world.form, 1, 0);
    FAIL();
  } catch (const basic::RuntimeError& e) {
    EXPECT_EQ(e.number(), 91);
  }
}

}  // namespace
