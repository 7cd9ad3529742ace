// The drive report as `velvotra run --report` writes it, read back with poppler's tools:
// the PDF opens, its pages render, and its figures agree with the positions table and
// with what the add-in drew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_jobs.h"
#include "app/batch_session.h"
#include "app/commands.h"
#include "cad/dxf/drawing.h"
#include "envelope/commands.h"
#include "envelope/envelope.h"
#include "report/commands.h"
#include "report/report.h"
#include "support/velvotra_suite.h"
#include "ui/f_main.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// German numbers of the report ("1.234,56" never occurs; "-12,34") to doubles.
double German(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

class Report : public test_support::VelvotraSuite<Report> {
 public:
  static constexpr const char* kFolder = "velvotra_report_";

 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/pdftotext") || !fs::exists("/usr/bin/pdftoppm")) {
      GTEST_SKIP() << "needs poppler-utils (pdftotext, pdftoppm)";
    }
  }
  static std::string PdfText(const fs::path& pdf) {
    const fs::path txt = File(pdf.stem().string() + ".txt");
    const std::string command =
        "/usr/bin/pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return ReadAll(txt);
  }
};

// The positions table as --csv writes it: (unit, station) -> Winkel.
std::map<std::pair<int, int>, double> Angles(const fs::path& csv) {
  std::map<std::pair<int, int>, double> angles;
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream row(line);
    std::string unit, station, x, y, w;
    std::getline(row, unit, ',');
    std::getline(row, station, ',');
    std::getline(row, x, ',');
    std::getline(row, y, ',');
    std::getline(row, w, ',');
    angles[{std::stoi(unit), std::stoi(station)}] = std::stod(w);
  }
  return angles;
}

double Degrees(double radians) {
  return std::remainder(radians * 180.0 / M_PI, 360.0);
}

// The demo drawing with the maximum steering angle of its motor vehicles lowered from 45 to
// 12 degrees, so that the semi-trailer's turn exceeds it.
fs::path LowLimitDemo() {
  std::string text = ReadAll("examples/demo.dxf");
  for (std::size_t at = 0; (at = text.find("\nL45/7.5", at)) != std::string::npos;) {
    text.replace(at, 8, "\nL12/7.5");
  }
  const fs::path path =
      fs::temp_directory_path() / ("velvotra_report_limit_" + std::to_string(::getpid()) + ".dxf");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_F(Report, TheDemoDriveReportOpensRendersAndAgreesWithTheTable) {
  const fs::path pdf = File("demo.pdf"), out = File("demo_out.dxf"), csv = File("demo.csv");
  const fs::path drawing = LowLimitDemo();
  ASSERT_EQ(Velvotra({"run", drawing.string(), "-o", out.string(), "--vehicle", "A4", "--track",
                      "A2", "--exceedances", "--draw-at", "20", "--draw-at", "60", "--csv",
                      csv.string(), "--report", pdf.string()}),
            0)
      << err_.str();
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");

  const std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext could not read the report";
  EXPECT_NE(text.find("Schleppkurvenbericht: " + drawing.filename().string()), std::string::npos)
      << text;
  EXPECT_NE(text.find("Sattelzugmaschine"), std::string::npos);
  EXPECT_NE(text.find("Verfahren: Schrittverfahren"), std::string::npos);
  EXPECT_NE(text.find("Konflikte"), std::string::npos);
  EXPECT_NE(text.find("Lenkwinkelüberschreitungen"), std::string::npos);
  EXPECT_NE(text.find("Lenkgeschwindigkeit [°/s]"), std::string::npos);
  EXPECT_NE(text.find("M 1:"), std::string::npos);

  // The largest articulation of the semi-trailer against the tractor, from the table.
  const auto angles = Angles(csv);
  double largest = 0.0;
  for (const auto& [key, w] : angles) {
    if (key.first != 2 || !angles.contains({3, key.second})) continue;
    const double k = Degrees(angles.at({3, key.second}) - w);
    if (std::fabs(k) > std::fabs(largest)) largest = k;
  }
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(text, match, std::regex(R"(Größter Knickwinkel 2/3\s+(-?[0-9]+,[0-9]+)°)")))
      << text;
  EXPECT_NEAR(German(match[1]), largest, 0.006);

  // The exceedance count is the number of circles the add-in's exceedance walk drew.
  const cad::dxf::Drawing drawn = cad::dxf::Drawing::Read(out);
  std::size_t circles = 0;
  for (const cad::dxf::Section& section : drawn.sections()) {
    for (const cad::dxf::Entity& e : section.entities()) {
      circles += e.type() == "CIRCLE" && e.record.Value(8) == "ZUVA_FZ_MAXW";
    }
  }
  ASSERT_TRUE(
      std::regex_search(text, match, std::regex(R"(Lenkwinkelüberschreitungen\s+([0-9]+))")))
      << text;
  EXPECT_GT(circles, 0u);
  EXPECT_EQ(static_cast<std::size_t>(std::stoul(match[1])), circles);
  fs::remove(drawing);

  // Every page renders; the pictures stay in the build folder to be looked at.
  const fs::path pictures = fs::read_symlink("/proc/self/exe").parent_path() / "report_pages";
  fs::create_directories(pictures);
  const std::string command = "/usr/bin/pdftoppm -r 60 -png '" + pdf.string() + "' '" +
                              (pictures / "demo").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* page : {"demo-1.png", "demo-2.png", "demo-3.png"}) {
    ASSERT_TRUE(fs::exists(pictures / page)) << page;
    EXPECT_GT(fs::file_size(pictures / page), 5000u) << page;
  }
  EXPECT_FALSE(fs::exists(pictures / "demo-4.png"));
}

TEST_F(Report, ARunWhoseReportCannotBeWrittenSaysSoAndWritesNoDrawing) {
  const fs::path out = File("refused.dxf");
  EXPECT_EQ(Velvotra({"run", "examples/demo.dxf", "-o", out.string(), "--vehicle", "A4", "--track",
                      "A2", "--report", (File("no-such-folder") / "r.pdf").string()}),
            1);
  const std::string err = err_.str();
  const std::size_t at = err.find("velvotra run: ");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_NE(err.find("cannot write", at), std::string::npos) << err;
  EXPECT_EQ(err.find("velvotra run: ", at + 1), std::string::npos) << "one message: " << err;
  EXPECT_FALSE(fs::exists(out));
}

// "Bericht" on the page "&Analyse", in a session as velvotra runs the dialog: the person
// answers the save question (or cancels it); the log says what was written or why not.
TEST_F(Report, TheDialogsButtonAsksWhereAndWritesTheReport) {
  std::ostringstream messages;
  app::BatchSession session("examples/demo.dxf", messages);
  ui::F_MAIN& form = session.dialog();
  const fs::path pdf = File("dialog.pdf");

  // What the session said since the last look: notices and the message log.
  std::size_t seen = 0;
  auto said = [&](const std::vector<app::Logged>& log, const std::string& text) {
    const std::string fresh = messages.str().substr(seen);
    seen = messages.str().size();
    return fresh.find(text) != std::string::npos ||
           std::any_of(log.begin(), log.end(), [&](const app::Logged& line) {
             return line.text.find(text) != std::string::npos;
           });
  };
  form.cmds(true, true, true);  // as after a drive, so that the button can be clicked at all
  std::vector<app::Logged> log = session.Click(form.Cmd_Bericht, {}, {}, {pdf.string()});
  EXPECT_TRUE(said(log, "Bericht: Fahrzeugposition: es liegt kein Fahrergebnis")) << messages.str();
  EXPECT_FALSE(fs::exists(pdf));

  app::Drive(session, "A4", "A2");
  log = session.Click(form.Cmd_Bericht);  // nobody answers: cancelled
  EXPECT_TRUE(said(log, "Bericht: abgebrochen"));
  EXPECT_FALSE(fs::exists(pdf));

  session.Type(form.Txt_Sicherheitsabstand, "viel");
  log = session.Click(form.Cmd_Bericht, {}, {}, {pdf.string()});
  EXPECT_TRUE(said(log, "Sicherheitsabstand \"viel\" ist keine Zahl")) << messages.str();
  EXPECT_FALSE(fs::exists(pdf));

  session.Type(form.Txt_Sicherheitsabstand, "0,5");
  log = session.Click(form.Cmd_Bericht, {}, {}, {pdf.string()});
  EXPECT_TRUE(said(log, "Bericht geschrieben: " + pdf.string())) << messages.str();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Schleppkurvenbericht: demo.dxf"), std::string::npos) << text;
  EXPECT_NE(text.find("Sicherheitsabstand"), std::string::npos) << "the plan's legend";
  EXPECT_NE(text.find("K1"), std::string::npos) << "the demo's turn reaches over a kerb";
}

// `velvotra run --envelope --report`: the report takes the envelope the click on
// "Hüllkurve zeichnen" left for this drive and these fields (the very object, not computed
// again) and reads the same as a report that computed its own; a new drive or another
// margin makes the report compute it afresh.
TEST_F(Report, TakesTheEnvelopeOfTheDrawnDriveAndComputesAfreshAfterAChange) {
  std::ostringstream messages;
  app::BatchSession session("examples/demo.dxf", messages);
  ui::F_MAIN& form = session.dialog();
  auto kept = [&]() -> std::shared_ptr<const envelope::Envelope> {
    std::string why;
    const std::optional<envelope::Options> o = envelope::OptionsOf(form, &why);
    if (!o) return nullptr;
    return envelope::Kept(session.model(), session.document(), *o);
  };

  app::Drive(session, "A4", "A2");
  const fs::path computed = File("computed.pdf");
  app::Report(session, computed, "0.5", "BORD");
  const std::shared_ptr<const envelope::Envelope> own = kept();
  ASSERT_NE(own, nullptr) << "the report keeps what it computed";

  app::Drive(session, "A4", "A2");
  EXPECT_EQ(kept(), nullptr) << "a new drive keeps nothing of the last one";
  EXPECT_GT(app::Envelope(session, true, "0.5", "BORD", {}), 0);
  const std::shared_ptr<const envelope::Envelope> drawn = kept();
  ASSERT_NE(drawn, nullptr);
  EXPECT_NE(drawn, own);
  const fs::path reused = File("reused.pdf");
  app::Report(session, reused, "0.5", "BORD");
  EXPECT_EQ(kept(), drawn) << "the report took the drawn envelope";
  const std::string text = PdfText(reused);
  EXPECT_NE(text.find("K1"), std::string::npos) << text;
  EXPECT_EQ(text, PdfText(computed));

  const fs::path wider = File("wider.pdf");
  app::Report(session, wider, "0.8", "BORD");
  const std::shared_ptr<const envelope::Envelope> fresh = kept();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, drawn) << "another margin, another envelope";

  app::Drive(session, "A4", "A2");
  app::Report(session, wider, "0.8", "BORD");
  ASSERT_NE(kept(), nullptr);
  EXPECT_NE(kept(), fresh) << "a new drive, another envelope";
}

TEST(RoundScale, TheSmallestRoundScaleThatFits) {
  struct Case {
    double width, height, frame_w, frame_h, scale;
  };
  const Case cases[] = {
      {60.0, 30.0, 273.0, 152.0, 250.0},   // 220 needed
      {68.25, 10.0, 273.0, 152.0, 250.0},  // exactly 250
      {68.3, 10.0, 273.0, 152.0, 500.0},
      {10.0, 38.0, 273.0, 152.0, 250.0},  // the height decides
      {1.0, 1.0, 273.0, 152.0, 10.0},     // small plans still get a round scale
      {2000.0, 500.0, 396.0, 239.0, 10000.0},
      {100.0, 100.0, 273.0, 152.0, 1000.0},  // 658 needed
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(report::RoundScale(c.width, c.height, c.frame_w, c.frame_h), c.scale)
        << c.width << " x " << c.height;
  }
}

}  // namespace
