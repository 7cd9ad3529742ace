// velvotra ring on the library's drawings and on drawings written by ezdxf: the verdict,
// the radii printed, the result drawing and its picture, and the runs that cannot test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "cad/dxf/drawing.h"
#include "support/velvotra_suite.h"

namespace {

namespace fs = std::filesystem;

class Ring : public test_support::VelvotraSuite<Ring> {
 public:
  static constexpr const char* kFolder = "velvotra_ring_";

 protected:
  static void SetUpTestSuite() {
    VelvotraSuite::SetUpTestSuite();
    WriteWithEzdxf("tests/app/make_ring_fixture.py examples/vehicles");
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
  }
};

struct Verdict {
  std::string drawing;  // a library drawing or one of the fixture's
  int exit_code;
  std::string inner;
  std::string verdict;
};

// The library's semi-trailer and articulated bus pass with the inner radius they are built
// for; the semi-trailer built 1 m too long between king pin and axle fails.
TEST_F(Ring, PrintsTheRadiiAndTheVerdict) {
  for (const Verdict& c :
       {Verdict{"examples/vehicles/sattelzug.dxf", 0, "5.38", "erfüllt"},
        Verdict{"examples/vehicles/gelenkbus.dxf", 0, "5.51", "erfüllt"},
        Verdict{File("sattelzug-lang.dxf").string(), 3, "4.00", "nicht erfüllt"}}) {
    SCOPED_TRACE(c.drawing);
    EXPECT_EQ(Velvotra({"ring", c.drawing}), c.exit_code) << err_.str();
    EXPECT_EQ(out_.str(), "Außenradius: 12.50 m\nInnenradius: " + c.inner +
                              " m\nKreisring 12.50 m / 5.30 m: " + c.verdict + "\n");
  }
}

// -o: the drawing with the ring's circles (its limits and the inner radius swept) and the
// combination drawn round the last turn; --png: its picture. The input stays as it was.
TEST_F(Ring, WritesTheRingDrawingAndItsPicture) {
  const fs::path out = File("ring.dxf");
  const fs::path png = File("ring.png");
  const std::string input = "examples/vehicles/sattelzug.dxf";
  const auto before = fs::last_write_time(input);
  ASSERT_EQ(Velvotra({"ring", input, "-o", out.string(), "--png", png.string()}), 0) << err_.str();
  EXPECT_EQ(fs::last_write_time(input), before);
  const cad::dxf::Drawing result = cad::dxf::Drawing::Read(out);
  std::vector<double> radii;
  std::size_t vehicle_blocks = 0;
  for (const cad::dxf::Section& section : result.sections()) {
    for (const cad::dxf::Entity& e : section.entities()) {
      if (e.type() == "CIRCLE" && e.record.Value(8) == "ZUVA_KREISRING") {
        radii.push_back(std::stod(std::string(e.record.Value(40))));
      }
      vehicle_blocks += e.type() == "INSERT" && e.record.Value(8) == "ZUVA_SP_FZG";
    }
  }
  ASSERT_EQ(radii.size(), 3u);
  EXPECT_NEAR(radii[0], 12.50, 1e-9);
  EXPECT_NEAR(radii[1], 5.30, 1e-9);
  EXPECT_NEAR(radii[2], 5.375, 0.005);
  // Eight positions of two bodies, each with its wheels.
  EXPECT_GE(vehicle_blocks, 16u);
  std::ifstream picture(png, std::ios::binary);
  char magic[4] = {};
  picture.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_FALSE(fs::exists(png.string() + ".tmp.dxf"));
}

struct BadRing {
  std::vector<std::string> args;
  int exit_code;
  const char* says;
};

// One sentence, no drawing written.
TEST_F(Ring, RefusesWithOneSentenceAndWritesNothing) {
  const fs::path out = File("bad.dxf");
  const std::string semi = "examples/vehicles/sattelzug.dxf";
  for (const BadRing& c : {
           BadRing{{}, 2, "no drawing given"},
           BadRing{{semi, "--frobnicate"}, 2, "unknown option --frobnicate"},
           BadRing{{semi, "--png"}, 2, "--png needs a value"},
           BadRing{{semi, semi}, 2, "more than one drawing"},
           BadRing{{semi, "--vehicle", "FFFF"}, 1, "no vehicle block with the handle FFFF"},
           BadRing{{File("ohne-fahrzeug.dxf").string()}, 1, "holds no vehicle block"},
           BadRing{{"examples/vehicles/alle-fahrzeuge.dxf"}, 1, "choose one with --vehicle"},
           BadRing{{File("missing.dxf").string()}, 1, "cannot read"},
       }) {
    std::vector<std::string> args = {"ring", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(Velvotra(args), c.exit_code) << err_.str();
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(out));
  }
  ASSERT_EQ(Velvotra({"ring", "--help"}), 0);
  EXPECT_NE(out_.str().find("Usage: velvotra ring DRAWING.dxf"), std::string::npos);
  ASSERT_EQ(Velvotra({"--help"}), 0);
  EXPECT_NE(out_.str().find("ring DRAWING.dxf [--vehicle HANDLE] [--png FILE] [-o OUT.dxf]"),
            std::string::npos);
}

// The column "Kreisring" of the table of examples/vehicles/README.md, made by velvotra ring
// run on every drawing of the library: the inner radius it prints and its verdict, which
// agree with its exit code. Each row of the table ends with what the program says today:
//   build/tests/app/test_app --gtest_filter=RingReadmeTable.*
// prints the column to paste after a change of the library.
TEST(RingReadmeTable, EveryLibraryVehicleAsTheReadmeSays) {
  const fs::path library = "examples/vehicles";
  std::vector<fs::path> drawings;
  for (const auto& entry : fs::directory_iterator(library)) {
    if (entry.path().extension() == ".dxf" && entry.path().filename() != "alle-fahrzeuge.dxf") {
      drawings.push_back(entry.path());
    }
  }
  std::sort(drawings.begin(), drawings.end());
  ASSERT_GE(drawings.size(), 10u);
  std::vector<std::string> readme;
  std::ifstream in(library / "README.md");
  for (std::string line; std::getline(in, line);) readme.push_back(line);

  for (const fs::path& drawing : drawings) {
    const std::string name = drawing.filename().string();
    SCOPED_TRACE(name);
    std::ostringstream out, err;
    const int status = app::Main({"ring", drawing.string()}, out, err);
    ASSERT_TRUE(status == 0 || status == 3) << err.str();
    std::istringstream lines(out.str());
    std::string outer, inner, verdict;
    std::getline(lines, outer);
    std::getline(lines, inner);
    std::getline(lines, verdict);
    EXPECT_EQ(outer, "Außenradius: 12.50 m");
    ASSERT_EQ(inner.rfind("Innenradius: ", 0), 0u) << inner;
    const std::string radius = inner.substr(13);
    const std::string said = verdict.substr(verdict.find(": ") + 2);
    EXPECT_EQ(said, status == 0 ? "erfüllt" : "nicht erfüllt");
    EXPECT_EQ(std::stod(radius) >= 5.30, status == 0) << radius;
    const std::string cell = radius + ", " + said;
    std::printf("`%s`: | %s |\n", name.c_str(), cell.c_str());

    const std::string row_start = "| `" + name + "` |";
    const auto row = std::find_if(readme.begin(), readme.end(), [&](const std::string& line) {
      return line.rfind(row_start, 0) == 0;
    });
    ASSERT_NE(row, readme.end()) << "the README's table has no row for " << name;
    const std::string row_end = "| " + cell + " |";
    EXPECT_TRUE(row->size() >= row_end.size() &&
                row->compare(row->size() - row_end.size(), row_end.size(), row_end) == 0)
        << *row << "\nshould end with " << row_end;
  }
}

}  // namespace
