// velvotra templates on the library's drawings: the labels printed and drawn, the envelopes
// of the result drawing as closed outlines that do not cross themselves, its picture, and
// the runs that give no templates.
#include <gtest/gtest.h>
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "basic/locale.h"
#include "cad/dxf/drawing.h"
#include "support/velvotra_suite.h"

namespace {

namespace fs = std::filesystem;

class Templates : public test_support::VelvotraSuite<Templates> {
 public:
  static constexpr const char* kFolder = "velvotra_templates_";

 protected:
  static void SetUpTestSuite() {
    VelvotraSuite::SetUpTestSuite();
    // The semi-trailer combination with a steering angle that is no number.
    std::ifstream in("examples/vehicles/sattelzug.dxf", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find("\nL45/7.5");
    if (at != std::string::npos) text.replace(at, 8, "\nLvoll/7.5");
    std::ofstream(File("sattelzug-ohne-lenkwinkel.dxf"), std::ios::binary) << text;
    WriteWithEzdxf("tests/app/make_ring_fixture.py examples/vehicles");
  }
};

// A closed outline as GEOS sees it: a ring that does not cross itself.
bool SimpleRing(const std::vector<cad::dxf::Point>& points) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size() + 1), 2);
  for (std::size_t i = 0; i <= points.size(); ++i) {
    const cad::dxf::Point& p = points[i % points.size()];
    GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), p.x, p.y);
  }
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h, s);
  const bool simple = ring != nullptr && GEOSisSimple_r(h, ring) == 1;
  if (ring != nullptr) GEOSGeom_destroy_r(h, ring);
  GEOS_finish_r(h);
  return simple;
}

// The nine labels printed and drawn; every envelope outline closed and simple, on the body,
// wheel and margin layers; the tracks and circles R beside the labels; the picture written;
// the input drawing left as it was.
TEST_F(Templates, DrawsTheLabelledSetWithClosedEnvelopes) {
  const fs::path out = File("schablonen.dxf");
  const fs::path png = File("schablonen.png");
  const std::string input = "examples/vehicles/sattelzug.dxf";
  const auto before = fs::last_write_time(input);
  ASSERT_EQ(Velvotra({"templates", input, "-o", out.string(), "--png", png.string(), "--name",
                      "Sattelzug"}),
            0)
      << err_.str();
  EXPECT_EQ(fs::last_write_time(input), before);
  const std::string decimal(1, basic::Locale::FromEnvironment().decimal);
  std::string labels;
  for (int gon = 40; gon <= 200; gon += 20) {
    labels += "Sattelzug – " + std::to_string(gon) + " gon, R = 7" + decimal + "02 m\n";
  }
  EXPECT_EQ(out_.str(), labels);

  const cad::dxf::Drawing result = cad::dxf::Drawing::Read(out);
  std::string texts;
  std::map<std::string, int> outlines;
  int template_lines = 0;
  for (const cad::dxf::Section& section : result.sections()) {
    for (const cad::dxf::Entity& e : section.entities()) {
      const std::string layer(e.record.Value(8));
      if (e.type() == "TEXT" && layer == "ZUVA_SP_SCHABLONE") {
        texts += std::string(e.record.Value(1)) + "\n";
      }
      if (e.type() != "LWPOLYLINE") continue;
      if (layer == "ZUVA_SP_SCHABLONE") {
        ++template_lines;
        continue;
      }
      SCOPED_TRACE(layer);
      EXPECT_EQ(e.record.GetInt(70, 0) & 1, 1);
      const std::vector<cad::dxf::Point> points = e.record.GetPoints(10);
      ASSERT_GE(points.size(), 3u);
      EXPECT_TRUE(SimpleRing(points));
      ++outlines[layer];
    }
  }
  EXPECT_EQ(texts, labels);
  EXPECT_EQ(template_lines, 18);  // a track and a circle R per template
  for (const char* layer : {"ZUVA_SP_HUELLE", "ZUVA_SP_RADSPUR", "ZUVA_SP_ABSTAND"}) {
    EXPECT_GE(outlines[layer], 9) << layer;
  }
  std::ifstream picture(png, std::ios::binary);
  char magic[4] = {};
  picture.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

struct BadTemplates {
  std::vector<std::string> args;
  int exit_code;
  const char* says;
};

// One sentence, no drawing written.
TEST_F(Templates, RefusesWithOneSentenceAndWritesNothing) {
  if (!why_.empty()) GTEST_SKIP() << why_;
  const fs::path out = File("bad.dxf");
  const std::string semi = "examples/vehicles/sattelzug.dxf";
  for (const BadTemplates& c : {
           BadTemplates{{"-o", out.string()}, 2, "no drawing given"},
           BadTemplates{{semi}, 2, "no result drawing given (-o OUT.dxf)"},
           BadTemplates{{"-o", out.string(), semi, "--frobnicate"}, 2, "unknown option"},
           BadTemplates{{"-o", out.string(), semi, "--name"}, 2, "--name needs a value"},
           BadTemplates{{"-o", out.string(), semi, semi}, 2, "more than one drawing"},
           BadTemplates{{"-o", out.string(), semi, "--vehicle", "FFFF"},
                        1,
                        "no vehicle block with the handle FFFF"},
           BadTemplates{
               {"-o", out.string(), File("ohne-fahrzeug.dxf").string()}, 1, "holds no vehicle"},
           BadTemplates{{"-o", out.string(), "examples/vehicles/alle-fahrzeuge.dxf"},
                        1,
                        "choose one with --vehicle"},
           BadTemplates{{"-o", out.string(), File("sattelzug-ohne-lenkwinkel.dxf").string()},
                        1,
                        "Schleppkurven: der maximale Lenkwinkel \"VOLL\" ist keine Zahl"},
           BadTemplates{{"-o", out.string(), File("missing.dxf").string()}, 1, "cannot read"},
       }) {
    std::vector<std::string> args = {"templates"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(Velvotra(args), c.exit_code) << err_.str();
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(fs::exists(out));
  }
  ASSERT_EQ(Velvotra({"templates", "--help"}), 0);
  EXPECT_NE(out_.str().find("Usage: velvotra templates DRAWING.dxf"), std::string::npos);
  ASSERT_EQ(Velvotra({"--help"}), 0);
  EXPECT_NE(out_.str().find("templates DRAWING.dxf [--vehicle HANDLE] -o OUT.dxf [--png FILE]"),
            std::string::npos);
}

}  // namespace
