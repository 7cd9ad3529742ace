// The library of standard vehicles under examples/vehicles: every drawing read on the real
// drawing host through the vehicle selection button gives the whole combination (units,
// couplings, wheel points whose blocks exist, the drive enabled) with the overall length
// and width the library states; the combination drives a left turn with the coupling
// invariants holding, within its steering angle, and straightens out behind it; it turns
// within the ring of the EU limits of dimensions (outer radius 12.50, inner 5.30); drawn at
// a station, its wheels turn as their kinds say. The drawings are checked to be what
// tools/make-vehicles writes today.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "basic/locale.h"
#include "basic/text.h"
#include "cad/application.h"
#include "cad/document.h"
#include "drawing/vehicle_drawing.h"
#include "host/batch_windows.h"
#include "host/clocks.h"
#include "host/entity.h"
#include "host/input.h"
#include "model/drive.h"
#include "model/geometry.h"
#include "scenarios/scenarios.h"
#include "ui/addin.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/messages.h"
#include "ui/settings_store.h"
#include "vehicle/select_command.h"

namespace {

const std::filesystem::path kLibrary =
    std::filesystem::path(VELVOTRA_SOURCE_DIR) / "examples/vehicles";
const std::filesystem::path kGenerator =
    std::filesystem::path(VELVOTRA_SOURCE_DIR) / "tools/make-vehicles";
constexpr const char* kPython = "/usr/bin/python3";
constexpr double kPi = 3.14159265358979;

// One combination of the library: the drawing, the block of its first unit, what the
// designation field reads after the selection, and the units it gives (the block of each).
struct Combination {
  std::string file;
  std::string first_block;
  std::string designations;
  std::vector<std::string> unit_blocks;
  double length = 0.0;  // overall, in line, drawing units (metres)
  double width = 0.0;
  // Built to the EU limits of dimensions, so that it turns within their ring. A design
  // vehicle is built to the dimensions its guideline gives and may not.
  bool within_eu_ring = true;
};

// Failure messages name the drawing.
void PrintTo(const Combination& c, std::ostream* os) {
  *os << c.file;
}

const std::vector<Combination>& Library() {
  static const std::vector<Combination> library = {
      {"pkw", "VT_PKW", "Pkw", {"VT_PKW", "VT_PKW"}, 4.74, 1.76},
      {"lkw-2-achsig", "VT_LKW2", "Lkw 2-achsig", {"VT_LKW2", "VT_LKW2"}, 10.00, 2.55},
      {"lkw-3-achsig", "VT_LKW3", "Lkw 3-achsig", {"VT_LKW3", "VT_LKW3"}, 10.20, 2.55},
      {"abfallsammelfahrzeug",
       "VT_MUELL",
       "Abfallsammelfahrzeug 3-achsig",
       {"VT_MUELL", "VT_MUELL"},
       9.90,
       2.55},
      {"linienbus-12m", "VT_BUS12", "Linienbus 12 m", {"VT_BUS12", "VT_BUS12"}, 12.00, 2.55},
      {"sattelzug",
       "VT_SZM",
       "Sattelzugmaschine-Sattelauflieger 3-achsig",
       {"VT_SZM", "VT_SZM", "VT_SATTEL"},
       16.50,
       2.55},
      {"lastzug",
       "VT_LZ_LKW",
       "Lkw 3-achsig (Lastzug)-Deichsel mit Drehschemel-Anhänger 2-achsig",
       {"VT_LZ_LKW", "VT_LZ_LKW", "VT_DEICHSEL", "VT_ANHAENGER"},
       18.75,
       2.55},
      {"gelenkbus",
       "VT_GBUS_V",
       "Gelenkbus Vorderwagen-Gelenkbus Nachläufer",
       {"VT_GBUS_V", "VT_GBUS_V", "VT_GBUS_H"},
       18.00,
       2.55},
      {"pkw-rbsv-2020",
       "VT_PKW_RBSV20",
       "Pkw (RBSV 2020)",
       {"VT_PKW_RBSV20", "VT_PKW_RBSV20"},
       4.88,
       1.85},
      {"sattelzug-fgsv-2001",
       "VT_SZM_FGSV01",
       "Sattelzugmaschine (FGSV 2001)-Sattelauflieger 3-achsig (FGSV 2001)",
       {"VT_SZM_FGSV01", "VT_SZM_FGSV01", "VT_SATTEL_FGSV01"},
       16.50,
       2.55,
       false},
  };
  return library;
}

// Host, add-in and main dialog with the vehicle command installed; picks are scripted.
struct World {
  World() : addin(windows, clock, store, basic::Locale::DecimalComma()) {
    app->SetInputSource(input);
    addin.AcadApp = app;
    addin.AcadState = app->GetAcadState();
    addin.messages().MeldungsModus = ui::kRouteList;
    vehicle::InstallHandlers(addin.handlers);
    form.Load();
  }

  void Open(const std::filesystem::path& file) {
    document = app->Open(file);
    addin.AcadDoc = document;
  }

  // Handles of the model-space references of a block, in drawing order.
  std::vector<std::string> References(const std::string& block) {
    std::vector<std::string> handles;
    const host::BlockPtr space = document->ModelSpace();
    for (std::int32_t i = 0; i < space->Count(); ++i) {
      const auto ref = std::dynamic_pointer_cast<host::BlockReference>(space->Item(i));
      if (ref && basic::UCase(ref->Name()) == block) handles.push_back(ref->Handle());
    }
    return handles;
  }

  void Select(const std::string& handle) {
    input->PushPick(host::PickAnswer::Handle(handle));
    form.Cmd_select_car.DoClick();
  }

  model::Model& model() { return addin.model(); }

  std::shared_ptr<cad::Application> app = cad::Application::Create();
  std::shared_ptr<cad::Document> document;
  std::shared_ptr<host::ScriptedInput> input = std::make_shared<host::ScriptedInput>();
  host::BatchWindowSystem windows;
  host::DrivenClock clock;
  ui::MemorySettingsStore store;
  ui::AddIn addin;
  ui::F_MAIN form{addin};
};

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string f; std::getline(in, f, '/');) fields.push_back(f);
  return fields;
}

// What a reading must give: the units' blocks in order, the designations, the drive
// enabled, a steering unit in front with its limits, a drag point on every body, a coupling
// point on every unit that has one behind it, and wheel points on every unit after the
// first whose wheel blocks exist and whose kinds are Ackermann or factor wheels.
void ExpectComplete(World& w, const Combination& c) {
  const model::Model& m = w.model();
  ASSERT_EQ(m.FzgEinheiten.Count(), static_cast<std::int32_t>(c.unit_blocks.size())) << c.file;
  EXPECT_NE(m.FzgGewaehlt, ui::kFalse) << c.file;
  EXPECT_EQ(w.form.txt_Fzg.Text(), c.designations);
  EXPECT_TRUE(w.addin.messages().Window().LST_MESSAGES.Items().empty())
      << w.addin.messages().Window().LST_MESSAGES.Items().front();

  const model::FzgEinheit& steering = m.FzgEinheiten(1);
  EXPECT_EQ(steering.EinheitTyp, "RE");
  EXPECT_DOUBLE_EQ(steering.SchleppAbstand, 1.0);
  EXPECT_GE(std::stod(steering.MaxLenkwinkel), 30.0);
  EXPECT_LE(std::stod(steering.MaxLenkwinkel), 55.0);
  EXPECT_GT(steering.LenkzeitMax, 0.0);

  for (std::int32_t u = 1; u <= m.FzgEinheiten.UBound(); ++u) {
    const model::FzgEinheit& e = m.FzgEinheiten(u);
    SCOPED_TRACE(c.file + " unit " + std::to_string(u));
    EXPECT_EQ(e.BlockName, c.unit_blocks[static_cast<std::size_t>(u - 1)]);
    EXPECT_FALSE(e.BlockHandle.empty());
    if (u > 1) {
      EXPECT_EQ(e.FolgeKennung, "RE");
      EXPECT_GT(e.SchleppAbstand, 1.0);
    }
    if (u < m.FzgEinheiten.UBound()) {
      EXPECT_EQ(m.FzgPunkte(u, 1).Kennung, "AH");
    }
    if (u == 1) continue;
    EXPECT_EQ(m.FzgPunkte(u, 100).Kennung, "BP");
    int wheels = 0;
    for (std::int32_t p = 101; p <= 150; ++p) {
      const model::FzgPunkt& point = m.FzgPunkte(u, p);
      if (point.Kennung.rfind("BP-", 0) != 0) continue;
      ++wheels;
      const std::vector<std::string> f = Fields(point.Zusatz);
      ASSERT_GE(f.size(), 2u) << point.Zusatz;
      EXPECT_NO_THROW(w.document->Blocks()->Item(f[0].substr(1))) << point.Zusatz;
      EXPECT_TRUE(f[1] == "AW" || (f[1] == "FW" && f.size() == 3)) << point.Zusatz;
    }
    EXPECT_GE(wheels, 2);
    EXPECT_EQ(wheels % 2, 0) << "wheels come in pairs, one each side of an axle";
  }
}

double Degrees(double radians) {
  double a = radians;
  model::NormAngle(a);
  return a / kPi * 180.0;
}

// Drives a left turn of radius 15 (the guided front axle on it) with a long run-out and
// checks the invariants of every computed station, the steering angle against the unit's
// maximum, and that every unit ends in line with the track.
void ExpectDrives(World& w, const Combination& c) {
  model::Model& m = w.model();
  const std::vector<model::PunktXY> track = scenarios::LeftTurn(20.0, 15.0, 80.0, 0.25);
  model::DriveAlong(m, track);
  const std::int32_t last = static_cast<std::int32_t>(track.size()) - 2;
  const std::int32_t units = m.FzgEinheiten.UBound();
  const double limit = std::stod(m.FzgEinheiten(1).MaxLenkwinkel);
  double widest = 0.0;
  for (std::int32_t s = 0; s <= last; ++s) {
    for (std::int32_t u = 1; u < units; ++u) {
      ASSERT_NEAR(m.FzgPositionen(u + 1, s).X, m.FzgPositionen(u, s).AhX, 1e-9)
          << c.file << " " << s;
      ASSERT_NEAR(m.FzgPositionen(u + 1, s).Y, m.FzgPositionen(u, s).AhY, 1e-9)
          << c.file << " " << s;
    }
    const model::FzgPosition& guided = m.FzgPositionen(m.SpurFzg, s);
    const model::FzgPunkt& lp = m.FzgPunkte(m.SpurFzg, 0);
    const double x = guided.X + lp.X * std::cos(guided.Winkel) - lp.Y * std::sin(guided.Winkel);
    const double y = guided.Y + lp.X * std::sin(guided.Winkel) + lp.Y * std::cos(guided.Winkel);
    ASSERT_NEAR(x, track[static_cast<std::size_t>(s)].X, 1e-6) << c.file << " " << s;
    ASSERT_NEAR(y, track[static_cast<std::size_t>(s)].Y, 1e-6) << c.file << " " << s;
    widest = std::max(
        widest, std::abs(Degrees(m.FzgPositionen(2, s).Winkel - m.FzgPositionen(1, s).Winkel)));
  }
  // At the start every unit stands in line along +X: the corners give the overall length
  // and width the library states (and the EU limits bound).
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double ahead = -kInf, behind = kInf, leftmost = -kInf, rightmost = kInf;
  for (std::int32_t u = 2; u <= units; ++u) {
    const model::FzgPosition& at = m.FzgPositionen(u, 0);
    for (std::int32_t p = 2; p <= 99; ++p) {
      const model::FzgPunkt& corner = m.FzgPunkte(u, p);
      if (corner.Kennung != "ECKE") continue;
      const double x = at.X + corner.X * std::cos(at.Winkel) - corner.Y * std::sin(at.Winkel);
      const double y = at.Y + corner.X * std::sin(at.Winkel) + corner.Y * std::cos(at.Winkel);
      ahead = std::max(ahead, x);
      behind = std::min(behind, x);
      leftmost = std::max(leftmost, y);
      rightmost = std::min(rightmost, y);
    }
  }
  EXPECT_NEAR(ahead - behind, c.length, 1e-9) << c.file;
  EXPECT_NEAR(leftmost - rightmost, c.width, 1e-9) << c.file;

  // On the arc the steering angle of a body of wheelbase L is asin(L / 15) at most.
  EXPECT_GT(widest, 5.0) << c.file;
  EXPECT_LT(widest, limit) << c.file;
  // The run-out heads along +Y; the local x axis points back, to -Y.
  for (std::int32_t u = 1; u <= units; ++u) {
    EXPECT_NEAR(Degrees(m.FzgPositionen(u, last).Winkel + kPi / 2), 0.0, 0.5)
        << c.file << " unit " << u;
  }
}

class VehicleLibraryDrawing : public ::testing::TestWithParam<Combination> {};

TEST_P(VehicleLibraryDrawing, ReadsAsACompleteCombinationAndDrives) {
  const Combination& c = GetParam();
  World w;
  w.Open(kLibrary / (c.file + ".dxf"));
  const std::vector<std::string> first = w.References(c.first_block);
  ASSERT_EQ(first.size(), 1u);
  w.Select(first.front());
  ExpectComplete(w, c);
  ExpectDrives(w, c);
}

INSTANTIATE_TEST_SUITE_P(Library, VehicleLibraryDrawing, ::testing::ValuesIn(Library()),
                         [](const ::testing::TestParamInfo<Combination>& param_info) {
                           std::string name;
                           for (char ch : param_info.param.file)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The turning requirement of the EU limits of dimensions: every vehicle and combination
// turns within a ring of outer radius 12.50 and inner radius 5.30. The front axle is driven
// on the circle that puts the front outer corner of the body on 12.50 in the steady state;
// over the last of three turns no corner, wheel or side of any unit leaves the ring, and the
// steering angle stays below the maximum. The design semi-trailer combination of 2001, a
// rectangle on its guideline's lengths, comes nearer the centre than 5.30 (its steady state
// gives 5.21) but not nearer than 5.10.
TEST_P(VehicleLibraryDrawing, TurnsWithinTheRingOfTheEuLimits) {
  const Combination& c = GetParam();
  World w;
  w.Open(kLibrary / (c.file + ".dxf"));
  w.Select(w.References(c.first_block).front());
  model::Model& m = w.model();
  ASSERT_GE(m.FzgEinheiten.Count(), 2);

  const double wheelbase = m.FzgEinheiten(2).SchleppAbstand;
  double front = 0.0;
  double half_width = 0.0;
  for (std::int32_t p = 2; p <= 5; ++p) {
    ASSERT_EQ(m.FzgPunkte(2, p).Kennung, "ECKE");
    front = std::max(front, -m.FzgPunkte(2, p).X);
    half_width = std::max(half_width, m.FzgPunkte(2, p).Y);
  }
  const double outer = 12.5;
  const double rear_axle =
      std::sqrt(outer * outer - (wheelbase + front) * (wheelbase + front)) - half_width;
  const double radius = std::hypot(rear_axle, wheelbase);
  const std::vector<model::PunktXY> track = scenarios::Circle(radius, 0.1, 3.0);
  model::DriveAlong(m, track);

  const auto stations = static_cast<std::int32_t>(track.size());
  double nearest = outer;
  double farthest = 0.0;
  double steering = 0.0;
  for (std::int32_t s = stations * 2 / 3; s <= stations - 2; ++s) {
    for (std::int32_t u = 2; u <= m.FzgEinheiten.UBound(); ++u) {
      const model::FzgPosition& at = m.FzgPositionen(u, s);
      for (std::int32_t p = 2; p <= 150; ++p) {
        const model::FzgPunkt& point = m.FzgPunkte(u, p);
        if (point.Kennung != "ECKE" && point.Kennung.rfind("BP-", 0) != 0) continue;
        const double x = at.X + point.X * std::cos(at.Winkel) - point.Y * std::sin(at.Winkel);
        const double y = at.Y + point.X * std::sin(at.Winkel) + point.Y * std::cos(at.Winkel);
        nearest = std::min(nearest, std::hypot(x, y));
        farthest = std::max(farthest, std::hypot(x, y));
        // The side of the body comes nearest to the centre abreast of the rear axles.
        if (point.Kennung == "ECKE") {
          const double side_x = at.X + m.FzgEinheiten(u).SchleppAbstand * std::cos(at.Winkel) -
                                point.Y * std::sin(at.Winkel);
          const double side_y = at.Y + m.FzgEinheiten(u).SchleppAbstand * std::sin(at.Winkel) +
                                point.Y * std::cos(at.Winkel);
          nearest = std::min(nearest, std::hypot(side_x, side_y));
        }
      }
    }
    steering = std::max(
        steering, std::abs(Degrees(m.FzgPositionen(2, s).Winkel - m.FzgPositionen(1, s).Winkel)));
  }
  EXPECT_NEAR(farthest, outer, 0.05) << c.file;
  if (c.within_eu_ring) {
    EXPECT_GE(nearest, 5.3) << c.file;
  } else {
    EXPECT_LT(nearest, 5.3) << c.file;
    EXPECT_GT(nearest, 5.1) << c.file;
  }
  EXPECT_LT(steering, std::stod(m.FzgEinheiten(1).MaxLenkwinkel)) << c.file;
  std::printf("%s: front axle on r = %.2f, swept ring %.2f .. %.2f, steering angle %.1f\n",
              c.file.c_str(), radius, nearest, farthest, steering);
}

// The combination drawn at a station on the arc of the left turn: every unit after the
// steering unit gets its body block turned with it and one wheel block per wheel point;
// wheels of kind FW/0 turn with their unit, and the two steered front wheels (Ackermann)
// turn to the inside of the curve, the inner one further than the steering angle and the
// outer one less.
TEST_P(VehicleLibraryDrawing, DrawsBodiesAndWheelsTurnedAsTheirKindsSay) {
  const Combination& c = GetParam();
  World w;
  w.Open(kLibrary / (c.file + ".dxf"));
  w.Select(w.References(c.first_block).front());
  model::Model& m = w.model();
  const std::vector<model::PunktXY> track = scenarios::LeftTurn(20.0, 15.0, 20.0, 0.25);
  model::DriveAlong(m, track);
  std::int32_t s = 0;  // the station on the middle of the arc
  while (track[static_cast<std::size_t>(s)].Y < 15.0 - 15.0 * std::cos(kPi / 4)) ++s;

  const host::BlockPtr space = w.document->ModelSpace();
  const std::int32_t before = space->Count();
  const drawing::StationDrawing drawn = drawing::DrawVehicleAt(w.form, s, true);
  ASSERT_TRUE(drawn.drawn);
  EXPECT_FALSE(drawn.exceeded);
  EXPECT_TRUE(w.addin.messages().Window().LST_MESSAGES.Items().empty())
      << w.addin.messages().Window().LST_MESSAGES.Items().front();
  std::vector<std::shared_ptr<host::BlockReference>> refs;
  for (std::int32_t i = before; i < space->Count(); ++i) {
    if (auto ref = std::dynamic_pointer_cast<host::BlockReference>(space->Item(i)))
      refs.push_back(ref);
  }
  ASSERT_EQ(static_cast<std::int32_t>(refs.size()), drawn.blocks);

  const double steering = Degrees(m.FzgPositionen(1, s).Winkel - m.FzgPositionen(2, s).Winkel);
  ASSERT_GT(steering, 1.0) << "a left turn steers to the left (positive angles)";
  std::size_t next = 0;
  for (std::int32_t u = 2; u <= m.FzgEinheiten.UBound(); ++u) {
    SCOPED_TRACE(c.file + " unit " + std::to_string(u));
    const double own = m.FzgPositionen(u, s).Winkel;
    ASSERT_LT(next, refs.size());
    EXPECT_EQ(refs[next]->Name(), m.FzgEinheiten(u).BlockName);
    EXPECT_NEAR(Degrees(refs[next]->Rotation() - own), 0.0, 1e-9);
    ++next;
    std::vector<double> steered;  // turn of the Ackermann wheels against the body, left first
    for (std::int32_t p = 101; p <= 150; ++p) {
      const model::FzgPunkt& point = m.FzgPunkte(u, p);
      if (point.Kennung.rfind("BP-", 0) != 0) continue;
      ASSERT_LT(next, refs.size());
      const std::vector<std::string> f = Fields(point.Zusatz);
      EXPECT_EQ(basic::UCase(refs[next]->Name()), f[0].substr(1));
      const double turn = Degrees(refs[next]->Rotation() - own);
      if (f[1] == "AW") {
        steered.push_back(turn);
      } else {
        EXPECT_NEAR(turn, 0.0, 1e-9) << point.Zusatz;
      }
      ++next;
    }
    if (u == 2) {
      ASSERT_EQ(steered.size(), 2u) << "two steered front wheels";
      EXPECT_GT(steered[0], steering) << "the inner (left) wheel turns more than the mean";
      EXPECT_GT(steering, steered[1]) << "the outer (right) wheel turns less";
      EXPECT_GT(steered[1], 0.0);
    } else {
      EXPECT_TRUE(steered.empty());
    }
  }
  EXPECT_EQ(next, refs.size());
}

// The drawing with all of them: picking the first block of each combination reads exactly
// that combination, though the others stand beside it.
TEST(VehicleLibraryAll, EveryCombinationReadsOnItsOwnBesideTheOthers) {
  World w;
  w.Open(kLibrary / "alle-fahrzeuge.dxf");
  for (const Combination& c : Library()) {
    SCOPED_TRACE(c.file);
    const std::vector<std::string> first = w.References(c.first_block);
    ASSERT_EQ(first.size(), 1u);
    w.Select(first.front());
    ExpectComplete(w, c);
  }
}

// Runs a shell command; its output (with standard error) and exit status.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"cannot run " + command, -1};
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  return {out, pclose(pipe)};
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const std::filesystem::path& dir, const std::string& extension) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == extension) names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(VehicleLibraryGenerator, TheCommittedDrawingsAreWhatTheGeneratorWritesToday) {
  const auto [probe, probe_status] =
      Shell(std::string(kPython) + " -c 'import ezdxf; print(\"ezdxf \" + ezdxf.__version__)'");
  if (probe_status != 0)
    GTEST_SKIP() << "ezdxf for /usr/bin/python3 (python3-ezdxf) is not installed: " << probe;
  const std::string made_with = Contents(kLibrary / "GENERATED_WITH");
  if (probe != made_with) {
    GTEST_SKIP() << "the drawings were written with " << made_with << "this machine has " << probe
                 << "(another ezdxf writes other bytes; rerun tools/make-vehicles to compare)";
  }
  static std::mt19937_64 random(std::random_device{}());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velvotra-vehicles-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  const auto [out, status] =
      Shell(std::string(kPython) + " '" + kGenerator.string() + "' '" + dir.string() + "'");
  ASSERT_EQ(status, 0) << out;

  const std::set<std::string> written = Names(dir, ".dxf");
  EXPECT_EQ(written, Names(kLibrary, ".dxf")) << "rerun tools/make-vehicles";
  EXPECT_EQ(written.size(), Library().size() + 1);
  for (const std::string& name : written) {
    EXPECT_TRUE(Contents(dir / name) == Contents(kLibrary / name))
        << name << " is not what tools/make-vehicles writes: rerun it";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
