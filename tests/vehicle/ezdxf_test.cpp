// Vehicle drawings written by another program (ezdxf): the marker block's name, the
// attribute tags and the identifiers in other cases and with blanks, numbered points with
// codes from their layers, body points, a semi-trailer and a truck with drawbar trailer.
// The numbers written into "FZGNR" are read back by ezdxf from the saved drawing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/vehicle_records.h"
#include "ui/messages.h"
#include "vehicle/select_command.h"
#include "vehicle_world.h"

namespace {

using test_support::Point;
using test_support::Units;

constexpr const char* kPython = "/usr/bin/python3";

// Runs a shell command; its output (with standard error) and exit status.
std::pair<std::string, int> Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"cannot run " + command, -1};
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  return {out, pclose(pipe)};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fixture drawings, written once per run; handles by "file/label".
struct Fixtures {
  std::filesystem::path dir;
  std::map<std::string, std::string> handles;
  std::string why_not;  // set when ezdxf is not there
};

const Fixtures& TheFixtures() {
  static const Fixtures fixtures = [] {
    Fixtures f;
    const auto [probe, probe_status] = Run(std::string(kPython) + " -c 'import ezdxf'");
    if (probe_status != 0) {
      f.why_not = "ezdxf for /usr/bin/python3 (python3-ezdxf) is not installed: " + probe;
      return f;
    }
    f.dir = vehicle_test::FreshFolder("ezdxf");
    const auto [out, status] = Run(std::string(kPython) + " '" + VELVOTRA_VEHICLE_PEER +
                                   "' fixtures '" + f.dir.string() + "'");
    if (status != 0) {
      f.why_not = "the fixture script failed: " + out;
      return f;
    }
    for (const std::string& line : Lines(out)) {
      std::istringstream words(line);
      std::string kind, name, handle;
      words >> kind >> name >> handle;
      if (kind == "handle") f.handles[name] = handle;
    }
    return f;
  }();
  return fixtures;
}

#define REQUIRE_EZDXF()                                                        \
  do {                                                                         \
    if (!TheFixtures().why_not.empty()) GTEST_SKIP() << TheFixtures().why_not; \
  } while (0)

// ezdxf's reading of a file: "audit ERRORS FIXES" and "insert HANDLE NAME TAG=VALUE ...".
std::vector<std::string> PeerCheck(const std::filesystem::path& file) {
  const auto [out, status] =
      Run(std::string(kPython) + " '" + VELVOTRA_VEHICLE_PEER + "' check '" + file.string() + "'");
  EXPECT_EQ(status, 0) << out;
  return Lines(out);
}

// Opens a copy of the fixture in a folder of its own, picks the block, reads.
void ReadFixture(vehicle_test::World& w, const std::string& file, const std::string& first,
                 std::filesystem::path* copy) {
  const std::filesystem::path dir = vehicle_test::FreshFolder(file);
  *copy = dir / (file + ".dxf");
  std::filesystem::copy_file(TheFixtures().dir / (file + ".dxf"), *copy);
  w.Use(w.app->Open(*copy));
  w.PickHandle(TheFixtures().handles.at(file + "/" + first));
  w.SelectVehicle();
}

TEST(EzdxfVehicleDrawing, SemiTrailerWithNumberedAndBodyPoints) {
  REQUIRE_EZDXF();
  vehicle_test::World w;
  std::filesystem::path file;
  ReadFixture(w, "semitrailer", "tractor", &file);
  const std::string zm = TheFixtures().handles.at("semitrailer/tractor");
  const std::string sa = TheFixtures().handles.at("semitrailer/trailer");

  const model::Model& m = w.model();
  EXPECT_EQ(Units(m), (std::vector<std::string>{
                          "1|RE|45|FZ2|25.5|1|Zugmaschine|0|Zugmaschine 4x2|" + zm,
                          "2|ZM|0|RE|0|3.8|Zugmaschine|2|Zugmaschine 4x2|" + zm,
                          "3|SA|0|RE|0|7.7|Auflieger|2|Sattelauflieger|" + sa,
                      }));
  EXPECT_EQ(w.form.txt_Fzg.Text(), "Zugmaschine 4x2-Sattelauflieger");
  EXPECT_EQ(Point(m, 1, 1), "1|0|AH|SATTELKUPPLUNG");
  EXPECT_EQ(Point(m, 2, 1), "3.3|0|AH|SATTELKUPPLUNG");
  EXPECT_EQ(Point(m, 2, 2), "-1.2|-1.25|FL|FRONT LINKS");
  EXPECT_EQ(Point(m, 2, 101), "0|1.1|BP-1|R0.5");
  EXPECT_EQ(Point(m, 3, 6), "12.6|-1.25|HL|HECK LINKS");
  EXPECT_EQ(Point(m, 3, 99), "12.6|1.25|HR|HECK RECHTS");
  EXPECT_EQ(Point(m, 3, 100), "0|0|BP|BPK");
  EXPECT_EQ(Point(m, 3, 101), "6|0|BPA|AUFBAU");
  EXPECT_EQ(m.FzgGewaehlt, ui::kTrue);
  EXPECT_TRUE(w.Boxes().empty());
  EXPECT_TRUE(w.Routed().empty());

  // The numbers written into the drawing, as ezdxf reads them from the saved file.
  w.document->Save();
  const std::vector<std::string> peer = PeerCheck(file);
  ASSERT_FALSE(peer.empty());
  EXPECT_EQ(peer[0], "audit 0 0");
  EXPECT_EQ(std::vector<std::string>(peer.begin() + 1, peer.end()),
            (std::vector<std::string>{
                "insert " + zm + " Zugmaschine FzgNr=2 fzgbez=Zugmaschine 4x2",
                "insert " + sa + " Auflieger FzgNr=3 fzgbez=Sattelauflieger",
            }));

  // And the saved drawing reads the same again.
  vehicle_test::World again;
  again.Use(again.app->Open(file));
  again.PickHandle(zm);
  again.SelectVehicle();
  EXPECT_EQ(Units(again.model()), Units(m));
}

TEST(EzdxfVehicleDrawing, TruckWithDrawbarTrailer) {
  REQUIRE_EZDXF();
  vehicle_test::World w;
  std::filesystem::path file;
  ReadFixture(w, "drawbar", "truck", &file);
  const std::string lkw = TheFixtures().handles.at("drawbar/truck");
  const std::string ds = TheFixtures().handles.at("drawbar/drawbar");
  const std::string anh = TheFixtures().handles.at("drawbar/trailer");

  EXPECT_EQ(Units(w.model()), (std::vector<std::string>{
                                  "1|RE|40|FZ2|20|1|LKW|0|LKW 3-achsig|" + lkw,
                                  "2|LKW|0|RE|0|5|LKW|2|LKW 3-achsig|" + lkw,
                                  "3|DS|0|RE|0|3|Deichsel|2|Deichsel|" + ds,
                                  "4|AH|0|RE|0|5|Anhaenger|3|Anhänger|" + anh,
                              }));
  EXPECT_EQ(Point(w.model(), 2, 1), "7|0|AH|KUPPLUNG");
  EXPECT_EQ(Point(w.model(), 3, 1), "3|0|AH|DREHKRANZ");
  EXPECT_EQ(w.form.Cb_Pl_Fzg.Items(), (std::vector<std::string>{"1", "2", "3", "4"}));

  w.document->SaveAs((file.parent_path() / "gelesen.dxf").string());
  const std::vector<std::string> peer = PeerCheck(file.parent_path() / "gelesen.dxf");
  ASSERT_EQ(peer.size(), 4u);
  EXPECT_EQ(peer[0], "audit 0 0");
  EXPECT_EQ(peer[1], "insert " + lkw + " LKW FzgNr=2 fzgbez=LKW 3-achsig");
  EXPECT_EQ(peer[2], "insert " + ds + " Deichsel FzgNr=3 fzgbez=Deichsel");
  EXPECT_EQ(peer[3], "insert " + anh + " Anhaenger FzgNr=4 fzgbez=Anhänger");
}

}  // namespace
