// velvotra run on drawings written by ezdxf: a tractor with semi-trailer and a track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../workbook/xlsx_reader.h"
#include "app/batch_jobs.h"
#include "app/batch_session.h"
#include "app/commands.h"
#include "cad/dxf/drawing.h"
#include "host/collection.h"
#include "host/entity.h"
#include "support/velvotra_suite.h"

namespace {

namespace fs = std::filesystem;

class Run : public test_support::VelvotraSuite<Run> {
 public:
  static constexpr const char* kFolder = "velvotra_run_";

 protected:
  static void SetUpTestSuite() {
    VelvotraSuite::SetUpTestSuite();
    WriteWithEzdxf("tests/app/make_run_fixture.py");
    if (!why_.empty()) return;
    std::ifstream in(File("handles.txt"));
    for (std::string line; std::getline(in, line);) {
      const auto eq = line.find('=');
      handles_[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
  }

  static inline std::map<std::string, std::string> handles_;
};

std::size_t CountOnLayer(const cad::dxf::Drawing& d, std::string_view layer,
                         std::string_view type) {
  std::size_t n = 0;
  for (const cad::dxf::Section& section : d.sections()) {
    for (const cad::dxf::Entity& e : section.entities()) {
      n += e.type() == type && e.record.Value(8) == layer;
    }
  }
  return n;
}

TEST_F(Run, DrivesTheOnlyCombinationAlongTheOnlyTrack) {
  const fs::path out = File("out.dxf");
  const fs::path csv = File("positions.csv");
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", out.string(), "--step", "0.5",
                      "--draw-stations", "--csv", csv.string()}),
            0)
      << err_.str();
  // 93.56 m at 0.5 m: stations 0..187; three units (steering unit, tractor, semi-trailer).
  std::ifstream table(csv);
  std::string header;
  std::getline(table, header);
  EXPECT_EQ(header, "unit,station,X,Y,Winkel,Reserve,Weg,AhX,AhY");
  std::size_t rows = 0;
  std::string line, last;
  while (std::getline(table, line)) {
    ++rows;
    last = line;
  }
  // The drive never steps onto the last track point (187): no row of zeros for it.
  EXPECT_EQ(rows, 3u * 187u);
  EXPECT_EQ(last.rfind("3,186,", 0), 0u) << last;
  EXPECT_EQ(last.find(",0,0,0,0,0,0,0"), std::string::npos) << last;
  EXPECT_NE(out_.str().find("drove 3 units over 187 stations"), std::string::npos) << out_.str();

  const cad::dxf::Drawing result = cad::dxf::Drawing::Read(out);
  // Two polylines per computed station on the axis layer.
  EXPECT_EQ(CountOnLayer(result, "ZUVA_FZ_ACHS", "LWPOLYLINE"), 2u * 187u);
  // The FZGNR attributes now hold the number of each block's last unit.
  std::map<std::string, std::string> numbers;
  for (const cad::dxf::Section& section : result.sections()) {
    for (const cad::dxf::Entity& e : section.entities()) {
      for (const cad::dxf::Record& a : e.followers) {
        if (a.type() == "ATTRIB" && a.Value(2) == "FZGNR")
          numbers[std::string(e.handle())] = a.Value(1);
      }
    }
  }
  EXPECT_EQ(numbers[handles_["tractor"]], "2");
  EXPECT_EQ(numbers[handles_["trailer"]], "3");
  EXPECT_TRUE(fs::exists(File("semi.dxf"))) << "the input stays as it was";
}

TEST_F(Run, ExportsTheWorkbookAsTheAddInFillsIt) {
  const fs::path xlsx = File("positions.xlsx");
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", File("x.dxf").string(), "--step", "2",
                      "--xlsx", xlsx.string()}),
            0)
      << err_.str();
  ASSERT_TRUE(fs::exists(xlsx));
  // An .xlsx is a zip archive: it starts with the local file header signature.
  std::ifstream in(xlsx, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "PK");
}

// The add-in's routed notices (the trace "FUNC(PLINE_to_POINTARRAY): AcDbPolyline" of every
// conversion) only with --verbose; its failures always, told apart by their kind. (Message
// boxes, such as the step scheme's hint on its spacing, are shown either way.)
TEST_F(Run, ShowsTheAddInsNoticesOnlyWhenVerboseAndItsFailuresAlways) {
  const std::string trace = "FUNC(PLINE_to_POINTARRAY): AcDbPolyline";
  auto routed = [](const std::string& said) {
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("FUNC(")) lines.push_back(line);
    }
    return lines;
  };
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", File("quiet.dxf").string(), "--step",
                      "10"}),
            0)
      << err_.str();
  EXPECT_EQ(routed(err_.str()), std::vector<std::string>{}) << err_.str();
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", File("verbose.dxf").string(),
                      "--step", "10", "--verbose"}),
            0)
      << err_.str();
  EXPECT_EQ(routed(err_.str()), (std::vector<std::string>{trace, trace}))
      << "one trace per conversion: pick, drive";

  EXPECT_EQ(
      Velvotra({"run", File("semi.dxf").string(), "-o", File("zero.dxf").string(), "--step", "0"}),
      1);
  EXPECT_EQ(err_.str().find(trace), std::string::npos) << err_.str();
  EXPECT_EQ(err_.str().rfind("FUNC(CREATEPOINTS): 5/", 0), 0u) << err_.str();
  EXPECT_FALSE(fs::exists(File("zero.dxf")));
}

// The run's own sentence gives the German explanation first; the add-in's log line keeps its
// classic "FUNC(...): number/description".
TEST_F(Run, AFailureSaysTheGermanExplanationFirst) {
  EXPECT_EQ(
      Velvotra({"run", File("semi.dxf").string(), "-o", File("zero.dxf").string(), "--step", "0"}),
      1);
  const std::string track = handles_["track"];
  EXPECT_EQ(err_.str(),
            "FUNC(CREATEPOINTS): 5/Invalid procedure call or argument: Schrittweite 0 (sie muss "
            "größer als 0 sein)\n"
            "velvotra run: the track " +
                track +
                " could not be taken: Schrittweite 0 (sie muss größer als 0 sein): Invalid "
                "procedure call or argument (error 5 in CREATEPOINTS)\n");
}

// Both tables hold the driven stations only: the last track point, never driven, leaves no
// row of zeros in the CSV and empty cells in the workbook.
TEST_F(Run, TablesHoldTheDrivenStationsOnly) {
  const fs::path csv = File("driven.csv");
  const fs::path xlsx = File("driven.xlsx");
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", File("driven.dxf").string(), "--step",
                      "10", "--csv", csv.string(), "--xlsx", xlsx.string()}),
            0)
      << err_.str();
  // 93.56 m at 10 m: track points 0..9, stations 0..8 driven.
  std::ifstream table(csv);
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 1u + 3u * 9u);
  EXPECT_EQ(rows.back().rfind("3,8,", 0), 0u) << rows.back();
  EXPECT_NE(out_.str().find("over 9 stations"), std::string::npos) << out_.str();
  if (!xlsx_test::ReaderAvailable()) GTEST_SKIP() << "reading the workbook needs /usr/bin/python3";
  const xlsx_test::Sheet sheet = xlsx_test::Read(xlsx);
  ASSERT_TRUE(sheet.ok) << sheet.output;
  ASSERT_EQ(sheet.cells.size(), 9u * 18u);
  EXPECT_EQ(sheet.cells.rbegin()->first, (std::pair<int, int>{9, 18}));
}

TEST_F(Run, SeveralTracksNeedAChoiceThatNamesThem) {
  const fs::path out = File("two.dxf");
  EXPECT_EQ(Velvotra({"run", File("two_tracks.dxf").string(), "-o", out.string()}), 1);
  const std::string message = err_.str();
  EXPECT_NE(message.find(handles_["track"]), std::string::npos) << message;
  EXPECT_NE(message.find(handles_["second_track"]), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(Velvotra({"run", File("two_tracks.dxf").string(), "-o", out.string(), "--track",
                      handles_["second_track"]}),
            0)
      << err_.str();
}

// A drawing whose handles are all given out ($HANDSEED FFFFFFFFFFFFFFFF): driving adds
// nothing and writes; drawing the vehicles fails with the reason, each time the same, and
// leaves no output.
TEST_F(Run, NoHandleLeftSaysSoAndWritesNothing) {
  cad::dxf::Drawing full = cad::dxf::Drawing::Read(File("semi.dxf"));
  full.SetHeaderValue("$HANDSEED", 5, "FFFFFFFFFFFFFFFF");
  const fs::path in = File("full.dxf");
  full.Save(in);
  const fs::path out = File("full_out.dxf");
  std::string first;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(Velvotra({"run", in.string(), "-o", out.string(), "--step", "4", "--draw-all", "5"}),
              1);
    const std::string message = err_.str();
    EXPECT_NE(message.find("velvotra run: "), std::string::npos) << message;
    EXPECT_NE(message.find("no handle is left in the drawing"), std::string::npos) << message;
    EXPECT_EQ(message.find("kann nicht eingefügt werden"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(out));
    if (attempt == 0) first = message;
    EXPECT_EQ(message, first);
  }
  ASSERT_EQ(Velvotra({"run", in.string(), "-o", out.string(), "--step", "4"}), 0) << err_.str();
}

// The last line of the output: "Konflikte: N".
std::string LastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::vector<std::vector<std::string>> ReadCsv(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    rows.emplace_back();
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) rows.back().push_back(field);
  }
  return rows;
}

// The envelope beside the kerbs of kerbs.dxf, whose depths follow from the semi-trailer's
// half-width 1.275 m on the first straight.
struct EnvelopeRun {
  const char* name;
  std::vector<std::string> options;
  int conflicts;
  // Expected rows (kind, layer, length, depth) in order of their first station.
  std::vector<std::tuple<const char*, const char*, double, double>> rows;
};

class EnvelopeRuns : public Run, public testing::WithParamInterface<EnvelopeRun> {};

TEST_P(EnvelopeRuns, FindTheKerbsInsideTheEnvelopeOrItsMargin) {
  const fs::path out = File(std::string("envelope_") + GetParam().name + ".dxf");
  const fs::path table = File(std::string("conflicts_") + GetParam().name + ".csv");
  std::vector<std::string> args = {
      "run",        File("kerbs.dxf").string(), "-o",          out.string(), "--step", "0.5",
      "--envelope", "--conflicts-csv",          table.string()};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  ASSERT_EQ(Velvotra(args), 0) << err_.str();
  EXPECT_EQ(LastLine(out_.str()), "Konflikte: " + std::to_string(GetParam().conflicts))
      << out_.str();

  const auto rows = ReadCsv(table);
  ASSERT_EQ(rows.size(), GetParam().rows.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Nr", "Art", "Bordlayer", "Station von",
                                               "Station bis", "Länge [m]", "Tiefe [m]"}));
  for (std::size_t i = 0; i < GetParam().rows.size(); ++i) {
    const auto& [kind, layer, length, depth] = GetParam().rows[i];
    ASSERT_EQ(rows[i + 1].size(), 7u);
    EXPECT_EQ(rows[i + 1][1], kind) << i;
    EXPECT_EQ(rows[i + 1][2], layer) << i;
    EXPECT_LE(std::stoi(rows[i + 1][3]), std::stoi(rows[i + 1][4])) << i;
    EXPECT_NEAR(std::stod(rows[i + 1][5]), length, 0.01) << i;
    EXPECT_NEAR(std::stod(rows[i + 1][6]), depth, 0.01) << i;
  }

  // The body envelope as one closed polyline (no hole on this drive), the tyre paths only
  // when asked for, and every conflict drawn with its text.
  const cad::dxf::Drawing result = cad::dxf::Drawing::Read(out);
  EXPECT_EQ(CountOnLayer(result, "ZUVA_SP_HUELLE", "LWPOLYLINE"), 1u);
  const bool wheels = std::find(GetParam().options.begin(), GetParam().options.end(), "--wheels") !=
                      GetParam().options.end();
  EXPECT_EQ(CountOnLayer(result, "ZUVA_SP_RADSPUR", "LWPOLYLINE") > 0, wheels);
  EXPECT_EQ(CountOnLayer(result, "ZUVA_SP_KONFLIKT", "TEXT"),
            static_cast<std::size_t>(GetParam().conflicts));
  for (const cad::dxf::Section& section : result.sections()) {
    for (const cad::dxf::Entity& e : section.entities()) {
      if (e.type() == "LWPOLYLINE" && e.record.Value(8).starts_with("ZUVA_SP_")) {
        EXPECT_EQ(std::stoi(std::string(e.record.Value(70))) & 1, 1) << "closed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kerbs, EnvelopeRuns,
    testing::Values(EnvelopeRun{"defaults",
                                {},
                                2,
                                {{"Aufbau", "BORD", 8.0, 0.3},
                                 {"Sicherheitsabstand", "BORD", 6.0, 0.2}}},
                    EnvelopeRun{"noMarginWithWheels",
                                {"--clearance", "0", "--wheels"},
                                1,
                                {{"Aufbau", "BORD", 8.0, 0.3}}},
                    EnvelopeRun{"twoLayers",
                                {"--kerbs", "ANDERES,BORD", "--clearance", "0.25"},
                                2,
                                {{"Aufbau", "ANDERES", 1.0, 0.3}, {"Aufbau", "BORD", 8.0, 0.3}}},
                    EnvelopeRun{"otherLayer", {"--kerbs", "GIBTESNICHT"}, 0, {}}),
    [](const auto& run) { return std::string(run.param.name); });

// With the envelope checked before the export, the workbook holds the conflicts on a
// second sheet, read back by an independent reader of the zip archive.
TEST_F(Run, TheWorkbookHoldsTheConflictsOnASecondSheet) {
  const fs::path xlsx = File("kerbs.xlsx");
  ASSERT_EQ(Velvotra({"run", File("kerbs.dxf").string(), "-o", File("kerbs_out.dxf").string(),
                      "--step", "0.5", "--envelope", "--xlsx", xlsx.string()}),
            0)
      << err_.str();
  const fs::path report = File("sheets.txt");
  const std::string script =
      "import re, sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(' '.join(re.findall(r'<sheet name=\"([^\"]+)\"', "
      "z.read('xl/workbook.xml').decode())))\n"
      "sheet = z.read('xl/worksheets/sheet2.xml').decode()\n"
      "print(len(re.findall(r'<row ', sheet)))\n"
      "print(' '.join(re.findall(r'<v>([^<]*)</v>', sheet)))\n";
  std::ofstream(File("sheets.py")) << script;
  ASSERT_EQ(std::system(("/usr/bin/python3 " + File("sheets.py").string() + " " + xlsx.string() +
                         " > " + report.string())
                            .c_str()),
            0);
  std::ifstream in(report);
  std::string names, rows, values;
  std::getline(in, names);
  std::getline(in, rows);
  std::getline(in, values);
  EXPECT_EQ(names, "Tabelle1 Konflikte");
  EXPECT_EQ(rows, "3") << "the header and the two conflicts";
  // Numbers are numbers: the conflicts' numbers, stations, lengths and depths (0.3, 0.2 m).
  std::istringstream numbers(values);
  std::vector<double> v;
  for (double x; numbers >> x;) v.push_back(x);
  ASSERT_GE(v.size(), 10u) << values;
  EXPECT_NEAR(v[4], 0.3, 0.01) << values;
  EXPECT_NEAR(v[9], 0.2, 0.01) << values;
}

// The dialog's two envelope buttons in one session, as a planner uses them: "Konflikte
// prüfen" after a change of the margin redraws the conflicts only and leaves the
// envelopes drawn before; a margin the dialog does not take changes nothing.
TEST_F(Run, CheckingConflictsAgainRedrawsOnlyTheConflicts) {
  std::ostringstream messages;
  app::BatchSession session(File("kerbs.dxf"), messages, basic::Locale::DecimalComma());
  ui::F_MAIN& form = session.dialog();
  session.Type(form.Cb_Sp_Step, "0,5");
  session.Type(form.TXT_LayerNamePS[0], "ZUVA_");
  app::Drive(session, handles_["tractor"], handles_["track"]);
  auto on_layers = [&] {
    std::map<std::string, std::vector<std::string>> handles;
    for (const host::EntityPtr& e : host::Items(session.document().ModelSpace())) {
      if (e->Layer().starts_with("ZUVA_SP_")) handles[e->Layer()].push_back(e->Handle());
    }
    return handles;
  };
  session.Type(form.Txt_Sicherheitsabstand, "0,5");
  session.Click(form.Cmd_Huellkurve);
  EXPECT_EQ(form.Lb_Status.Caption(), "Konflikte: 2");
  const auto first = on_layers();
  ASSERT_EQ(first.count("ZUVA_SP_HUELLE"), 1u);
  ASSERT_EQ(first.count("ZUVA_SP_KONFLIKT"), 1u);

  session.Type(form.Txt_Sicherheitsabstand, "0");
  const std::vector<app::Logged> told = session.Click(form.Cmd_Konflikte);
  EXPECT_EQ(form.Lb_Status.Caption(), "Konflikte: 1");
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().text.rfind("1 Konflikt mit Bordlayer BORD: Station ", 0), 0u)
      << told.back().text;
  const auto second = on_layers();
  for (const char* layer : {"ZUVA_SP_HUELLE", "ZUVA_SP_ABSTAND", "ZUVA_SP_RADSPUR"}) {
    EXPECT_EQ(second.count(layer) ? second.at(layer) : std::vector<std::string>{},
              first.count(layer) ? first.at(layer) : std::vector<std::string>{})
        << layer;
  }
  EXPECT_NE(second.at("ZUVA_SP_KONFLIKT"), first.at("ZUVA_SP_KONFLIKT"));

  const std::int64_t before = session.EntityCount();
  session.Type(form.Txt_Sicherheitsabstand, "viel");
  session.Click(form.Cmd_Konflikte);
  EXPECT_EQ(session.EntityCount(), before);
  EXPECT_NE(messages.str().find("der Sicherheitsabstand \"viel\" ist keine Zahl von 0 bis 10 m"),
            std::string::npos)
      << messages.str();
  EXPECT_EQ(on_layers(), second);
}

struct BadRun {
  std::vector<std::string> options;
  int exit_code;
  const char* says;
};

class BadRuns : public Run, public testing::WithParamInterface<BadRun> {};

TEST_P(BadRuns, FailWithOneSentenceAndWriteNothing) {
  const fs::path out = File("bad.dxf");
  std::vector<std::string> args = {"run", File("semi.dxf").string(), "-o", out.string()};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  EXPECT_EQ(Velvotra(args), GetParam().exit_code) << err_.str();
  EXPECT_NE(err_.str().find(GetParam().says), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRuns,
    testing::Values(BadRun{{"--step", "abc"}, 1, "--step expects a number"},
                    BadRun{{"--step", "0,5"}, 1, "--step expects a number"},
                    BadRun{{"--step", "0"}, 1, "velvotra run: "},
                    BadRun{{"--track", "FFFF"}, 1, "no track with the handle FFFF"},
                    BadRun{{"--vehicle", "65"}, 1, "does not start a complete vehicle"},
                    BadRun{{"--guided-unit"}, 2, "--guided-unit needs a value"},
                    BadRun{{"--frobnicate"}, 2, "unknown option --frobnicate"},
                    BadRun{{"--method", "euler"}, 2, "--method is step or exact"},
                    BadRun{{"--wheels"}, 2, "--wheels and --conflicts-csv go with --envelope"},
                    BadRun{{"--envelope", "--clearance", "1,5"}, 1, "--clearance expects a number"},
                    BadRun{{"--envelope", "--clearance", "-1"}, 1, "Sicherheitsabstand"},
                    BadRun{{"--envelope", "--clearance", "20"}, 1, "keine Zahl von 0 bis 10 m"}));

// --method exact drives without the step scheme's notice, which the step scheme at a coarse
// spacing gives on standard error; --help names both options.
TEST_F(Run, ChoosesTheMethodAndWarnsOfTheStepSchemesOverstatement) {
  const fs::path csv = File("exact.csv");
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", File("e.dxf").string(), "--step", "2",
                      "--method", "exact", "--csv", csv.string()}),
            0)
      << err_.str();
  EXPECT_EQ(err_.str().find("Schrittverfahren"), std::string::npos) << err_.str();
  // The positions table is filled: the trailer turns with the track.
  std::ifstream table(csv);
  std::string line;
  std::getline(table, line);
  std::vector<std::vector<double>> trailer;
  while (std::getline(table, line)) {
    std::vector<double> v;
    std::stringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) v.push_back(std::stod(f));
    if (v[0] == 3.0) trailer.push_back(v);
  }
  ASSERT_GT(trailer.size(), 10u);
  const std::size_t from = trailer.size() / 4;
  const std::size_t to = trailer.size() * 3 / 4;
  EXPECT_GT(std::fabs(trailer[from][4] - trailer[to][4]), 0.5) << "the track turns";

  ASSERT_EQ(
      Velvotra({"run", File("semi.dxf").string(), "-o", File("s.dxf").string(), "--step", "2"}), 0)
      << err_.str();
  EXPECT_NE(err_.str().find("Hinweis: Bei Schrittweite 2 überschätzt das Schrittverfahren die "
                            "Schleppkurve um etwa"),
            std::string::npos)
      << err_.str();

  // Backing, guided at the tractor's front axle: the semi-trailer is pushed and folds on the
  // first bend; the notice names the station, on standard error.
  ASSERT_EQ(Velvotra({"run", File("semi.dxf").string(), "-o", File("r.dxf").string(), "--step",
                      "0.5", "--reverse", "--guided-unit", "2", "--guide-length", "0"}),
            0)
      << err_.str();
  EXPECT_NE(err_.str().find("Hinweis: Einknicken an Station "), std::string::npos) << err_.str();
  EXPECT_EQ(err_.str().find("Schrittverfahren"), std::string::npos) << err_.str();

  ASSERT_EQ(Velvotra({"run", "--help"}), 0);
  EXPECT_NE(out_.str().find("--method step|exact"), std::string::npos);
  EXPECT_NE(out_.str().find("--reverse"), std::string::npos);
}

}  // namespace

namespace {

// Entities per layer and type of a written drawing's model space.
std::map<std::string, std::size_t> Tally(const cad::dxf::Drawing& d) {
  std::map<std::string, std::size_t> n;
  for (const cad::dxf::Section& section : d.sections()) {
    if (section.name() != "ENTITIES") continue;
    for (const cad::dxf::Entity& e : section.entities()) {
      ++n[std::string(e.record.Value(8)) + " " + std::string(e.type())];
    }
  }
  return n;
}

// Every output of a run, on the step scheme, the exact drive and backing (guided at the
// semi-trailer's axle by default): the positions table, the workbook, and the same layers
// and kinds of entity in the same numbers.
TEST_F(Run, EveryOutputIsMadeOnEitherMethodAndBacking) {
  std::vector<std::string> outputs;
  std::istringstream words(
      "--step 0.5 --exceedances --draw-all 20 --draw-at 40 --diagram-angle 100,0 "
      "--diagram-rate 100,60 --diagram-grid 100,120 --stationing 3:1:10:m");
  for (std::string w; words >> w;) outputs.push_back(w);
  std::map<std::string, std::map<std::string, std::size_t>> tallies;
  for (const std::string method : {"step", "exact", "reverse"}) {
    SCOPED_TRACE(method);
    const fs::path out = File(method + "_all.dxf");
    const fs::path csv = File(method + "_all.csv");
    const fs::path xlsx = File(method + "_all.xlsx");
    std::vector<std::string> args = {"run",    File("semi.dxf").string(),
                                     "-o",     out.string(),
                                     "--csv",  csv.string(),
                                     "--xlsx", xlsx.string()};
    args.insert(args.end(), outputs.begin(), outputs.end());
    if (method == "exact") args.insert(args.end(), {"--method", "exact"});
    if (method == "reverse") args.push_back("--reverse");
    ASSERT_EQ(Velvotra(args), 0) << err_.str();
    EXPECT_EQ(err_.str().find("Einknicken"), std::string::npos) << err_.str();
    // 188 track points: the drive never steps onto the last, so 187 stations are driven.
    EXPECT_NE(out_.str().find("over 187 stations"), std::string::npos) << out_.str();
    EXPECT_TRUE(fs::exists(xlsx));
    std::ifstream table(csv);
    std::size_t rows = 0;
    for (std::string line; std::getline(table, line);) ++rows;
    EXPECT_EQ(rows, 1u + 3u * 187u);
    tallies[method] = Tally(cad::dxf::Drawing::Read(out));
  }
  // The same stations: every layer and kind with the same count. Backing, the tractor
  // must swing round where the trailer's axle enters and leaves the arc (its path's
  // curvature jumps there), beyond the maximum steering angle: marked as an exceedance.
  EXPECT_EQ(tallies["exact"], tallies["step"]);
  std::map<std::string, std::size_t> backing = tallies["reverse"];
  EXPECT_GE(backing["ZUVA_FZ_MAXW CIRCLE"], 1u);
  backing.erase("ZUVA_FZ_MAXW CIRCLE");
  EXPECT_EQ(backing, tallies["step"]);
  EXPECT_GT(tallies["step"]["ZUVA_SP_FZG INSERT"], 0u);
  EXPECT_GT(tallies["step"]["ZUVA_DG_LENW LWPOLYLINE"], 0u);
}

}  // namespace
